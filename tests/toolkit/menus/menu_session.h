// The menu program of the tests on a private Xvfb: started with a control
// FIFO, its windows read from its output, XTest input and a probe of its
// own, and what the tests ask of the screen (where a window is, whether it
// is mapped, whether another client can take the grabs).
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probes.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/xtest_input.h"
#include "tests/support/xvfb.h"
#include "tests/toolkit/menus/demo_report.h"
#include "tests/wm/qorwm_session.h"

namespace menutest {

using namespace std::chrono_literals;

enum class Manager { Bare, Twm, Qorwm };

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    int centre_x() const { return x + width / 2; }
    int centre_y() const { return y + height / 2; }
};

class MenuSession {
public:
    explicit MenuSession(Manager manager = Manager::Bare, qortest::ScreenSpec spec = {640, 480, 24},
                         std::vector<std::string> extra = {})
        : server_(spec) {
        probe_.emplace(server_.display_name());
        if (manager == Manager::Twm) {
            qortest::SpawnOptions spawn;
            // Placed at once, never by hand, and without server grabs.
            const auto twmrc = temp_.write_file("twmrc", "RandomPlacement\nNoGrabServer\n");
            spawn.argv = {"twm", "-f", twmrc.string()};
            spawn.env = {server_.display_env(), "HOME=/nonexistent"};
            wm_ = qortest::Process::start(spawn);
            EXPECT_TRUE(qortest::wait_until([&] { return qorwm_test::root_redirect_taken(probe_->display()); }, 20s));
        } else if (manager == Manager::Qorwm) {
            wm_ = qorwm_test::start_qorwm(server_);
            EXPECT_TRUE(qorwm_test::wait_running(probe_->display()));
        }
        fifo_ = temp_.path() / "control";
        if (mkfifo(fifo_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        qortest::SpawnOptions spawn;
        spawn.argv = {MENU_DEMO_PATH, "-control", fifo_.string()};
        for (auto& option : extra) spawn.argv.push_back(option);
        spawn.env = {server_.display_env(), "HOME=/nonexistent", "XENVIRONMENT=/nonexistent"};
        demo_ = qortest::Process::start(spawn);
        if (!demo_->wait_output_contains("ready\n", qortest::Stream::Stdout, 20s))
            throw std::runtime_error("menu_demo did not start: " + demo_->stderr_text());
        control_.open(fifo_);
        report_ = read_demo_report(demo_->stdout_text());
        start_ = demo_->stdout_text().size();
        input_.emplace(server_.display_name());
        // Menu buttons are drawn and take input once their shell is viewable.
        EXPECT_TRUE(qortest::wait_until([&] { return viewable(window("button-file")); }, 20s));
    }

    Display* display() const { return probe_->display(); }
    qortest::Probe& probe() { return *probe_; }
    qortest::XTestInput& input() { return *input_; }
    qortest::Process& demo() { return *demo_; }
    const qortest::Xvfb& server() const { return server_; }

    Window window(const std::string& name) const {
        auto it = report_.windows.find(name);
        return it == report_.windows.end() ? None : it->second;
    }

    // Top of each entry and the entry height, as the program laid them out.
    int entry_y(const std::string& menu, int index) const {
        return report_.layouts.at(menu).at(static_cast<size_t>(index));
    }
    int entry_height(const std::string& menu) const { return report_.heights.at(menu); }

    // The window's place on the root and its size.
    Rect root_rect(Window window) {
        Rect rect;
        Window root = 0, child = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XSync(display(), False);
        if (!XGetGeometry(display(), window, &root, &x, &y, &width, &height, &border, &depth)) return rect;
        XTranslateCoordinates(display(), window, root, 0, 0, &rect.x, &rect.y, &child);
        rect.width = static_cast<int>(width);
        rect.height = static_cast<int>(height);
        return rect;
    }

    bool viewable(Window window) {
        XWindowAttributes attributes{};
        XSync(display(), False);
        return XGetWindowAttributes(display(), window, &attributes) && attributes.map_state == IsViewable;
    }
    bool override_redirect(Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display(), window, &attributes) && attributes.override_redirect;
    }
    bool wait_viewable(Window window, bool wanted = true) {
        return qortest::wait_until([&] { return viewable(window) == wanted; }, 10s);
    }

    // Whether another client could take the pointer and keyboard grabs now.
    bool grabs_free() { return qortest::grabs_free(display()); }
    bool wait_grabs_free() {
        return qortest::wait_until([&] { return grabs_free(); }, 10s);
    }

    // The centre of an entry of a menu on the root.
    std::pair<int, int> entry_point(const std::string& menu, int index) {
        const Rect rect = root_rect(window("menu-" + menu));
        return {rect.x + rect.width / 2, rect.y + entry_y(menu, index) + entry_height(menu) / 2};
    }
    void move_to_entry(const std::string& menu, int index) {
        auto [x, y] = entry_point(menu, index);
        input_->move_pointer(x, y);
    }
    void move_to(Window window) {
        const Rect rect = root_rect(window);
        input_->move_pointer(rect.centre_x(), rect.centre_y());
    }

    void command(const std::string& line) {
        control_ << line << '\n';
        control_.flush();
    }
    // Every line the program printed so far (after the start-up lines).
    std::string output() const { return demo_->stdout_text(); }
    bool wait_line(const std::string& line, std::chrono::milliseconds deadline = 10s) {
        return demo_->wait_output_contains(line + "\n", qortest::Stream::Stdout, deadline, start_);
    }
    bool printed(const std::string& line) const { return output().find(line + "\n", start_) != std::string::npos; }
    // A barrier: the program has handled everything sent before.
    void barrier() {
        const size_t from = output().size();
        command("sync");
        EXPECT_TRUE(demo_->wait_output_contains("synced\n", qortest::Stream::Stdout, 10s, from));
    }
    // Forgets what was printed so far: later checks see only new lines.
    void mark() { start_ = output().size(); }

private:
    qortest::Xvfb server_;
    qortest::TempDir temp_;
    std::filesystem::path fifo_;
    std::optional<qortest::Probe> probe_;
    std::unique_ptr<qortest::Process> wm_;
    std::unique_ptr<qortest::Process> demo_;
    std::ofstream control_;
    std::optional<qortest::XTestInput> input_;
    DemoReport report_;
    size_t start_ = 0;
};

}  // namespace menutest

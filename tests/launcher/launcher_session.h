// The real qorwm on a private Xvfb with an rc file written by the test,
// XTest input, and the menus it posts found on the screen.
#pragma once

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/probes.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/xtest_input.h"
#include "tests/support/xvfb.h"
#include "tests/wm/qorwm_session.h"

namespace launcher_test {

using namespace std::chrono_literals;

// Menus are laid out as the toolkit does: every entry of a row is one
// height, a separator 6 pixels, inside a shadow of 2 pixels.
constexpr int kMenuShadow = 2;
constexpr int kSeparatorHeight = 6;

class LauncherSession {
public:
    // Starts qorwm with `rc` as its rc file ("@DIR@" in it stands for the
    // session's directory).
    explicit LauncherSession(const std::string& rc, std::vector<std::string> options = {}) {
        rc_ = temp_.write_file("rc", substitute(rc)).string();
        std::vector<std::string> all = {"-f", rc_};
        all.insert(all.end(), options.begin(), options.end());
        wm_ = qorwm_test::start_qorwm(server_, all);
        probe_.emplace(server_.display_name());
        input_.emplace(server_.display_name());
        EXPECT_TRUE(qorwm_test::wait_running(probe_->display())) << wm_->stderr_text();
        for (const qortest::WindowNode& child : probe_->tree(1))
            if (child.override_redirect && child.map_state == IsViewable) own_windows_.push_back(child.id);
    }

    std::string substitute(std::string text) const {
        for (size_t at; (at = text.find("@DIR@")) != std::string::npos;) text.replace(at, 5, dir());
        return text;
    }
    std::string dir() const { return temp_.path().string(); }
    std::string file(const std::string& name) const { return (temp_.path() / name).string(); }
    const qortest::Xvfb& server() const { return server_; }
    qortest::Probe& probe() { return *probe_; }
    qortest::XTestInput& input() { return *input_; }
    qortest::Process& wm() { return *wm_; }

    // Menus up on the screen: viewable override-redirect children of the
    // root, but for the window manager's own windows that were up first.
    std::vector<qortest::WindowNode> menus() {
        std::vector<qortest::WindowNode> shown;
        for (const qortest::WindowNode& child : probe_->tree(1))
            if (child.override_redirect && child.map_state == IsViewable &&
                std::find(own_windows_.begin(), own_windows_.end(), child.id) == own_windows_.end())
                shown.push_back(child);
        return shown;
    }
    bool wait_menus(size_t count) {
        return qortest::wait_until([&] { return menus().size() == count; }, 10s);
    }
    // The menu shown last (the top of the stack).
    qortest::WindowNode top_menu() {
        auto shown = menus();
        return shown.empty() ? qortest::WindowNode{} : shown.back();
    }

    // Moves the pointer to the centre of a row counted from the bottom of a
    // menu (0: the last row) whose rows above it take `rows_above` entry
    // heights and `separators_above` separators.
    void move_to_row_from_bottom(const qortest::WindowNode& menu, int from_bottom, int rows_total, int separators) {
        const int h = (menu.height - 2 * kMenuShadow - separators * kSeparatorHeight) / rows_total;
        const int y = menu.y + menu.height - kMenuShadow - from_bottom * h - h / 2;
        input_->move_pointer(menu.x + menu.width / 2, y);
    }

    static std::string read_text(const std::string& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool wait_file(const std::string& path, const std::string& content) {
        return qortest::wait_until([&] { return read_text(path) == content; }, 10s);
    }

private:
    qortest::TempDir temp_;
    qortest::Xvfb server_;
    std::string rc_;
    std::unique_ptr<qortest::Process> wm_;
    std::optional<qortest::Probe> probe_;
    std::optional<qortest::XTestInput> input_;
    std::vector<Window> own_windows_;
};

}  // namespace launcher_test

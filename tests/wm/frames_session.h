// The real qorwm framing real clients on a private Xvfb, looked at from the
// outside: which window frames a client, where frame and client sit, and
// the sizes a test computes from the title font it pinned.
#pragma once

#include <gtest/gtest.h>
// gtest first: Xlib's None macro would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probes.h"
#include "tests/wm/qorwm_session.h"

namespace frames_blackbox {

using namespace std::chrono_literals;
using namespace qorwm_test;

constexpr int kResizeBorder = 7;  // pinned with a resource, so no default is assumed
constexpr int kShadow = 2;

using qortest::Box;
using qortest::geometry_of;
using qortest::parent_of;
using qortest::viewable;

// A framed client as the server shows it.
struct FramedView {
    Window frame = None;  // the client's top-level ancestor
    Box frame_box;        // in root coordinates
    Box client_box;       // the client's inside, in root coordinates
    int client_border = 0;
    Box client_in_frame;  // the client's inside relative to the frame window
};

// Where the inside of `window` (past its border) lies in `reference`.
inline std::optional<Box> inside_in(Display* display, Window window, Window reference) {
    auto box = geometry_of(display, window);
    if (!box) return std::nullopt;
    qortest::ErrorTrap trap(display);
    Window child;
    int x = 0, y = 0;
    Bool ok = XTranslateCoordinates(display, window, reference, 0, 0, &x, &y, &child);
    if (trap.sync() != 0 || !ok) return std::nullopt;
    return Box{x, y, box->width, box->height};
}

// The client's frame, or nullopt while the client is still a child of the
// root (or gone).
inline std::optional<FramedView> framed_view(Display* display, Window client) {
    const Window root = DefaultRootWindow(display);
    Window top = client;
    for (int level = 0; level < 8; ++level) {
        auto parent = parent_of(display, top);
        if (!parent || *parent == None) return std::nullopt;
        if (*parent == root) break;
        top = *parent;
    }
    if (top == client) return std::nullopt;
    FramedView view;
    view.frame = top;
    auto frame_box = geometry_of(display, top);
    auto client_box = inside_in(display, client, root);
    auto in_frame = inside_in(display, client, top);
    if (!frame_box || !client_box || !in_frame || !geometry_of(display, client, &view.client_border))
        return std::nullopt;
    view.frame_box = *frame_box;
    view.client_box = *client_box;
    view.client_in_frame = *in_frame;
    return view;
}

class FramedClients : public testing::Test {
protected:
    explicit FramedClients(qortest::ScreenSpec screen = {}) : server(screen) {}

    // qorwm with the title font and the frame border pinned; `more` adds
    // options, `env` environment entries.
    void start_wm(std::vector<std::string> more = {}, const std::vector<std::string>& env = {}) {
        std::vector<std::string> options = {"-fn",  "fixed",
                                            "-xrm", "*resizeBorderWidth: " + std::to_string(kResizeBorder),
                                            "-xrm", "*shadowWidth: " + std::to_string(kShadow)};
        options.insert(options.end(), more.begin(), more.end());
        wm = start_qorwm(server, options, env);
        ASSERT_TRUE(wait_running(display.get())) << wm->stderr_text();
    }

    // Title bar height: one line of the pinned "fixed" (13) and two shadows.
    static int title_height() { return 17; }
    // What the title adds above the client: the title and its 2-pixel rule.
    static int title_offset() { return title_height() + 2; }

    // Starts the harness client; *window gets its top-level window.
    std::unique_ptr<qortest::Process> start_client(const std::vector<std::string>& args, Window* window) {
        qortest::SpawnOptions spawn;
        spawn.argv.push_back(QOR_TEST_CLIENT_PATH);
        spawn.argv.insert(spawn.argv.end(), args.begin(), args.end());
        spawn.env = {server.display_env()};
        auto client = qortest::Process::start(spawn);
        *window = None;
        if (!client->wait_output_contains("Created window=", qortest::Stream::Stdout, 20s)) {
            ADD_FAILURE() << "the client did not start: " << client->stderr_text();
            return client;
        }
        unsigned long id = 0;
        std::string out = client->stdout_text();
        std::sscanf(out.c_str() + out.find("Created window="), "Created window=0x%lx", &id);
        *window = static_cast<Window>(id);
        return client;
    }

    // The pixels of `area` of a window (in its own coordinates), row by row,
    // leaving out those inside `hole`, written out to compare looks; empty
    // when the window cannot be read.
    std::string window_pixels(Window window, const Box& area, const Box& hole = {}) {
        std::string pixels;
        qortest::ErrorTrap trap(display.get());
        XImage* image = XGetImage(display.get(), window, area.x, area.y, static_cast<unsigned>(area.width),
                                  static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
        if (image) {
            for (int y = 0; y < image->height; ++y)
                for (int x = 0; x < image->width; ++x) {
                    const int wx = area.x + x, wy = area.y + y;
                    if (wx >= hole.x && wx < hole.x + hole.width && wy >= hole.y && wy < hole.y + hole.height) continue;
                    pixels += std::to_string(XGetPixel(image, x, y)) + ",";
                }
            XDestroyImage(image);
        }
        trap.sync();
        return pixels;
    }

    // A client framed at the place and size it asks for: its process, its
    // window and, once framed, its framed view (empty if it never was).
    struct Framed {
        std::unique_ptr<qortest::Process> client;
        Window window = None;
        std::optional<FramedView> view;
    };
    Framed framed_at(const std::string& geometry, const std::string& hints = "us_position,us_size") {
        Framed framed;
        framed.client = start_client({"--geometry", geometry, "--normal-hints", hints}, &framed.window);
        framed.view = wait_framed(framed.window);
        return framed;
    }

    // A framed view once the client is framed, shown and in NormalState.
    std::optional<FramedView> wait_framed(Window client, std::chrono::milliseconds deadline = 20s) {
        std::optional<FramedView> view;
        qortest::wait_until(
            [&] {
                view = framed_view(display.get(), client);
                auto state = probe.wm_state(client);
                return view && state && state->state == NormalState && viewable(display.get(), client);
            },
            deadline);
        return view && viewable(display.get(), client) ? view : std::nullopt;
    }

    // A plain client started now is framed: qorwm is alive and serving.
    void expect_frames_a_new_client() {
        Window window = None;
        auto client = start_client({"--name", "plain"}, &window);
        ASSERT_NE(window, None);
        EXPECT_TRUE(wait_framed(window)) << wm->stderr_text();
        EXPECT_TRUE(wm->running());
    }

    qortest::Xvfb server;
    qortest::DisplayPtr display = server.open();
    qortest::Probe probe{server.display_name()};
    std::unique_ptr<qortest::Process> wm;
};

}  // namespace frames_blackbox

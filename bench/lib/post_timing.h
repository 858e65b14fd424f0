// Timing a menu post from the outside: an XTest press, then the menu's
// window mapped on the root and its corner drawn as on the first post.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/lib/timing.h"
#include "tests/support/probes.h"
#include "tests/support/wait.h"
#include "tests/support/xtest_input.h"
#include "tests/support/xvfb.h"

namespace menu_timing {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using bench::median;
using bench::ms_since;

inline unsigned long pixel_at(Display* display, Window window, int x, int y) {
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0UL;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

// Waits for a window to be mapped on the root: an override-redirect one, or
// any when the window manager's menus are ordinary windows of its own.
inline Window wait_menu_mapped(Display* display, std::chrono::milliseconds deadline, bool any_window = false) {
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && (any_window || event.xmap.override_redirect)) return event.xmap.window;
        }
        XSync(display, False);
    }
    return None;
}

// One post: press at (x, y), wait until the menu window is mapped and its
// corner pixel is drawn. Returns the ms, -1 on a timeout.
inline double post_once(Display* watcher, qortest::XTestInput& input, int x, int y, unsigned long* reference,
                        Window* menu_window, bool any_window = false) {
    input.move_pointer(x, y);
    XSync(watcher, False);
    while (XPending(watcher)) {
        XEvent discard;
        XNextEvent(watcher, &discard);
    }
    const auto start = Clock::now();
    input.press_button(Button1);
    const Window menu = wait_menu_mapped(watcher, 5s, any_window);
    if (!menu) return -1;
    *menu_window = menu;
    if (*reference == ~0UL) {
        // First post, timed to the menu mapped: once drawing has surely
        // finished, the corner becomes the reference (a settling pause, in
        // the benchmark only).
        const double mapped_ms = ms_since(start);
        qortest::wait_until([&] { return false; }, 300ms);
        *reference = pixel_at(watcher, menu, 0, 0);
        return mapped_ms;
    }
    const auto end = Clock::now() + 5s;
    while (pixel_at(watcher, menu, 0, 0) != *reference)
        if (Clock::now() > end) return -1;
    return ms_since(start);
}

inline void end_post(Display* watcher, qortest::XTestInput& input, Window menu, int away_x, int away_y) {
    input.move_pointer(away_x, away_y);
    input.release_button(Button1);
    qortest::wait_until([&] { return !qortest::viewable(watcher, menu); }, 5s, 1ms);
}

// One contender of a run: a menu posted by a press at (x, y) on the
// contender's own server and ended by a release at (away_x, away_y); its
// timed posts gather in `posts`.
struct PostSite {
    Display* watcher = nullptr;
    qortest::XTestInput* input = nullptr;
    int x = 0, y = 0, away_x = 0, away_y = 0;
    bool any_window = false;  // the menus are ordinary windows of the window manager
    unsigned long reference = ~0UL;
    Window menu = None;  // the menu window of the last post
    std::vector<double> posts;
    double first_ms = -1;  // the first post, press to mapped
};

inline PostSite post_site(Display* watcher, qortest::XTestInput* input, int x, int y, int away_x, int away_y,
                          bool any_window = false) {
    PostSite site;
    site.watcher = watcher;
    site.input = input;
    site.x = x;
    site.y = y;
    site.away_x = away_x;
    site.away_y = away_y;
    site.any_window = any_window;
    return site;
}

// A fresh private 1280x1024 server with a connection that watches it, for
// a program that posts menus on it. Once that program is up, ready_at()
// opens the input connection and readies posts by a press at (x, y).
class PostServer {
public:
    bool ready() const { return ready_; }
    PostSite& site() { return site_; }

protected:
    PostServer() : server_({1280, 1024, 24}), watcher_(server_.open()) {}
    void ready_at(int x, int y, int away_x, int away_y, bool any_window = false) {
        Display* display = watcher_.get();
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        input_ = std::make_unique<qortest::XTestInput>(server_.display_name());
        site_ = post_site(display, input_.get(), x, y, away_x, away_y, any_window);
        ready_ = true;
    }

    qortest::XTestInput& input() { return *input_; }

    qortest::Xvfb server_;
    qortest::DisplayPtr watcher_;
    PostSite site_;

private:
    std::unique_ptr<qortest::XTestInput> input_;
    bool ready_ = false;
};

// Posts on every site in turn, one untimed post each to set the drawn
// reference and then `rounds` timed ones, so that all contenders are
// measured in the same moments of the machine's load.
inline void interleaved_posts(const std::vector<PostSite*>& sites, int rounds) {
    for (int round = 0; round < rounds + 1; round++) {
        for (PostSite* site : sites) {
            const double ms = post_once(site->watcher, *site->input, site->x, site->y, &site->reference, &site->menu,
                                        site->any_window);
            if (round > 0 && ms >= 0)
                site->posts.push_back(ms);
            else if (round == 0)
                site->first_ms = ms;
            if (site->menu)
                end_post(site->watcher, *site->input, site->menu, site->away_x, site->away_y);
            else
                site->input->release_button(Button1);
        }
    }
}

// The median of a site's timed posts, -1 without any.
inline double median_ms(const PostSite& site) { return bench::median(site.posts, -1); }

}  // namespace menu_timing

// Timing a menu post from the outside: an XTest press, then the menu's
// window mapped on the root and its corner drawn as on the first post.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/wait.h"
#include "tests/support/xtest_input.h"
#include "tests/support/xvfb.h"

namespace menu_timing {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline unsigned long pixel_at(Display* display, Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return ~0UL;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

inline bool viewable(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Waits for a window to be mapped on the root: an override-redirect one, or
// any when the window manager's menus are ordinary windows of its own.
inline Window wait_menu_mapped(Display* display, std::chrono::milliseconds deadline, bool any_window = false)
{
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && (any_window || event.xmap.override_redirect))
                return event.xmap.window;
        }
        XSync(display, False);
    }
    return None;
}

// One post: press at (x, y), wait until the menu window is mapped and its
// corner pixel is drawn. Returns the ms, -1 on a timeout.
inline double post_once(Display* watcher, qortest::XTestInput& input, int x, int y, unsigned long* reference,
                 Window* menu_window, bool any_window = false)
{
    input.move_pointer(x, y);
    XSync(watcher, False);
    while (XPending(watcher)) {
        XEvent discard;
        XNextEvent(watcher, &discard);
    }
    const auto start = Clock::now();
    input.press_button(Button1);
    const Window menu = wait_menu_mapped(watcher, 5s, any_window);
    if (!menu)
        return -1;
    *menu_window = menu;
    if (*reference == ~0UL) {
        // First post: once drawing has surely finished, the corner
        // becomes the reference (a settling pause, in the benchmark only).
        qortest::wait_until([&] { return false; }, 300ms);
        *reference = pixel_at(watcher, menu, 0, 0);
        return ms_since(start);
    }
    const auto end = Clock::now() + 5s;
    while (pixel_at(watcher, menu, 0, 0) != *reference)
        if (Clock::now() > end)
            return -1;
    return ms_since(start);
}

inline void end_post(Display* watcher, qortest::XTestInput& input, Window menu, int away_x, int away_y)
{
    input.move_pointer(away_x, away_y);
    input.release_button(Button1);
    qortest::wait_until([&] { return !viewable(watcher, menu); }, 5s, 1ms);
}

// Median ms of `rounds` posts at (x, y), each ended by releasing the button
// at (away_x, away_y); the first post only sets the drawn reference.
inline double median_post_ms(Display* watcher, qortest::XTestInput& input, int x, int y, int away_x, int away_y,
                             int rounds, bool any_window = false)
{
    unsigned long reference = ~0UL;
    Window menu = None;
    std::vector<double> posts;
    for (int round = 0; round < rounds + 1; round++) {
        const double ms = post_once(watcher, input, x, y, &reference, &menu, any_window);
        if (round > 0 && ms >= 0)
            posts.push_back(ms);
        if (menu)
            end_post(watcher, input, menu, away_x, away_y);
        else
            input.release_button(Button1);
    }
    return median(posts);
}

// What the floor client does on a press.
enum class FloorWork {
    MapAndFill,   // map a ready window and fill it
    MenuLike,     // map it, draw 30 lines of text and a bevel, then take both grabs
};

// The floor a post can reach: a client that, on a press on the root, maps
// an override-redirect window made beforehand and draws it, in one write,
// and unmaps it on the release. MenuLike does the server work a menu post
// needs (the grabs come last, so the drawing does not wait on them): no
// menu can be drawn sooner. It runs in a thread on its own connection and
// stops on a client message sent to its window.
class FloorClient {
public:
    explicit FloorClient(const std::string& display_name, FloorWork work = FloorWork::MapAndFill)
        : display_(XOpenDisplay(display_name.c_str())), work_(work)
    {
        if (!display_)
            return;
        const int screen = DefaultScreen(display_);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = WhitePixel(display_, screen);
        window_ = XCreateWindow(display_, RootWindow(display_, screen), 600, 300, 200, 600, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        XSetForeground(display_, gc_, BlackPixel(display_, screen));
        font_ = XLoadFont(display_, "fixed");
        XSetFont(display_, gc_, font_);
        XSelectInput(display_, RootWindow(display_, screen), ButtonPressMask | ButtonReleaseMask);
        XSync(display_, False);
        thread_ = std::thread([this] { run(); });
    }

    // Stops the thread through the watcher's connection.
    void stop(Display* watcher)
    {
        if (!thread_.joinable())
            return;
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = window_;
        message.xclient.format = 32;
        XSendEvent(watcher, window_, False, NoEventMask, &message);
        XFlush(watcher);
        thread_.join();
    }

    ~FloorClient()
    {
        if (display_)
            XCloseDisplay(display_);
    }

    FloorClient(const FloorClient&) = delete;
    FloorClient& operator=(const FloorClient&) = delete;

private:
    void run()
    {
        for (;;) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == ButtonPress) {
                XMapRaised(display_, window_);
                if (work_ == FloorWork::MapAndFill) {
                    XFillRectangle(display_, window_, gc_, 0, 0, 200, 600);
                    XFlush(display_);
                } else {
                    draw_like_a_menu();
                    const Window root = DefaultRootWindow(display_);
                    XGrabPointer(display_, root, True, ButtonPressMask | ButtonReleaseMask | ButtonMotionMask,
                                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
                    XGrabKeyboard(display_, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
                }
            } else if (event.type == ButtonRelease) {
                if (work_ == FloorWork::MenuLike) {
                    XUngrabKeyboard(display_, CurrentTime);
                    XUngrabPointer(display_, CurrentTime);
                }
                XUnmapWindow(display_, window_);
                XFlush(display_);
            } else if (event.type == ClientMessage) {
                return;
            }
        }
    }

    // Thirty entries of text and a two-line bevel round the window, the
    // corner last, as a menu draws itself.
    void draw_like_a_menu()
    {
        for (int entry = 0; entry < 30; entry++) {
            const std::string label = "Command " + std::to_string(entry + 1);
            XDrawString(display_, window_, gc_, 8, 16 + entry * 19, label.data(), static_cast<int>(label.size()));
        }
        XSegment bevel[] = {{0, 599, 199, 599}, {199, 0, 199, 599}, {1, 598, 198, 598}, {198, 1, 198, 598},
                            {0, 0, 199, 0},     {0, 0, 0, 599},     {1, 1, 198, 1},     {1, 1, 1, 598}};
        XDrawSegments(display_, window_, gc_, bevel, 8);
    }

    Display* display_;
    FloorWork work_;
    Window window_ = None;
    GC gc_ = nullptr;
    Font font_ = None;
    std::thread thread_;
};

// Median ms of `rounds` floor posts on a fresh private server, measured as
// the menus are; -1 when the client could not connect.
inline double floor_post_ms(int rounds, FloorWork work = FloorWork::MapAndFill)
{
    qortest::Xvfb server({1280, 1024, 24});
    auto watcher = server.open();
    Display* display = watcher.get();
    FloorClient floor(server.display_name(), work);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    qortest::XTestInput input(server.display_name());
    const double ms = median_post_ms(display, input, 600, 300, 5, 1000, rounds);
    floor.stop(display);
    return ms;
}

}  // namespace menu_timing

/*
 * Makes the benchmark's client windows and waits on the same connection for the events that show a
 * window manager has framed, released or served them. Every wait goes through next_event, which
 * polls the connection so that no wait runs past its deadline. Windows made here select their own
 * structure events, so their ReparentNotify, MapNotify and ConfigureNotify come to this
 * connection. Each wait consumes the events it reads, including ones it does not want.
 */
#include "bench/lib/bench_clients.h"

#include <X11/Xutil.h>
#include <poll.h>

#include <string>

namespace frames_bench {

Window make_client_at(Display* display, int x, int y, const std::string& name, bool map) {
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, 160, 100, 1,
                                        BlackPixel(display, screen), WhitePixel(display, screen));
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = 160;
    hints.height = 100;
    XSetWMNormalHints(display, window, &hints);
    XStoreName(display, window, name.c_str());
    XSelectInput(display, window, StructureNotifyMask);
    if (map) XMapWindow(display, window);
    return window;
}

Window make_client(Display* display, int index, bool map) {
    const int screen = DefaultScreen(display);
    // Every window has a position of its own, so that no manager places
    // them interactively and none has to search for room.
    const int x = 20 + (index * 37) % (DisplayWidth(display, screen) - 240);
    const int y = 20 + (index * 23) % (DisplayHeight(display, screen) - 180);
    return make_client_at(display, x, y, "frame bench " + std::to_string(index), map);
}

bool next_event(Display* display, Clock::time_point deadline, XEvent* event) {
    for (;;) {
        // XPending also picks up events Xlib already holds, which poll on the socket would not
        // show.
        if (XPending(display)) {
            XNextEvent(display, event);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        // One millisecond more than the truncated time left, so the wake-up lands at or past the
        // deadline instead of just before it.
        poll(&fd, 1, static_cast<int>(left) + 1);
    }
}

bool wait_reparented(Display* display, std::set<Window>& pending, Clock::time_point deadline,
                     const std::function<bool()>& nothing_more) {
    const Window root = DefaultRootWindow(display);
    auto next_check = Clock::now();
    while (!pending.empty()) {
        if (Clock::now() >= next_check) {
            // Asked seldom: the question is itself a round trip.
            if (nothing_more && nothing_more()) {
                // Once nothing more will come, the events already queued are read a last time, and
                // the result is whether every window left the set.
                XEvent event;
                while (XPending(display)) {
                    XNextEvent(display, &event);
                    // A reparent back to the root does not count as framed.
                    if (event.type == ReparentNotify && event.xreparent.parent != root)
                        pending.erase(event.xreparent.window);
                }
                return pending.empty();
            }
            next_check = Clock::now() + std::chrono::milliseconds(50);
        }
        XEvent event;
        // Waits only until the next check, so nothing_more is asked every 50 ms even when no
        // events come; a timeout before the deadline just loops.
        if (!next_event(display, std::min(deadline, next_check), &event)) {
            if (Clock::now() >= deadline) return false;
            continue;
        }
        if (event.type == ReparentNotify && event.xreparent.parent != root) pending.erase(event.xreparent.window);
    }
    return true;
}

bool wait_framed(Display* display, Window window, Clock::time_point deadline, Window* parent) {
    const Window root = DefaultRootWindow(display);
    bool reparented = false;
    XEvent event;
    while (next_event(display, deadline, &event)) {
        if (event.xany.window != window) continue;
        if (event.type == ReparentNotify && event.xreparent.parent != root) {
            reparented = true;
            if (parent) *parent = event.xreparent.parent;
        }
        // A MapNotify before any reparent away from the root does not count.
        if (event.type == MapNotify && reparented) return true;
    }
    return false;
}

double map_until_framed(Display* display, int index, std::chrono::milliseconds deadline, Window* parent) {
    Window window = make_client(display, index, false);
    // The creation's round trip happens before the clock starts; only the map is timed.
    XSync(display, False);
    auto start = Clock::now();
    XMapWindow(display, window);
    XFlush(display);
    if (!wait_framed(display, window, start + deadline, parent)) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool destroy_until_released(Display* display, Window window, Window frame, Clock::time_point deadline) {
    XDestroyWindow(display, window);
    XFlush(display);
    XEvent event;
    while (next_event(display, deadline, &event))
        if (event.type == DestroyNotify && event.xdestroywindow.window == frame) return true;
    return false;
}

Window top_level_of(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    // A window nested more than 8 levels below the root gives None.
    for (int depth = 0; depth < 8; ++depth) {
        Window r, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &r, &parent, &children, &count)) return None;
        if (children) XFree(children);
        // For client -> frame -> root, this returns the frame.
        if (parent == root) return window;
        window = parent;
    }
    return None;
}

bool window_manager_served(Display* display, std::chrono::milliseconds deadline) {
    const int screen = DefaultScreen(display);
    Window probe = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 10, 10, 0, 0, 0);
    XSelectInput(display, probe, StructureNotifyMask);
    XSync(display, False);
    // Without a redirecting manager the server moves the window at once, so this also returns true
    // when no manager runs.
    XMoveWindow(display, probe, 3, 5);
    XFlush(display);
    auto until = Clock::now() + deadline;
    XEvent event;
    bool served = false;
    while (!served && next_event(display, until, &event))
        served = event.type == ConfigureNotify && event.xconfigure.window == probe;
    XDestroyWindow(display, probe);
    XSync(display, False);
    return served;
}

}  // namespace frames_bench

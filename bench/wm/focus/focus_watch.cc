/*
 * Tracks, on a connection of its own, the focused client and a bottom-to-top list of the root's
 * children with their map state, changed only by events. The constructor selects focus events on
 * the clients and structure events on the root, then reset() drops queued events and reads a
 * snapshot with XQueryTree and XGetInputFocus. From then on take_events() and wait_events() pass
 * each event to handle(), which updates order_ and focused_. focused() and top_mapped() read that
 * state without any request to the server.
 */
#include "bench/wm/focus/focus_watch.h"

#include <poll.h>

#include <algorithm>

namespace focus_bench {

namespace {
// No window has this id (ids have their top three bits clear).
constexpr Window kTop = ~Window{0};
}  // namespace

FocusWatch::FocusWatch(Display* display, const std::vector<Window>& clients) : display_(display), clients_(clients) {
    for (Window client : clients_) XSelectInput(display_, client, FocusChangeMask);
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    reset();
}

void FocusWatch::reset() {
    // Discarding every queued event keeps events from before the snapshot from being applied on
    // top of it.
    XSync(display_, True);
    order_.clear();
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    // XQueryTree lists the children bottom to top, the same order as order_.
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            bool mapped =
                XGetWindowAttributes(display_, children[i], &attributes) && attributes.map_state != IsUnmapped;
            order_.push_back({children[i], mapped});
        }
    }
    if (children) XFree(children);
    Window focus = None;
    int revert;
    XGetInputFocus(display_, &focus, &revert);
    // Focus on the root, a frame or PointerRoot is recorded as None.
    focused_ = is_client(focus) ? focus : None;
}

void FocusWatch::take_events() {
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
    }
}

bool FocusWatch::wait_events(std::chrono::steady_clock::time_point deadline) {
    // Events already in Xlib's queue skip the poll, which watches only the socket.
    if (!XPending(display_)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) return false;
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        // The cast truncates, so 1 ms is added to avoid waking before the deadline: 2.7 ms left
        // gives 2, and the poll waits 3.
        if (poll(&fd, 1, static_cast<int>(left.count()) + 1) <= 0) return false;
    }
    take_events();
    return true;
}

Window FocusWatch::top_mapped() const {
    // The scan runs from the top, and the first mapped child found is returned.
    for (auto child = order_.rbegin(); child != order_.rend(); ++child)
        if (child->mapped) return child->window;
    return None;
}

bool FocusWatch::is_client(Window window) const {
    return std::find(clients_.begin(), clients_.end(), window) != clients_.end();
}

void FocusWatch::remove(Window window) {
    order_.erase(std::remove_if(order_.begin(), order_.end(), [&](const Child& c) { return c.window == window; }),
                 order_.end());
}

// Puts `window` directly above `sibling`, at the bottom when sibling is
// None, or on top when sibling is `kTop`; a window already known keeps its
// map state.
void FocusWatch::place_above(Window window, Window sibling, bool mapped) {
    // A known window keeps its recorded map state; `mapped` applies only to a window not yet in
    // the list.
    auto old = std::find_if(order_.begin(), order_.end(), [&](const Child& c) { return c.window == window; });
    if (old != order_.end()) mapped = old->mapped;
    remove(window);
    if (sibling == kTop) {
        order_.push_back(Child{window, mapped});
        return;
    }
    auto below = std::find_if(order_.begin(), order_.end(), [&](const Child& c) { return c.window == sibling; });
    // A sibling that is None or unknown puts the window at the bottom; with [A,B,C],
    // place_above(C, A) gives [A,C,B].
    order_.insert(below == order_.end() ? order_.begin() : below + 1, Child{window, mapped});
}

void FocusWatch::handle(const XEvent& event) {
    const Window root = DefaultRootWindow(display_);
    switch (event.type) {
    case FocusIn:
        // The focus is this very window (it has no inferiors).
        if (event.xfocus.detail == NotifyAncestor || event.xfocus.detail == NotifyInferior ||
            event.xfocus.detail == NotifyNonlinear)
            focused_ = event.xfocus.window;
        break;
    case FocusOut:
        // NotifyPointer concerns the window under the pointer, not the one that held the focus, so
        // it is ignored.
        if (event.xfocus.window == focused_ && event.xfocus.detail != NotifyPointer) focused_ = None;
        break;
    case CreateNotify:
        // New children of the root start unmapped, on top of their siblings.
        if (event.xcreatewindow.parent == root) place_above(event.xcreatewindow.window, kTop, false);
        break;
    case DestroyNotify: remove(event.xdestroywindow.window); break;
    case ReparentNotify:
        // Only reparents to or from the root matter: a window arriving goes on top, and one
        // leaving is dropped.
        if (event.xreparent.event != root) break;
        if (event.xreparent.parent == root)
            place_above(event.xreparent.window, kTop, false);
        else
            remove(event.xreparent.window);
        break;
    case MapNotify:
    case UnmapNotify:
        for (Child& child : order_) {
            const Window window = event.type == MapNotify ? event.xmap.window : event.xunmap.window;
            if (child.window == window) child.mapped = event.type == MapNotify;
        }
        break;
    case ConfigureNotify:
        // A ConfigureNotify whose above is None is a move to the bottom.
        if (event.xconfigure.event == root) place_above(event.xconfigure.window, event.xconfigure.above, false);
        break;
    case CirculateNotify:
        if (event.xcirculate.place == PlaceOnTop)
            place_above(event.xcirculate.window, kTop, false);
        else
            place_above(event.xcirculate.window, None, false);
        break;
    default: break;
    }
}

}  // namespace focus_bench

// Follows, from events alone, which window has the input focus and the
// stacking order of the root's children, so that a benchmark learns that a
// change is complete the moment the server reports it, without asking.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <vector>

namespace focus_bench {

class FocusWatch {
public:
    // Watches `clients` (their focus events) and the root (its children's
    // structure events) on `display`, a connection of its own.
    FocusWatch(Display* display, const std::vector<Window>& clients);

    // Forgets what was seen and reads the present state from the server:
    // call it while nothing is changing.
    void reset();
    // Takes in every event that has arrived, without waiting.
    void take_events();
    // Waits up to `deadline` for more events and takes them in; false when
    // none came.
    bool wait_events(std::chrono::steady_clock::time_point deadline);

    // The client that has the focus by the events seen, None when none has.
    Window focused() const { return focused_; }
    // The highest mapped child of the root by the events seen.
    Window top_mapped() const;

private:
    struct Child {
        Window window;
        bool mapped;
    };
    void handle(const XEvent& event);
    void remove(Window window);
    void place_above(Window window, Window sibling, bool mapped);
    bool is_client(Window window) const;

    Display* display_;
    std::vector<Window> clients_;
    std::vector<Child> order_;  // bottom to top
    Window focused_ = None;
};

}  // namespace focus_bench

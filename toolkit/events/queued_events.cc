// Taking events of one window and type out of what has been read already.
#include <vector>

#include "toolkit/events/events.h"

int MLTakeQueuedEvents(Display* display, Window window, int type)
{
    if (!display) return 0;
    const int queued = XEventsQueued(display, QueuedAlready);
    if (queued <= 0) return 0;
    // Xlib has no way to look through its queue without flushing when
    // nothing matches, so the queue is emptied (XNextEvent neither flushes
    // nor reads while events are queued) and the others are put back, last
    // first, in their order.
    std::vector<XEvent> kept;
    kept.reserve(static_cast<size_t>(queued));
    int taken = 0;
    for (int i = 0; i < queued; ++i) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == type && event.xany.window == window) ++taken;
        else kept.push_back(event);
    }
    for (auto event = kept.rbegin(); event != kept.rend(); ++event) XPutBackEvent(display, &*event);
    return taken;
}

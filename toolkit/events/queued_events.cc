// Taking events of one window and type out of what has been read already.
#include "toolkit/events/events.h"

namespace {

// What the look through the queue is after, and what it found.
struct QueueLook {
    Window window;
    int type;
    int queued;  // events read already: the look ends at the last of them
    int seen;
    int matching;
};

Bool note_event(Display*, XEvent* event, XPointer arg) {
    auto* look = reinterpret_cast<QueueLook*>(arg);
    if (event->type == look->type && event->xany.window == look->window) ++look->matching;
    return ++look->seen == look->queued;
}

}  // namespace

int MLTakeQueuedEvents(Display* display, Window window, int type) {
    if (!display) return 0;
    const int queued = XEventsQueued(display, QueuedAlready);
    if (queued <= 0) return 0;
    // Xlib's calls that take a matching event flush the output and read the
    // connection when the queue holds none, so the queue is looked through
    // first: the predicate accepts its last event, so the peek neither
    // flushes nor reads nor blocks. Then each match is taken; each is found
    // in the queue, so again nothing is flushed or read, and the other
    // events keep their places.
    QueueLook look{window, type, queued, 0, 0};
    XEvent event;
    XPeekIfEvent(display, &event, note_event, reinterpret_cast<XPointer>(&look));
    for (int i = 0; i < look.matching; ++i) XCheckTypedWindowEvent(display, window, type, &event);
    return look.matching;
}

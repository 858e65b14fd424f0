// The toolkit's one wait: work procedures, timers, descriptor inputs and the
// X connection, with a single select between them.
#include <sys/select.h>
#include <sys/time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "toolkit/display/connection.h"
#include "toolkit/events/events_private.h"

namespace {

int select_limit(const MLConnection* conn) {
    // The sets hold FD_SETSIZE bits; select must never look beyond them.
    if (conn->fd_limit <= 0) return FD_SETSIZE;
    return std::min(conn->fd_limit, static_cast<int>(FD_SETSIZE));
}

bool take_queued_event(MLConnection* conn, int mode, XEvent* event) {
    if (!XEventsQueued(conn->display, mode)) return false;
    if (event) XNextEvent(conn->display, event);
    return true;
}

}  // namespace

int MLWaitForSomething(MLConnection* conn, int flags, XEvent* event, int* select_result, fd_set* read_set,
                       fd_set* write_set, fd_set* except_set) {
    fd_set local_read, local_write, local_except;
    if (!read_set) read_set = &local_read;
    if (!write_set) write_set = &local_write;
    if (!except_set) except_set = &local_except;
    const bool polling = (flags & MLWaitPoll) != 0;
    Display* display = conn->display;
    const int xfd = ConnectionNumber(display);
    int result = 0;

    for (;;) {
        bool look_for_events = false;
        if (conn->work_procs && _MLRunWorkProcs(conn)) {
            result |= MLWaitWorkProcsRan;
            look_for_events = true;
        }
        struct timeval timeout {};
        struct timeval* wait_for = nullptr;
        if (!look_for_events && conn->timers) {
            if (_MLFirstTimerDue(conn)) {
                if (_MLRunTimers(conn)) result |= MLWaitTimersRan;
                look_for_events = true;
            } else {
                _MLTimeUntilFirstTimer(conn, &timeout);
                wait_for = &timeout;
            }
        }
        if (!look_for_events) {
            if (QLength(display) || XEventsQueued(display, QueuedAfterFlush)) {
                if (event) XNextEvent(display, event);
                return result | MLWaitXEvent;
            }
            *read_set = conn->read_mask;
            *write_set = conn->write_mask;
            *except_set = conn->except_mask;
            FD_SET(xfd, read_set);
            if (polling) {
                timeout = {};
                wait_for = &timeout;
            }
            int n = select(select_limit(conn), read_set, write_set, except_set, wait_for);
            if (select_result) *select_result = n;
            if (n < 0) {
                // A descriptor closed while still registered would fail every
                // select: drop it rather than spin.
                if (errno == EINTR) {
                    errno = 0;
                } else if (!(errno == EBADF && _MLDropClosedInputs(conn))) {
                    perror("select");
                    if (polling) return result;
                }
                continue;
            }
            if (n == 0) {
                if (!polling && _MLRunTimers(conn)) result |= MLWaitTimersRan;
            } else if (!FD_ISSET(xfd, read_set)) {
                if (_MLRunInputs(conn, read_set, write_set, except_set)) {
                    result |= MLWaitInputsRan;
                    XFlush(display);
                }
                return result;
            }
        }
        if (take_queued_event(conn, QueuedAfterReading, event)) return result | MLWaitXEvent;
        if (polling || result) return result;
    }
}

MLConnection* MLNextEvent(MLConnection* conn, XEvent* event) {
    Display* display = conn->display;
    // With nothing but the connection to wait for, the event read itself
    // waits: no read attempt ahead of it. Events that have arrived come
    // before work procedures and due timers; with neither to run, the wait
    // below looks for events first itself, so they are asked for here only
    // when one would run (a second read attempt on every wait otherwise).
    // The clock is read only when no event is queued and a timer exists.
    const bool waits_on_connection_only = !conn->timers && !conn->inputs && !conn->work_procs;
    if (QLength(display) || waits_on_connection_only ||
        ((conn->work_procs || _MLFirstTimerDue(conn)) && XPending(display))) {
        XNextEvent(display, event);
        return conn;
    }
    while (!(MLWaitForSomething(conn, 0, event, nullptr, nullptr, nullptr, nullptr) & MLWaitXEvent)) {
    }
    return conn;
}

void MLEventLoop(MLConnection* conn) {
    XEvent event;
    for (;;) {
        MLNextEvent(conn, &event);
        MLDispatchHook hook = conn->dispatch_hook ? conn->dispatch_hook : _MLDispatchEvent;
        hook(conn, &event);
    }
}

MLConnection* MLUpdateDisplay(MLConnection* conn) {
    XSync(conn->display, False);
    XEvent event;
    while (XCheckMaskEvent(conn->display, ExposureMask, &event)) _MLDispatchEvent(conn, &event);
    return conn;
}

XEvent* MLCompressMotion(XEvent* event) {
    Display* display = event->xany.display;
    while (XPending(display)) {
        XEvent next;
        XPeekEvent(display, &next);
        if (next.type != MotionNotify || next.xmotion.window != event->xmotion.window ||
            next.xmotion.subwindow != event->xmotion.subwindow)
            break;
        XNextEvent(display, event);
    }
    return event;
}

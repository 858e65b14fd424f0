// The toolkit's grab bookkeeping: the grab object that sees every event
// first, and the keyboard and pointer grabs it holds on the server.
#include <X11/Xlib-xcb.h>
#include <X11/Xlibint.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#undef min
#undef max

#include <cstdio>
#include <cstdlib>

#include "toolkit/display/connection.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"

int MLMenuGrabPointer = 1;

namespace {

bool pointer_grabbed = false;

// A holder that gives way (a posted menu) is no modal grab.
MLCancelGrabProc cancel_of(const MLObject* holder) { return _MLInheritedSlot(holder, &MLClassRec::cancel_grab); }

}  // namespace

int _MLGrabEvents(MLObject* object) {
    if (!object || !object->connection) return 0;
    MLConnection* conn = object->connection;
    MLObject* holder = conn->grab_object;
    if (holder && holder != object) {
        const MLCancelGrabProc cancel = cancel_of(holder);
        if (!cancel) return 0;
        // A posted menu gives way to a modal object: it is cancelled first.
        cancel(holder);
    }
    conn->grab_object = object;
    return 1;
}

int _MLUngrabEvents(MLObject* object) {
    if (!object || !object->connection) return 0;
    MLConnection* conn = object->connection;
    if (conn->grab_object != object) {
        fprintf(stderr, "MLUngrabEvents 0x%lx != 0x%lx", reinterpret_cast<unsigned long>(conn->grab_object),
                reinterpret_cast<unsigned long>(object));
        return 0;
    }
    conn->grab_object = nullptr;
    return 1;
}

int MLEventsGrabbed(MLConnection* conn) { return conn && conn->grab_object && !cancel_of(conn->grab_object); }

int MLGrabKeyboard(MLConnection* conn, Window window, Bool owner_events, int pointer_mode, int keyboard_mode,
                   Time time) {
    if (!conn || !conn->display) return GrabNotViewable;
    if (conn->keyboard_grab_window) return AlreadyGrabbed;
    int result = XGrabKeyboard(conn->display, window, owner_events, pointer_mode, keyboard_mode, time);
    if (result == GrabSuccess) conn->keyboard_grab_window = window;
    return result;
}

MLConnection* MLUngrabKeyboard(MLConnection* conn, Time time) {
    if (!conn) return conn;
    if (conn->display) XUngrabKeyboard(conn->display, time);
    conn->keyboard_grab_window = 0;
    return conn;
}

int MLGrabPointer(Display* display, Window window, Bool owner_events, unsigned int event_mask, int pointer_mode,
                  int keyboard_mode, Window confine_to, Cursor cursor, Time time) {
    if (pointer_grabbed) return AlreadyGrabbed;
    if (!MLMenuGrabPointer) return AlreadyGrabbed;  // grabbing switched off: nothing is grabbed
    if (!display) return GrabNotViewable;
    int result =
        XGrabPointer(display, window, owner_events, event_mask, pointer_mode, keyboard_mode, confine_to, cursor, time);
    if (result == GrabSuccess) pointer_grabbed = true;
    return result;
}

MLGrabRequests MLRequestPointerAndKeyboard(MLConnection* conn, Window window, unsigned int event_mask, Cursor cursor) {
    MLGrabRequests requests;
    if (!conn || !conn->display) {
        requests.pointer_result = GrabNotViewable;
        return requests;
    }
    requests.window = window;
    if (pointer_grabbed || !MLMenuGrabPointer || conn->keyboard_grab_window) {
        // Something is held already: the two grabs one after the other, as
        // each alone would be made, answered at once.
        requests.pointer_result = MLGrabPointer(conn->display, window, True, event_mask, GrabModeAsync, GrabModeAsync,
                                                None, cursor, CurrentTime);
        if (requests.pointer_result == GrabSuccess)
            requests.keyboard_result = MLGrabKeyboard(conn, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        return requests;
    }
    // Both requests wait in the display's buffer, to go out with whatever
    // the caller queues after them; their answers are read by sequence.
    Display* dpy = conn->display;
    LockDisplay(dpy);
    xGrabPointerReq* pointer;
    GetReq(GrabPointer, pointer);
    pointer->grabWindow = static_cast<CARD32>(window);
    pointer->ownerEvents = True;
    pointer->eventMask = static_cast<CARD16>(event_mask);
    pointer->pointerMode = GrabModeAsync;
    pointer->keyboardMode = GrabModeAsync;
    pointer->confineTo = None;
    pointer->cursor = static_cast<CARD32>(cursor);
    pointer->time = CurrentTime;
    requests.pointer_sequence = X_DPY_GET_REQUEST(dpy);
    xGrabKeyboardReq* keyboard;
    GetReq(GrabKeyboard, keyboard);
    keyboard->grabWindow = static_cast<CARD32>(window);
    keyboard->ownerEvents = False;
    keyboard->pointerMode = GrabModeAsync;
    keyboard->keyboardMode = GrabModeAsync;
    keyboard->time = CurrentTime;
    requests.keyboard_sequence = X_DPY_GET_REQUEST(dpy);
    UnlockDisplay(dpy);
    return requests;
}

namespace {

// The status byte of a grab's answer; a grab answered by an error (or not
// at all) did not take.
int grab_status(xcb_connection_t* xcb, uint64_t sequence) {
    xcb_generic_error_t* error = nullptr;
    auto* reply = static_cast<xcb_grab_pointer_reply_t*>(xcb_wait_for_reply64(xcb, sequence, &error));
    const int status = reply ? reply->status : GrabNotViewable;
    free(reply);
    free(error);
    return status;
}

}  // namespace

int MLAnswerPointerAndKeyboard(MLConnection* conn, const MLGrabRequests& requests, int* keyboard_result) {
    *keyboard_result = requests.keyboard_result;
    if (!requests.pointer_sequence) return requests.pointer_result;
    // The requests, and whatever was queued after them, have to be out
    // before their answers can come: sent as they are, without the read of
    // the event queue that XFlush adds after its write.
    Display* dpy = conn->display;
    if (dpy->bufptr != dpy->buffer) {
        LockDisplay(dpy);
        _XSend(dpy, nullptr, 0);
        UnlockDisplay(dpy);
    }
    xcb_connection_t* xcb = XGetXCBConnection(conn->display);
    const int pointer = grab_status(xcb, requests.pointer_sequence);
    const int keyboard = grab_status(xcb, requests.keyboard_sequence);
    if (pointer != GrabSuccess) {
        // Without the pointer nothing is held: the keyboard goes back too.
        if (keyboard == GrabSuccess) XUngrabKeyboard(conn->display, CurrentTime);
        return pointer;
    }
    pointer_grabbed = true;
    *keyboard_result = keyboard;
    if (keyboard == GrabSuccess) conn->keyboard_grab_window = requests.window;
    return pointer;
}

int MLGrabPointerAndKeyboard(MLConnection* conn, Window window, unsigned int event_mask, Cursor cursor,
                             int* keyboard_result) {
    return MLAnswerPointerAndKeyboard(conn, MLRequestPointerAndKeyboard(conn, window, event_mask, cursor),
                                      keyboard_result);
}

void MLUngrabPointer(Display* display, Time time) {
    pointer_grabbed = false;
    if (display) XUngrabPointer(display, time);
}

int MLPointerGrabbed() { return pointer_grabbed; }

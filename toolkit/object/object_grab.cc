// The toolkit's grab bookkeeping: the grab object that sees every event
// first, and the keyboard and pointer grabs it holds on the server.
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

#include "toolkit/display/connection.h"
#include "toolkit/object/object.h"

// Defined with the menus; a program without menus never has one posted.
struct MLMenu;
extern MLClassRec MLMenuClassRec __attribute__((weak));
MLMenu* MLCancelMenu(MLMenu* menu, XEvent* event) __attribute__((weak));

int MLMenuGrabPointer = 1;

namespace {

bool pointer_grabbed = false;

bool is_menu(const MLObject* object) {
    const MLClassRec* menu_class = &MLMenuClassRec;
    return menu_class && _MLIsSubclass(object, menu_class);
}

}  // namespace

int _MLGrabEvents(MLObject* object) {
    if (!object || !object->connection) return 0;
    MLConnection* conn = object->connection;
    MLObject* holder = conn->grab_object;
    if (holder && holder != object) {
        if (!is_menu(holder)) return 0;
        // A posted menu gives way to a modal object: it is cancelled first.
        if (MLCancelMenu) MLCancelMenu(reinterpret_cast<MLMenu*>(holder), nullptr);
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

int MLEventsGrabbed(MLConnection* conn) { return conn && conn->grab_object && !is_menu(conn->grab_object); }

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

int MLGrabPointerAndKeyboard(MLConnection* conn, Window window, unsigned int event_mask, Cursor cursor,
                             int* keyboard_result) {
    *keyboard_result = AlreadyGrabbed;
    if (!conn || !conn->display) return GrabNotViewable;
    if (pointer_grabbed || !MLMenuGrabPointer || conn->keyboard_grab_window) {
        // Something is held already: the two grabs one after the other, as
        // each alone would be made.
        const int pointer = MLGrabPointer(conn->display, window, True, event_mask, GrabModeAsync, GrabModeAsync,
                                          None, cursor, CurrentTime);
        if (pointer == GrabSuccess)
            *keyboard_result = MLGrabKeyboard(conn, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        return pointer;
    }
    // Both requests go out before either answer is awaited: one round trip.
    xcb_connection_t* xcb = XGetXCBConnection(conn->display);
    const auto target = static_cast<xcb_window_t>(window);
    const xcb_grab_pointer_cookie_t pointer_cookie =
        xcb_grab_pointer(xcb, 1, target, static_cast<uint16_t>(event_mask), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_NONE, static_cast<xcb_cursor_t>(cursor), XCB_CURRENT_TIME);
    const xcb_grab_keyboard_cookie_t keyboard_cookie =
        xcb_grab_keyboard(xcb, 0, target, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_grab_pointer_reply_t* pointer_reply = xcb_grab_pointer_reply(xcb, pointer_cookie, nullptr);
    xcb_grab_keyboard_reply_t* keyboard_reply = xcb_grab_keyboard_reply(xcb, keyboard_cookie, nullptr);
    const int pointer = pointer_reply ? pointer_reply->status : GrabNotViewable;
    const int keyboard = keyboard_reply ? keyboard_reply->status : GrabNotViewable;
    free(pointer_reply);
    free(keyboard_reply);
    if (pointer != GrabSuccess) {
        // Without the pointer nothing is held: the keyboard goes back too.
        if (keyboard == GrabSuccess) XUngrabKeyboard(conn->display, CurrentTime);
        return pointer;
    }
    pointer_grabbed = true;
    *keyboard_result = keyboard;
    if (keyboard == GrabSuccess) conn->keyboard_grab_window = window;
    return pointer;
}

void MLUngrabPointer(Display* display, Time time) {
    pointer_grabbed = false;
    if (display) XUngrabPointer(display, time);
}

int MLPointerGrabbed() { return pointer_grabbed; }

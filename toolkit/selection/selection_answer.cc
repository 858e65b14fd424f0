// The selection hook: clears, conversion requests of other clients, and
// the answers to our own requests.
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "toolkit/display/connection.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/selection/selection.h"
#include "toolkit/selection/selection_private.h"

namespace {

// Bytes of property data one ChangeProperty request can carry.
unsigned long property_room(Display* display) {
    long units = XExtendedMaxRequestSize(display);
    if (units <= 0) units = XMaxRequestSize(display);
    const long header = 32;
    return units * 4 > header ? static_cast<unsigned long>(units * 4 - header) : 0;
}

unsigned long wire_bytes(unsigned long length, int format) {
    return format == 32 ? length * 4 : format == 16 ? length * 2 : length;
}

void handle_clear(MLConnection* conn, const XSelectionClearEvent& clear) {
    MLSelectionOwner* owner = conn->selection_owner;
    if (!owner || !_MLOwnsSelectionAtom(owner, clear.selection) || !owner->object ||
        owner->object->window != clear.window)
        return;
    // A clear sent before we took the selection again is stale.
    if (XGetSelectionOwner(conn->display, clear.selection) == clear.window) return;
    MLObject* holder = owner->object;
    const MLSelectionLoseProc lose = owner->lose;
    _MLDropSelectionAtom(conn, clear.selection);
    if (lose) lose(holder, clear.selection);
}

// The requests aimed at the requestor's window go out as checked requests
// whose answers are discarded: an error because the requestor has gone
// meanwhile is dropped by the X library instead of reaching the program's
// error handler, and no round trip waits for it.
void send_ignoring_errors(xcb_connection_t* xcb, xcb_void_cookie_t cookie) { xcb_discard_reply(xcb, cookie.sequence); }

// Every request is answered, a refusal with property None, so that a
// requestor never waits for its time-out. The answer is written out at once
// and nothing waits for the server.
void answer_request(MLConnection* conn, const XSelectionRequestEvent& request) {
    Display* display = conn->display;
    xcb_connection_t* xcb = XGetXCBConnection(display);
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = static_cast<xcb_timestamp_t>(request.time);
    notify.requestor = static_cast<xcb_window_t>(request.requestor);
    notify.selection = static_cast<xcb_atom_t>(request.selection);
    notify.target = static_cast<xcb_atom_t>(request.target);
    notify.property = XCB_NONE;
    const Atom property = request.property ? request.property : request.target;

    MLSelectionOwner* owner = conn->selection_owner;
    const bool ours = owner && owner->convert && owner->object && owner->object->window == request.owner &&
                      _MLOwnsSelectionAtom(owner, request.selection);
    if (ours) {
        Atom type = None;
        void* value = nullptr;
        unsigned long length = 0;
        int format = 8;
        if (owner->convert(owner->object, request.selection, request.target, &type, &value, &length, &format)) {
            if ((format == 8 || format == 16 || format == 32) && wire_bytes(length, format) <= property_room(display)) {
                // Format 32 values are longs on Xlib's side, 32-bit words on the wire.
                std::vector<uint32_t> words;
                const void* data = value;
                if (format == 32) {
                    const long* items = static_cast<const long*>(value);
                    words.assign(items, items + length);
                    data = words.data();
                }
                send_ignoring_errors(xcb, xcb_change_property_checked(
                                              xcb, XCB_PROP_MODE_REPLACE, notify.requestor,
                                              static_cast<xcb_atom_t>(property), static_cast<xcb_atom_t>(type),
                                              static_cast<uint8_t>(format), static_cast<uint32_t>(length), data));
                notify.property = static_cast<xcb_atom_t>(property);
            }
            MemFree(value);
        }
    }
    send_ignoring_errors(xcb, xcb_send_event_checked(xcb, 0, notify.requestor, XCB_EVENT_MASK_NO_EVENT,
                                                     reinterpret_cast<const char*>(&notify)));
    xcb_flush(xcb);
}

}  // namespace

int ml_selection_event(MLConnection* conn, XEvent* event) {
    if (!conn || !conn->display) return 0;
    switch (event->type) {
    case SelectionClear: handle_clear(conn, event->xselectionclear); return 1;
    case SelectionRequest: answer_request(conn, event->xselectionrequest); return 1;
    case SelectionNotify: return _MLReceiveSelection(conn, event->xselection);
    default: return 0;
    }
}

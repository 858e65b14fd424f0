// What the window manager writes on a client: WM_STATE, the pushpin state,
// and the protocol messages it sends.
#include <X11/Xatom.h>

#include "toolkit/display/connection.h"
#include "wm/props/client_property_list.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/resources/resources.h"
#include "wm/lifecycle/wm.h"

void wm_frame_set_wm_state(WmFrame* frame, int state) {
    if (!frame || !wm_conn) return;
    long words[2] = {state, static_cast<long>(frame->icon ? frame->icon->window : None)};
    Atom atom = wm_atoms[WM_ATOM_WM_STATE];
    XChangeProperty(wm_conn->display, frame->client, atom, atom, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(words), 2);
}

// A WM_STATE of the right type with one or two items; an empty or longer
// property, or one of another type or format, counts as none.
int wm_frame_get_wm_state(WmFrame* frame, long* state, Window* icon_window) {
    if (!frame || !wm_conn) return 0;
    const Atom atom = wm_atoms[WM_ATOM_WM_STATE];
    unsigned long count = 0, after = 0;
    unsigned char* data = wm_read_client_property(wm_conn->display, frame->client, atom, 2, atom, 32, &count, &after);
    const bool usable = data && count >= 1 && after == 0;
    if (usable) {
        const long* words = reinterpret_cast<const long*>(data);
        if (state) *state = words[0];
        if (icon_window && count >= 2) *icon_window = static_cast<Window>(words[1]);
    }
    if (data) XFree(data);
    return usable ? 1 : 0;
}

void wm_frame_write_pin_state(WmFrame* frame) {
    if (!frame || !wm_conn) return;
    long pinned = (frame->frame_flags & WM_FRAME_PINNED) ? 1 : 0;
    XChangeProperty(wm_conn->display, frame->client, wm_atoms[WM_ATOM_OL_PIN_STATE], XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pinned), 1);
}

void wm_frame_send_clientmessage(WmFrame* frame, Atom protocol, Time time) {
    if (!frame || !wm_conn) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = wm_conn->display;
    event.xclient.window = frame->client;
    event.xclient.message_type = wm_atoms[WM_ATOM_WM_PROTOCOLS];
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(protocol);
    event.xclient.data.l[1] = static_cast<long>(time);
    XSendEvent(wm_conn->display, frame->client, False, 0, &event);
}

// A client changed one of its properties: read again what the frame keeps
// of it. Properties that only shape a frame as it is made (Motif hints, OPEN
// LOOK attributes and decorations, WM_CLASS) are not read again.
#include <X11/Xatom.h>

#include "toolkit/display/connection.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/icon/icon.h"
#include "wm/resources/resources.h"
#include "wm/lifecycle/wm.h"

namespace {

void update_icon_name(WmFrame* frame) {
    if (frame->icon) wm_icon_set_name(frame->icon);
}

void refetch_icon_name(WmFrame* frame) {
    if (frame->icon_name) XFree(frame->icon_name);
    frame->icon_name = nullptr;
    frame->icon_name = wm_fetch_text_name(wm_conn->display, frame->client, XA_WM_ICON_NAME);
    wm_frame_set_title(frame);
    update_icon_name(frame);
}

void refetch_name(WmFrame* frame) {
    if (frame->wm_name) XFree(frame->wm_name);
    frame->wm_name = nullptr;
    frame->wm_name = wm_fetch_text_name(wm_conn->display, frame->client, XA_WM_NAME);
    wm_frame_set_title(frame);
    if (!frame->icon_name) update_icon_name(frame);  // the icon shows the window's name
}

}  // namespace

void wm_frame_handle_property_notify(WmFrame* frame, XPropertyEvent* event) {
    if (!frame || !event || !wm_conn) return;
    const Atom atom = event->atom;
    switch (atom) {
    case XA_WM_HINTS: wm_frame_read_wm_hints(frame, nullptr); return;
    case XA_WM_ICON_NAME: refetch_icon_name(frame); return;
    case XA_WM_NAME: refetch_name(frame); return;
    case XA_WM_NORMAL_HINTS: wm_frame_read_normal_hints(frame); return;
    case XA_WM_TRANSIENT_FOR: wm_frame_read_transient_for(frame); return;
    default: break;
    }
    if (atom == None) return;
    if (atom == wm_atoms[WM_ATOM_WM_COLORMAP_WINDOWS]) {
        wm_frame_read_colormap_windows(frame);
    } else if (atom == wm_atoms[WM_ATOM_WM_PROTOCOLS]) {
        wm_frame_read_protocols(frame);
    } else if (atom == wm_conn->motif_wm_messages) {
        wm_frame_read_motif_messages(frame);
    } else if (atom == wm_atoms[WM_ATOM_SUN_DRAGDROP_INTEREST]) {
        if (event->window == frame->client) wm_frame_read_drop_interest(frame, event->state == PropertyDelete);
    } else if (atom == wm_atoms[WM_ATOM_OL_WINMSG_ERROR]) {
        wm_frame_read_footer(frame, 1);
    } else if (atom == wm_atoms[WM_ATOM_OL_WINMSG_STATE]) {
        wm_frame_read_footer(frame, 0);
    }
}

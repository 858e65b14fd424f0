// The close protocol: ask politely, ask again, then kill.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // the connection's resource mask

#include "wm/launcher/lmenu.h"
#include "toolkit/display/connection.h"
#include "toolkit/menus/menu.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/icon/icon.h"
#include "wm/resources/resources.h"
#include "wm/lifecycle/destroy_queue.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {

// The bits of a resource id that name the X client which made it.
XID client_id_mask(Display* display) { return ~(display->resource_mask | 0xe0000000UL); }

}  // namespace

// Any other window operation starts the close count again.
void wm_frame_cancel_close() {
    if (wm_sinfo) wm_sinfo->pending_close = nullptr;
}

WmFrame* wm_frame_close(WmFrame* frame) {
    if (!frame || !wm_sinfo || !(frame->functions & WM_FUNC_CLOSE)) return frame;
    if ((frame->frame_flags & WM_FRAME_INTERNAL) && frame == wm_sinfo->iconbox_frame) {
        wm_iconify(frame);
        return frame;
    }
    // A torn-off menu has no client to ask: the menu goes down, its window
    // goes back to the root where it was (ready for the next tear-off) and
    // the frame goes.
    if (frame->frame_flags & WM_FRAME_INTERNAL)
        if (MLMenu* copy = ll_find_lmenu_by_window(frame->client)) {
            MLUnshowMenu(copy);
            XReparentWindow(wm_conn->display, frame->client, wm_sinfo->root, copy->x, copy->y);
            wm_frame_queue_destroy(frame);
            return nullptr;
        }
    const bool asked_before = wm_sinfo->pending_close == frame;
    wm_sinfo->pending_close = frame;
    if (frame->frame_flags & WM_FRAME_DELETE_WINDOW) {
        wm_frame_send_clientmessage(frame, wm_atoms[WM_ATOM_WM_DELETE_WINDOW], wm_last_time);
        if (asked_before && !frame->leader) frame->frame_flags &= ~WM_FRAME_DELETE_WINDOW;
        return frame;
    }
    if (frame->frame_flags & WM_FRAME_SAVE_YOURSELF) {
        wm_frame_send_clientmessage(frame, wm_atoms[WM_ATOM_WM_SAVE_YOURSELF], wm_last_time);
        if (asked_before) frame->frame_flags &= ~WM_FRAME_SAVE_YOURSELF;
        return frame;
    }
    // The window manager's own shells share its connection: killing one
    // would end the window manager itself.
    if (frame->frame_flags & WM_FRAME_INTERNAL) return frame;
    wm_frame_kill_client(frame);
    return nullptr;
}

void wm_frame_kill_client(WmFrame* frame) {
    if (!frame || !wm_sinfo || !wm_conn || (frame->frame_flags & WM_FRAME_INTERNAL)) return;
    Display* display = wm_conn->display;
    if (wm_resources.killSiblings) {
        const XID mask = client_id_mask(display);
        // Queueing never changes the all-frames list, so it can be walked meanwhile.
        for (WmFrame* other = wm_sinfo->frames_first; other; other = other->next)
            if (!(other->frame_flags & WM_FRAME_INTERNAL) && (other->client & mask) == (frame->client & mask))
                wm_frame_queue_destroy(other);
    }
    wm_frame_queue_destroy(frame);
    if (wm_sinfo->pending_close == frame) wm_sinfo->pending_close = nullptr;
    XKillClient(display, frame->client);
}

// The main loop destroys queued frames before it takes the next event; a
// queued frame can no longer be closed.
void wm_frame_queue_destroy(WmFrame* frame) {
    if (!frame || !wm_sinfo) return;
    wm_queue_frame_destroy(wm_sinfo, frame);
    frame->functions &= ~WM_FUNC_CLOSE;
}

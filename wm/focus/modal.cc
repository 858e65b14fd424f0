// Modal blocking: a frame blocked by a modal dialogue refuses the focus and
// keeps the passive click grab, so a click on it reaches the window manager.
#include "toolkit/display/connection.h"
#include "wm/focus/focus.h"
#include "wm/focus/focus_objects.h"
#include "wm/lifecycle/wm.h"

void wm_window_block(WmFrame* frame, WmFrame* blocker, int recursive) {
    if (!frame || frame == blocker || frame->input_mode == MLMotifSystemModal) return;
    if (!frame->blocked_by) {
        frame->blocked_by = blocker;
        wm_window_unfocus(frame, 1);
    }
    if (recursive)
        for (WmFrame* transient = frame->first_transient; transient; transient = transient->next_transient)
            wm_window_block(transient, blocker, 1);
}

void wm_window_unblock(WmFrame* frame, WmFrame* blocker, int recursive) {
    if (!frame || frame == blocker) return;
    if (frame->blocked_by == blocker) {
        frame->blocked_by = nullptr;
        // Under the click policy an unfocused frame keeps its grab anyway.
        if (!wm_focus_click_policy() && wm_conn)
            XUngrabButton(wm_conn->display, AnyButton, AnyModifier, wm_focus_grab_window(frame));
    }
    if (recursive)
        for (WmFrame* transient = frame->first_transient; transient; transient = transient->next_transient)
            wm_window_unblock(transient, blocker, 1);
}

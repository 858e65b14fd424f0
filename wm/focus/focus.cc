// Giving the keyboard focus to a frame or an icon and taking it away. A
// change is made under the counted server grab, so that the clients' focus
// events and the redrawing of both title bars are not interleaved with other
// clients' requests, and goes out in one flush.
#include "wm/focus/focus.h"

#include "toolkit/display/connection.h"
#include "wm/colormap/colormap.h"
#include "wm/dispatch/dispatch.h"
#include "wm/lifecycle/server_time.h"
#include "wm/focus/focus_batch.h"
#include "wm/focus/focus_objects.h"
#include "wm/props/props.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/stacking/stacking.h"

namespace {

bool in_system_modal_tree(const WmFrame* frame) {
    const WmFrame* modal = wm_sinfo->system_modal_first;
    return frame == modal || wm_frame_is_transient_child(frame, modal);
}

void note_focus_serial(Display* display) { wm_sinfo->focus_serial = NextRequest(display); }

void give_frame_focus(WmFrame* frame, Time time, int set_focus) {
    Display* display = wm_conn->display;
    if (wm_focus_click_policy()) {
        // The press that focused the frame goes on to the client.
        XUngrabButton(display, AnyButton, AnyModifier, wm_focus_grab_window(frame));
        XAllowEvents(display, ReplayPointer, CurrentTime);
        note_focus_serial(display);
        if (set_focus) XSetInputFocus(display, frame->client, RevertToPointerRoot, time);
        wm_window_addq_focus_ring(frame);
    } else {
        note_focus_serial(display);
        if (set_focus) XSetInputFocus(display, frame->client, RevertToPointerRoot, CurrentTime);
    }
    wm_colormap_install(frame);
}

void give_icon_focus(MLObject* icon, int set_focus) {
    Display* display = wm_conn->display;
    wm_icon_highlight(icon, 1);
    wm_icon_popup_title(icon);
    wm_colormap_install(nullptr);
    note_focus_serial(display);
    if (set_focus && icon->window) XSetInputFocus(display, icon->window, RevertToPointerRoot, CurrentTime);
}

// Takes the focus from the object as wm_window_unfocus does; a frame's
// unfocused look is drawn only with `draw`, else its caller draws it.
void take_focus_away(MLObject* object, int reset, bool draw) {
    WmScreen* screen = wm_sinfo;
    Display* display = wm_conn->display;
    WmFocusBatch batch(true);
    if (object == screen->focus_owner) {
        screen->focus_owner = nullptr;
        if (reset) {
            note_focus_serial(display);
            const Window target = wm_focus_click_policy() ? screen->wm_window : PointerRoot;
            XSetInputFocus(display, target, RevertToPointerRoot, wm_last_time);
            wm_colormap_install(nullptr);
        }
    }
    if (WmFrame* frame = wm_focus_as_frame(object)) {
        if (frame->state == WM_STATE_DESTROYING) return;
        wm_frame_drop_menu(frame);
        // A hidden frame takes its look when it is shown again.
        if (draw && wm_frame_shown(frame)) wm_frame_highlight(frame, 0);
        if (wm_focus_click_policy() || frame->blocked_by)
            XGrabButton(display, AnyButton, AnyModifier, wm_focus_grab_window(frame), False, ButtonPressMask,
                        GrabModeSync, GrabModeAsync, None, None);
    } else if (wm_focus_is_icon(object)) {
        if (screen->menu_timer_icon == object) wm_icon_cancel();
        wm_icon_drop_menu(object, 1);
        wm_icon_highlight(object, 0);
    }
}

int focus(MLObject* object, int no_take_focus, Time time, int set_focus, int to_front, bool on_top) {
    WmScreen* screen = wm_sinfo;
    if (!screen || !wm_conn) return 0;
    WmFrame* frame = wm_focus_as_frame(object);
    if (frame && frame->blocked_by) {
        if (!wm_focus_click_policy()) wm_window_unfocus(screen->focus_owner, 1);
        return 0;
    }
    if (object == screen->focus_owner) return 0;
    if (frame && !wm_frame_shown(frame)) return 0;
    if (screen->system_modal_first && (!frame || !in_system_modal_tree(frame))) return 0;

    WmFocusBatch batch(true);
    wm_frame_cancel_close();
    const bool take_focus = frame && (frame->frame_flags & WM_FRAME_TAKE_FOCUS) && !no_take_focus;
    // When the focus moves on, the old owner's frame (if it is still shown)
    // is drawn unfocused at the end, with the new one.
    WmFrame* old_frame = object ? wm_focus_as_frame(screen->focus_owner) : nullptr;
    if (old_frame && (old_frame->state == WM_STATE_DESTROYING || !wm_frame_shown(old_frame))) old_frame = nullptr;
    take_focus_away(screen->focus_owner, object ? 0 : 1, !object);
    screen->focus_owner = nullptr;
    if (!object) return 1;

    screen->focus_owner = object;
    const bool icon = wm_focus_is_icon(object);
    if (frame)
        give_frame_focus(frame, time, set_focus);
    else if (icon)
        give_icon_focus(object, set_focus);
    if (!frame && !icon) {
        if (old_frame) wm_frame_highlight(old_frame, 0);
        return 1;
    }

    if (take_focus) {
        wm_update_timestamp();
        wm_frame_send_clientmessage(frame, wm_atoms[WM_ATOM_WM_TAKE_FOCUS], wm_last_time);
    }
    if (to_front && frame) {
        wm_window_unlink_root_list(frame);
        wm_window_link_root_list(frame);
    }
    const bool raise = frame ? frame->autoraise && !(on_top && wm_window_raise_only_stacks_on_top(frame))
                             : wm_resources.focusAutoRaise;
    if (raise) wm_window_raise(object);
    // Both looks are drawn last in the flush: the focus and the raising,
    // which the user waits on, reach the server first.
    if (old_frame) wm_frame_highlight(old_frame, 0);
    if (frame) wm_frame_highlight(frame, 1);
    return 1;
}

}  // namespace

int wm_window_focus(MLObject* object, int no_take_focus, Time time, int set_focus, int to_front) {
    return focus(object, no_take_focus, time, set_focus, to_front, false);
}

int wm_window_focus_on_top(WmFrame* frame, int no_take_focus, Time time, int set_focus, int to_front) {
    return focus(frame, no_take_focus, time, set_focus, to_front, true);
}

void wm_window_unfocus(MLObject* object, int reset) {
    if (!wm_sinfo || !wm_conn) return;
    take_focus_away(object, reset, true);
}

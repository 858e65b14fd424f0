// Iconify and deiconify: the frame and its client unmapped and WM_STATE
// Iconic while the icon shows, transients and (with groupIconify) the
// window group hidden with their leader, and exactly those brought back.
#include <X11/Xutil.h>

#include "toolkit/display/connection.h"
#include "toolkit/widgets/button.h"
#include "wm/dynamics/dynamics.h"
#include "wm/focus/focus.h"
#include "wm/focus/focus_batch.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/icon/icon.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

namespace {

void set_sensitive(MLObject* object, bool on) {
    if (!object) return;
    auto* button = static_cast<MLButton*>(object);
    if (on)
        button->button_flags |= MLButtonSensitive;
    else
        button->button_flags &= static_cast<uint16_t>(~MLButtonSensitive);
}

bool in_group_of(const WmFrame* member, const WmFrame* leader) {
    return member != leader && member->wm_hints && (member->wm_hints->flags & WindowGroupHint) &&
           member->wm_hints->window_group == leader->client;
}

// The frame and its client leave the screen. The frame's border and its
// title lose what they showed: they are drawn again on the Expose of their
// next mapping, not before. The unmapped frame goes to the bottom of the
// stack, which nobody sees (it is mapped raised when it comes back): the
// window that takes the focus next is then raised past no hidden frame.
// Raising a window past another, even an unmapped one, makes the server
// recompute the clipping of everything inside the raised window, which for
// the icon box is every icon in it.
void unmap_frame(WmFrame* frame) {
    Display* display = wm_conn->display;
    wm_frame_setup_unmap(frame);
    XUnmapWindow(display, frame->window);
    XLowerWindow(display, frame->window);
    XUnmapWindow(display, frame->client);
    frame->flags &= ~MLObjectExposed;
    if (frame->title_button) frame->title_button->flags &= ~MLObjectExposed;
}

void hide_with(WmFrame* frame) {
    wm_icon_hide_frame(frame);
    wm_window_remq_focus_ring(frame);
    wm_icon_hide_transients(frame);
}

// A hidden frame keeps the look it had when it was hidden; it is given the
// look it is to show (the focused one when it is to take the focus as it
// comes back) while it is still hidden, so that its mapping paints every
// button once, in that look.
void take_look_before_mapping(WmFrame* frame, bool focused) { wm_frame_highlight(frame, focused ? 1 : 0); }

void show_transient(WmFrame* frame) {
    Display* display = wm_conn->display;
    take_look_before_mapping(frame, wm_sinfo->focus_owner == frame);
    frame->state = frame->state_before_iconify ? frame->state_before_iconify : int16_t{WM_STATE_NORMAL};
    XMapWindow(display, frame->client);
    wm_frame_setup_map(frame);
    XMapRaised(display, frame->window);
    set_sensitive(frame->minimize_button, true);
    wm_frame_set_wm_state(frame, NormalState);
    frame->frame_flags &= ~(WM_FRAME_HIDDEN_WITH_LEADER | WM_FRAME_IGNORE_UNMAP);
    wm_icon_show_transients(frame);
}

// Root icons, and box icons of "hideIcon" frames, are shown only while
// their frame is iconic; a permanent box icon stays in the box.
bool shown_while_iconic(const MLObject* icon) {
    const WmFrame* frame = wm_icon_frame(icon);
    return !wm_icon_is_box_icon(icon) || (frame && (frame->frame_flags & WM_FRAME_HIDE_ICON));
}

// Deiconify. `was_hidden`: the frame is unmapped (not one whose iconify
// found no place for its icon, nor one maximized from its box icon while it
// was shown): it takes its look before it is mapped.
void bring_back(WmFrame* frame, bool was_hidden) {
    Display* display = wm_conn->display;
    // One write under one server grab, as for iconify.
    WmFocusBatch batch(true);
    MLObject* icon = frame->icon;
    wm_frame_cancel_close();
    if (icon) {
        wm_resize_move_abort(icon);
        wm_icon_drop_menu(icon, !wm_icon_is_box_icon(icon));
        if (shown_while_iconic(icon)) wm_icon_remove_from_grid(icon, 1);
    }
    // The click policy focuses the frame as it comes back.
    const bool focus_now = wm_resources.keyboardFocusPolicy == WM_FOCUS_CLICK;
    if (was_hidden) take_look_before_mapping(frame, focus_now || wm_sinfo->focus_owner == frame);
    frame->state = frame->state_before_iconify ? frame->state_before_iconify : int16_t{WM_STATE_NORMAL};
    frame->frame_flags &= ~(WM_FRAME_IGNORE_UNMAP | WM_FRAME_HIDDEN_WITH_LEADER);
    XMapWindow(display, frame->client);
    wm_frame_setup_map(frame);
    const int outline_hidden = wm_dynamics_temporary_control(0);
    XMapRaised(display, frame->window);
    if (icon && icon->window && shown_while_iconic(icon)) {
        XUnmapWindow(display, icon->window);
        if (frame->wm_hints && (frame->wm_hints->flags & IconWindowHint) && frame->wm_hints->icon_window)
            XUnmapWindow(display, frame->wm_hints->icon_window);
        static_cast<WmIconObject*>(icon)->icon_flags &= ~WM_ICON_MAPPED;
    }
    set_sensitive(frame->minimize_button, true);
    wm_frame_set_wm_state(frame, NormalState);
    if (focus_now) {
        // Mapped raised just now: the focus need not raise it again.
        wm_window_focus_on_top(frame, 0, CurrentTime, 1, 1);
        // Refused (a modal dialogue blocks it): the unfocused look after all.
        if (was_hidden && wm_sinfo->focus_owner != frame) wm_frame_highlight(frame, 0);
    }
    if (!wm_resources.transientLenience) wm_icon_show_transients(frame);
    wm_window_refocus_pointer(CurrentTime);
    // A box icon that stays takes the normal look; one unmapped draws nothing.
    if (icon && wm_icon_is_box_icon(icon) && !shown_while_iconic(icon)) wm_icon_draw_state(icon);
    if (outline_hidden) wm_dynamics_temporary_control(1);
}

}  // namespace

int wm_iconify(WmFrame* frame) {
    if (!frame || !wm_conn || !wm_sinfo) return 0;
    WmScreen* screen = wm_sinfo;
    Display* display = wm_conn->display;
    wm_frame_cancel_close();
    wm_resize_move_abort(frame);
    if (!wm_frame_shown(frame)) return 1;
    if (!(frame->functions & WM_FUNC_MINIMIZE)) return 0;

    // The whole change, the focus leaving the frame with it, goes out in
    // one write under one server grab: the server takes the frame away and
    // shows the icon in one pass, and no other client sees half of it.
    WmFocusBatch batch(true);
    const int hidden = wm_dynamics_temporary_control(0);
    set_sensitive(frame->minimize_button, false);
    int placed;
    if (!frame->icon || !frame->icon->window)
        placed = wm_icon_create(frame);
    else
        placed = wm_icon_place_or_grow(frame->icon);
    MLObject* icon = frame->icon;
    if (icon) wm_icon_drop_menu(icon, !wm_icon_is_box_icon(icon));
    if (!placed || !icon || !icon->window) {
        // Nowhere to put the icon: the window stays as it was.
        if (frame->state_before_iconify == 0) frame->state_before_iconify = WM_STATE_NORMAL;
        const int16_t before = frame->state;
        frame->state = WM_STATE_ICONIC;
        frame->state_before_iconify = before;
        bring_back(frame, false);
        if (hidden) wm_dynamics_temporary_control(1);
        return 0;
    }
    if (frame == screen->iconbox_frame && screen->icon_popup_icon && wm_icon_is_box_icon(screen->icon_popup_icon))
        wm_icon_drop_menu(screen->icon_popup_icon, 1);
    if (frame->state_before_iconify == 0) {
        // Never shown yet (a client that starts iconic): nothing to unmap.
        frame->state_before_iconify = WM_STATE_NORMAL;
    } else {
        unmap_frame(frame);
        frame->state_before_iconify = frame->state;
        frame->state = WM_STATE_ICONIC;  // the unfocused look is kept for the next showing, not drawn
        wm_window_unfocus(frame, 1);
        frame->frame_flags |= WM_FRAME_IGNORE_UNMAP;
    }
    frame->state = WM_STATE_ICONIC;
    if (wm_resources.lowerOnIconify && wm_icon_is_root_icon(icon)) XLowerWindow(display, icon->window);
    const bool shown_before = static_cast<WmIconObject*>(icon)->icon_flags & WM_ICON_MAPPED;
    wm_icon_map(icon);
    wm_frame_set_wm_state(frame, IconicState);
    wm_window_remq_focus_ring(frame);
    if (!wm_resources.transientLenience) wm_icon_hide_transients(frame);
    wm_window_refocus_head(CurrentTime);
    // A box icon that was showing takes the iconic look; an icon just
    // mapped is drawn whole on its Expose.
    if (wm_icon_is_box_icon(icon) && shown_before) wm_icon_draw_state(icon);
    if (hidden) wm_dynamics_temporary_control(1);
    return 1;
}

void wm_deiconify(WmFrame* frame) {
    if (!frame || frame->state != WM_STATE_ICONIC || !wm_conn || !wm_sinfo) return;
    bring_back(frame, true);
}

void wm_deiconify_maximized(WmFrame* frame) {
    if (!frame || !wm_conn || !wm_sinfo) return;
    const bool hidden = !wm_frame_shown(frame);
    wm_window_maximize(frame);
    frame->state = WM_STATE_ICONIC;
    frame->state_before_iconify = WM_STATE_MAXIMIZED;
    bring_back(frame, hidden);
}

void wm_icon_hide_frame(WmFrame* frame) {
    if (!frame || !wm_conn) return;
    if (frame->state_before_iconify != 0) {
        frame->state_before_iconify = frame->state;
        unmap_frame(frame);
        frame->frame_flags |= WM_FRAME_IGNORE_UNMAP;
    } else {
        frame->state_before_iconify = WM_STATE_NORMAL;  // never shown: nothing to unmap
    }
    set_sensitive(frame->minimize_button, false);
    frame->frame_flags |= WM_FRAME_HIDDEN_WITH_LEADER;
    frame->state = WM_STATE_ICONIC;
    wm_frame_set_wm_state(frame, IconicState);
}

void wm_icon_hide_transients(WmFrame* frame) {
    if (!frame || !wm_sinfo) return;
    for (WmFrame* transient = frame->first_transient; transient; transient = transient->next_transient)
        if (wm_frame_shown(transient)) hide_with(transient);
    if (!(frame->frame_flags & WM_FRAME_GROUP_ICONIFY)) return;
    for (WmFrame* member = wm_sinfo->frames_first; member; member = member->next)
        if (in_group_of(member, frame) && wm_frame_shown(member)) hide_with(member);
}

void wm_icon_show_transients(WmFrame* frame) {
    if (!frame || !wm_sinfo) return;
    const int hidden = wm_dynamics_temporary_control(0);
    for (WmFrame* transient = frame->first_transient; transient; transient = transient->next_transient)
        if (transient->frame_flags & WM_FRAME_HIDDEN_WITH_LEADER) show_transient(transient);
    if (frame->frame_flags & WM_FRAME_GROUP_ICONIFY)
        for (WmFrame* member = wm_sinfo->frames_first; member; member = member->next)
            if (in_group_of(member, frame) && (member->frame_flags & WM_FRAME_HIDDEN_WITH_LEADER))
                show_transient(member);
    if (hidden) wm_dynamics_temporary_control(1);
}

// What a hot key does to the frame or icon it was typed for.
#include <X11/keysym.h>

#include "toolkit/display/connection.h"
#include "toolkit/display/keyboard.h"
#include "toolkit/events/events.h"
#include "toolkit/menus/menu.h"
#include "wm/colormap/colormap.h"
#include "wm/focus/focus.h"
#include "wm/focus/focus_objects.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/dynamics/dynamics.h"
#include "wm/hotkeys/hotkeys.h"
#include "wm/icon/icon.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/stacking/stacking.h"

namespace {

// Bounds the walk up the parent links; object trees are shallow.
constexpr int kMaxDepth = 64;

// Walks up the parent links to the first frame or icon. It gives up at a null parent or after
// kMaxDepth steps.
MLObject* frame_or_icon_of(MLObject* object) {
    for (int depth = 0; object && depth < kMaxDepth; ++depth, object = object->parent)
        if (wm_focus_as_frame(object) || wm_focus_is_icon(object)) return object;
    return nullptr;
}

WmFrame* frame_of_icon(MLObject* icon) { return wm_icon_frame(icon); }

// True when every bit of mask is set in state; an empty mask always holds.
bool holds(unsigned int state, unsigned int mask) { return (state & mask) == mask; }

unsigned int modifier() { return static_cast<unsigned int>(wm_resources.modifier); }

// An icon's frame comes back when iconic; otherwise it is iconified.
void toggle_iconic(WmFrame* frame) {
    if (!frame) return;
    if (frame->state == WM_STATE_ICONIC)
        wm_deiconify(frame);
    else
        wm_iconify(frame);
}

bool function_key(KeySym keysym) {
    // These keys cancel a posted menu first. F11 is in range but has no case below, so it cancels
    // the menu and then returns 0.
    return (keysym >= XK_F2 && keysym <= XK_F12) || keysym == XK_F15 || keysym == XK_F17;
}

void bell() { XBell(wm_conn->display, 0); }

// An icon lies on the root unless its frame keeps it in the icon box.
bool icon_on_root(MLObject* icon) {
    WmFrame* frame = frame_of_icon(icon);
    // With no icon box, every icon counts as lying on the root.
    return !wm_sinfo->iconbox_frame || (frame && (frame->frame_flags & WM_FRAME_ROOT_ICON));
}

// Stacks the frame or root icon under the pointer to the other end.
void toggle_stacking_under_pointer() {
    MLObject* target = wm_find_focusable();
    const bool icon = wm_focus_is_icon(target);
    // Rings the bell when nothing is under the pointer, it has no window, or it is neither a frame
    // nor an icon on the root.
    if (!target || !target->window || !(wm_focus_as_frame(target) || (icon && icon_on_root(target)))) {
        bell();
        return;
    }
    const bool popup_shown = icon && wm_sinfo->icon_popup_icon == target;
    // The icon's popup title is dropped before restacking and shown again only after XSync has let
    // the server apply the change.
    if (popup_shown) wm_icon_drop_menu(target, 1);
    XWindowChanges changes{};
    changes.stack_mode = Opposite;
    // Opposite raises the window if a sibling covers it, or lowers it if it covers a sibling.
    XConfigureWindow(wm_conn->display, target->window, CWStackMode, &changes);
    XSync(wm_conn->display, False);
    if (popup_shown) wm_icon_popup_title(target);
}

// Iconifies or brings back the frame or icon under the pointer.
void toggle_iconic_under_pointer() {
    MLObject* target = wm_find_focusable();
    if (wm_focus_is_icon(target)) {
        toggle_iconic(frame_of_icon(target));
        XSync(wm_conn->display, False);
    } else if (WmFrame* frame = wm_focus_as_frame(target)) {
        wm_iconify(frame);
    } else {
        bell();
    }
}

// Maximizes; an icon's frame comes back maximized.
void maximize(WmFrame* frame, bool on_icon) {
    if (on_icon)
        wm_deiconify_maximized(frame);
    else
        wm_window_maximize(frame);
}

void restore(WmFrame* frame, bool on_icon) {
    // On an icon whose frame is not iconic, the frame is restored instead.
    if (on_icon && frame->state == WM_STATE_ICONIC)
        wm_deiconify(frame);
    else
        wm_window_restore(frame);
}

void next_colormap(WmFrame* frame) {
    wm_frame_next_colormap_window(frame);
    wm_recolor_colormap(frame);
}

}  // namespace

// Returns 1 when the key is consumed, including F7, F8, F12 and Tab when their conditions refuse
// the action. Returns 0 when there is no frame or icon, the key is unknown, or F15 and F17 are
// turned off.
int wm_window_execute_keysym(MLObject* object, XEvent* event, KeySym keysym) {
    if (!wm_sinfo || !wm_conn) return 0;
    MLObject* target = frame_or_icon_of(object);
    if (!target) return 0;
    const bool on_icon = wm_focus_is_icon(target);
    // The frame carries the state that most actions change, while raise and lower act on the icon
    // itself when the key came from an icon.
    WmFrame* frame = on_icon ? frame_of_icon(target) : static_cast<WmFrame*>(target);
    if (!frame) return 0;
    const unsigned int state = event->xkey.state;

    if (function_key(keysym) && wm_frame_menu_posted(frame)) MLCancelMenu(frame->menu, event);

    switch (keysym) {
    case XK_F2: wm_window_raise(target); return 1;
    case XK_F3: wm_window_lower(target); return 1;
    case XK_F4: wm_frame_close(frame); return 1;
    case XK_F5: restore(frame, on_icon); return 1;
    case XK_F6:
    case XK_F10: maximize(frame, on_icon); return 1;
    case XK_F7:
        // F7 needs the modifier held and some focus owner. With Shift added, it packs every icon
        // onto the grid instead of moving one.
        if (!holds(state, modifier()) || !wm_sinfo->focus_owner) return 1;
        if (state & ShiftMask)
            wm_icon_pack_grid(wm_sinfo);
        else if (on_icon)
            wm_move_manual_begin(target, wm_icon_gridify);
        else
            wm_move_manual_begin(frame, wm_frame_gridify);
        return 1;
    case XK_F8:
        if (!on_icon) wm_resize_manual_begin(frame);
        return 1;
    case XK_F9:
        if (on_icon)
            toggle_iconic(frame);
        else
            wm_iconify(frame);
        return 1;
    case XK_F12:
        if (!on_icon) next_colormap(frame);
        return 1;
    case XK_F15:
        if (!wm_resources.openWinFkeys) return 0;
        toggle_stacking_under_pointer();
        return 1;
    case XK_F17:
        if (!wm_resources.openWinFkeys) return 0;
        toggle_iconic_under_pointer();
        return 1;
    case XK_KP_Subtract:
    // exact is false, so extra modifiers such as Lock still match.
    case XK_KP_Enter: wm_quit_or_restart_key(keysym, state, false); return 1;
    case XK_Tab:
    case XK_ISO_Left_Tab:  // Tab with Shift on keymaps that give it a keysym of its own
        // Modifier+Tab moves the focus forward; with Shift it moves backward.
        if (holds(state, modifier())) wm_window_shift_focus(!(state & ShiftMask));
        return 1;
    default: return 0;
    }
}

// Modifier+Shift+Control+KP_Subtract quits and Modifier+Control+KP_Enter restarts, both only when
// hotKeys is on. exact requires the state to equal the mask, while otherwise extra bits are
// allowed.
bool wm_quit_or_restart_key(KeySym keysym, unsigned int state, bool exact) {
    if (!wm_resources.hotKeys) return false;
    auto matches = [&](unsigned int mask) { return exact ? state == mask : holds(state, mask); };
    if (keysym == XK_KP_Subtract && matches(modifier() | ShiftMask | ControlMask)) {
        wm_done();
        return true;
    }
    if (keysym == XK_KP_Enter && matches(modifier() | ControlMask)) {
        wm_restart();
        return true;
    }
    return false;
}

void wm_window_handle_key(MLObject* object, XEvent* event) {
    // A running move or resize gets the key first; only keys it does not consume reach the hot-key
    // actions.
    if (!wm_conn || wm_dynamics_handle_key(event)) return;
    wm_window_execute_keysym(object, event, MLEventToKeysym(wm_conn, &event->xkey));
}

// Events of an icon window: drags by Button1, the menu by Button3, the
// double click that restores (or minimizes), Button2 release, exposure, and
// the menu timer that a single click on the focused icon starts.
#include <algorithm>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "wm/dynamics/dynamics.h"
#include "wm/stacking/stacking.h"
#include "wm/focus/focus.h"
#include "wm/frame/frame.h"
#include "wm/hotkeys/hotkeys.h"
#include "wm/icon/icon.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

namespace {

// True when the keyboard focus follows clicks; the focus then moves on Button1 and Button3
// presses, and never on pointer entry.
bool click_policy() { return wm_resources.keyboardFocusPolicy == WM_FOCUS_CLICK; }

// Runs when the menu delay after a single click ends without a second press. The icon's timer and
// the screen's record of it are cleared first, so a later press is not taken as a double click.
// The menu is posted only if no drag is under way and the icon still has the focus. Returns 1.
int menu_timeout(MLConnection*, MLTimerRec* timer) {
    auto* icon = static_cast<WmIconObject*>(timer->client_data);
    WmScreen* screen = wm_sinfo;
    icon->menu_timer = nullptr;
    if (screen && screen->menu_timer_icon == icon) screen->menu_timer_icon = nullptr;
    if (screen && !wm_dynamics_active && screen->focus_owner == icon) wm_icon_show_menu(icon, nullptr);
    return 1;
}

void button_press(WmIconObject* icon, WmFrame* frame, XEvent* event) {
    WmScreen* screen = wm_sinfo;
    // The root icon of a frame that is not iconic ignores presses.
    if (wm_icon_is_root_icon(icon) && frame->state != WM_STATE_ICONIC) return;
    wm_conn->last_press_time = event->xbutton.time;
    // Cleared here so that only the release of a double click's second press is swallowed.
    icon->icon_flags &= ~WM_ICON_PRESSED;
    // A pending timer on this icon means the release of a first click started it less than the
    // menu delay ago. This press is the second click: the state is toggled, and PRESSED makes the
    // release that follows do nothing.
    if (icon->menu_timer && screen->menu_timer_icon == icon) {
        // The second click of a double click.
        wm_icon_cancel_menu_timer(1);
        if (frame->state == WM_STATE_ICONIC)
            wm_deiconify(frame);
        else
            wm_iconify(frame);
        icon->icon_flags |= WM_ICON_PRESSED;
        return;
    }
    // Nothing starts during a drag or with Button2, whose action waits for the release; nor while
    // the frame's menu is posted.
    if (wm_dynamics_active || wm_dynamics.object || event->xbutton.button == Button2) return;
    if (wm_frame_menu_posted(frame)) return;
    if (event->xbutton.button == Button1) {
        if (click_policy()) wm_window_focus(icon, 0, wm_last_time, 1, 1);
        // The drag snaps its position through wm_icon_gridify.
        wm_move_begin(icon, event, wm_icon_gridify);
    } else if (event->xbutton.button == Button3) {
        if (click_policy()) wm_window_focus(icon, 0, wm_last_time, 1, 1);
        wm_icon_show_menu(icon, event);
    }
}

void button_release(WmIconObject* icon, WmFrame* frame, XEvent* event) {
    WmScreen* screen = wm_sinfo;
    // The release of a double click's second press ends here.
    if (icon->icon_flags & WM_ICON_PRESSED) {
        icon->icon_flags &= ~WM_ICON_PRESSED;
        return;
    }
    const XButtonEvent& release = event->xbutton;
    // The release position is in the icon window's own coordinates.
    const bool in_icon = release.x >= 0 && release.y >= 0 && release.x < icon->width && release.y < icon->height;
    const unsigned modifier = static_cast<unsigned>(wm_resources.modifier);
    // Button2 acts only when released over the icon with the "modifier" resource's bits up. A
    // release with the modifier held is left alone here.
    if (release.button == Button2 && in_icon && !(modifier && (release.state & modifier)) && !wm_dynamics_active) {
        wm_icon_cancel_menu_timer(1);
        if (frame->state == WM_STATE_ICONIC) {
            wm_deiconify(frame);
        } else if (!(frame->frame_flags & (WM_FRAME_ROOT_ICON | WM_FRAME_HIDE_ICON))) {
            wm_window_focus(icon, 0, wm_last_time, 1, 1);
            wm_iconify(frame);
        }
    }
    // A drag of this icon always ends with its button, whoever has the focus.
    if (release.button == Button1 &&
        (screen->focus_owner == icon || wm_icon_is_box_icon(icon) || wm_dynamics.object == icon)) {
        // Read before the move ends. A release with no drag counts as a single click, and starts
        // the timer whose expiry posts the menu.
        const bool dragged = wm_dynamics_active;
        wm_move_manual_end(icon, event);
        if (!dragged) wm_icon_start_menu_timer(icon);
    }
}

}  // namespace

int wm_icon_event(MLObject* object, XEvent* event) {
    WmIconObject* icon = wm_icon_of(object);
    WmFrame* frame = wm_icon_frame(object);
    if (!icon || !frame || !wm_conn || !wm_sinfo) return 1;
    switch (event->type) {
    case KeyPress: wm_window_handle_key(icon, event); break;
    case Expose:
        // Only the last Expose of a series redraws. The exposure from the popup's own map (its
        // request serial was recorded when it was mapped) is skipped, because wm_icon_popup_title
        // drew the popup right after mapping it.
        if (event->xexpose.count == 0 &&
            !(event->xexpose.window == wm_sinfo->icon_popup && event->xexpose.serial == wm_sinfo->icon_popup_serial))
            wm_icon_draw(icon);
        break;
    case EnterNotify:
        // Without click-to-focus, entering through a normal crossing or an ungrab focuses the
        // icon, unless a drag is running or the pointer has already left again.
        if ((event->xcrossing.mode == NotifyNormal || event->xcrossing.mode == NotifyUngrab) && !click_policy() &&
            !wm_dynamics_active && !wm_window_pointer_left_again(icon->window))
            wm_window_focus(icon, 0, wm_last_time, 1, 0);
        break;
    case ButtonPress: button_press(icon, frame, event); break;
    case MotionNotify:
        // Motion drives a drag only for an iconic frame's icon or a box icon.
        if (frame->state == WM_STATE_ICONIC || wm_icon_is_box_icon(icon)) wm_move_adjust(icon, event);
        break;
    case ButtonRelease: button_release(icon, frame, event); break;
    case CirculateRequest:
        if (event->xcirculaterequest.place == PlaceOnTop)
            wm_window_raise(icon);
        else
            wm_window_lower(icon);
        break;
    default: break;
    }
    return 1;
}

void wm_icon_start_menu_timer(MLObject* object) {
    WmIconObject* icon = wm_icon_of(object);
    WmFrame* frame = wm_icon_frame(object);
    WmScreen* screen = wm_sinfo;
    if (!icon || !frame || !screen) return;
    if (wm_frame_menu_posted(frame)) return;
    // No timer starts while the frame's menu is posted, or for the root icon of a frame that is
    // not iconic. Any other icon's pending timer is cancelled, so the screen holds at most one.
    if (wm_icon_is_root_icon(icon) && frame->state != WM_STATE_ICONIC) return;
    wm_icon_cancel_menu_timer(1);
    wm_icon_root_position(icon);
    // A delay of 0 posts the menu once the events already in are handled. A
    // negative one would read as a timer weeks away, leaving every later
    // press on the icon to count as a double click: it posts at once too.
    const int delay = std::max(wm_conn->common.menuDelay, 0);
    icon->menu_timer = MLAddTimer(wm_conn, icon, static_cast<unsigned long>(delay), menu_timeout);
    // The screen records the icon only when the timer was made. button_press checks both records.
    if (icon->menu_timer) screen->menu_timer_icon = icon;
}

void wm_icon_cancel() { wm_icon_cancel_menu_timer(1); }

// With `remove` 0 the timer is only forgotten, not taken from the connection.
void wm_icon_cancel_menu_timer(int remove) {
    WmScreen* screen = wm_sinfo;
    if (!screen || !screen->menu_timer_icon) return;
    WmIconObject* icon = wm_icon_of(screen->menu_timer_icon);
    if (icon && icon->menu_timer) {
        if (remove && wm_conn) MLRemoveTimer(wm_conn, icon->menu_timer);
        icon->menu_timer = nullptr;
    }
    screen->menu_timer_icon = nullptr;
}

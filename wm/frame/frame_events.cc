// Every event of a frame window, its inner window and its client window
// arrives here: the client's own requests, focus and crossing, and the
// frame's end when the client goes away.
#include <X11/Xatom.h>
#include <cstdlib>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "wm/lifecycle/server_time.h"
#include "wm/dispatch/dispatch.h"
#include "wm/dynamics/dynamics.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/icon/icon.h"
#include "wm/iconbox/iconbox.h"
#include "wm/hotkeys/hotkeys.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"
#include "wm/focus/focus.h"
#include "wm/focus/focus_objects.h"
#include "wm/stacking/stacking.h"

namespace {

void drop_saved_enter(WmFrame* frame) {
    if (frame->autoraise_timer) {
        MLRemoveTimer(frame->connection, frame->autoraise_timer);
        frame->autoraise_timer = nullptr;
    }
    std::free(frame->saved_enter);
    frame->saved_enter = nullptr;
}

int autoraise_timeout(MLConnection* conn, MLTimerRec* timer) {
    auto* frame = static_cast<WmFrame*>(timer->client_data);
    wm_update_timestamp();
    frame->autoraise_timer = nullptr;
    if (frame->saved_enter) {
        frame->saved_enter->xcrossing.time = wm_last_time;
        XSendEvent(conn->display, frame->window, False, EnterWindowMask, frame->saved_enter);
    }
    return 1;
}

void enter_notify(WmFrame* frame, XEvent* event) {
    WmScreen* screen = wm_sinfo;
    const XCrossingEvent& crossing = event->xcrossing;
    if (crossing.serial < screen->enter_serial) return;
    if (crossing.mode != NotifyNormal && crossing.mode != NotifyUngrab) return;
    if (wm_resources.keyboardFocusPolicy == WM_FOCUS_CLICK || wm_dynamics_active) return;
    Display* display = frame->connection->display;
    if (frame == screen->iconbox_frame && XPending(display)) {
        XEvent next;
        XPeekEvent(display, &next);
        if (next.type == EnterNotify && next.xcrossing.window != crossing.window &&
            next.xcrossing.mode == crossing.mode && next.xcrossing.serial == crossing.serial &&
            next.xcrossing.time == crossing.time)
            return;
    }
    if (wm_window_pointer_left_again(frame->window)) return;
    screen->enter_serial = crossing.serial;
    if (wm_resources.focusAutoRaise && wm_resources.autoRaiseDelay && !frame->saved_enter) {
        auto* copy = static_cast<XEvent*>(std::malloc(sizeof(XEvent)));
        if (copy) {
            *copy = *event;
            frame->saved_enter = copy;
            if (frame->autoraise_timer) MLRemoveTimer(frame->connection, frame->autoraise_timer);
            frame->autoraise_timer = MLAddTimer(
                frame->connection, frame, static_cast<unsigned long>(wm_resources.autoRaiseDelay), autoraise_timeout);
            return;
        }
    }
    drop_saved_enter(frame);
    wm_window_focus(frame, 0, wm_last_time, 1, 0);
}

// Takes pending focus events of the other kind for the same window; true
// when one of mode NotifyNormal was among them.
bool take_opposite_focus_events(Display* display, Window window, int type) {
    XSync(display, False);
    bool normal = false;
    XEvent pending;
    while (XCheckTypedWindowEvent(display, window, type, &pending))
        if (pending.xfocus.mode == NotifyNormal) normal = true;
    return normal;
}

void focus_in(WmFrame* frame, XEvent* event) {
    const XFocusChangeEvent& change = event->xfocus;
    WmScreen* screen = wm_sinfo;
    if (change.serial < screen->enter_serial || change.serial <= screen->focus_serial) return;
    if (change.mode != NotifyNormal) return;
    if (take_opposite_focus_events(frame->connection->display, change.window, FocusOut)) return;
    wm_window_focus(frame, 1, CurrentTime, 0, 1);
}

void focus_out(WmFrame* frame, XEvent* event) {
    const XFocusChangeEvent& change = event->xfocus;
    WmScreen* screen = wm_sinfo;
    if (change.serial < screen->enter_serial || change.mode != NotifyNormal) return;
    if (change.detail == NotifyPointer || change.detail == NotifyInferior) return;
    if (screen->focus_owner != frame) return;
    if (take_opposite_focus_events(frame->connection->display, change.window, FocusIn)) return;
    wm_window_unfocus(frame, 0);
}

// Under the click policy, the box icon a press on the unfocused icon box's
// frame lands on; null when it lands on the box itself.
MLObject* box_icon_pressed(WmFrame* frame, const XButtonEvent& press, Window target) {
    if (press.window != target || frame != wm_sinfo->iconbox_frame ||
        wm_resources.keyboardFocusPolicy != WM_FOCUS_CLICK)
        return nullptr;
    MLObject* found = wm_iconbox_object_at_location(press.window, press.x, press.y);
    return found != frame ? found : nullptr;
}

// The press goes on to the icon as its own. The frame's grab lets the
// pointer go, so the release comes to the icon too. (Replayed instead, the
// second press of a double click never reached the icon.)
void pass_press_to_icon(MLObject* icon, XEvent* event) {
    Display* display = icon->connection->display;
    const Time time = event->xbutton.time;
    XAllowEvents(display, AsyncPointer, time);
    XUngrabPointer(display, time);
    XEvent own = *event;
    Window child = None;
    if (!XTranslateCoordinates(display, event->xbutton.window, icon->window, event->xbutton.x, event->xbutton.y,
                               &own.xbutton.x, &own.xbutton.y, &child))
        return;
    own.xbutton.window = icon->window;
    own.xbutton.subwindow = child;
    wm_icon_event(icon, &own);
}

void button_press(WmFrame* frame, XEvent* event) {
    if (wm_dynamics_active) return;
    const XButtonEvent& press = event->xbutton;
    Display* display = frame->connection->display;
    const Window target = wm_focus_grab_window(frame);
    if (press.window == target && frame->blocked_by) {
        XBell(display, 0);
        XAllowEvents(display, AsyncPointer, wm_last_time);
    } else if (MLObject* icon = box_icon_pressed(frame, press, target)) {
        pass_press_to_icon(icon, event);
    } else {
        if (press.window == target ||
            (wm_sinfo->focus_owner != frame && wm_resources.keyboardFocusPolicy == WM_FOCUS_CLICK))
            wm_window_focus(frame, 0, wm_last_time, 1, 1);
    }
    const unsigned int modifier = static_cast<unsigned int>(wm_resources.modifier);
    if (modifier && (press.state & modifier) == modifier) {
        wm_window_handle_button(frame, event);
        return;
    }
    if (press.window != frame->window) return;
    if (wm_resources.underFlashGuard) {
        const int left = frame->border_width, top = frame->border_width + wm_frame_title_offset(frame);
        if (press.x >= left && press.x < left + frame->client_width && press.y >= top &&
            press.y < top + frame->client_height)
            return;
    }
    wm_window_handle_button(frame, event);
}

// A map or configure request naming the frame's client whose window does
// not sit inside the frame: the client is gone and the server has handed
// its id to a new window (a departed client's ids go to the next one). A
// request the client sent before it was reparented also names the root as
// parent, so the window's present parent decides.
bool client_gone(WmFrame* frame, Window parent) {
    const Window holder = wm_focus_grab_window(frame);
    if (parent == holder) return false;
    Window root = None, current = None, *children = nullptr;
    unsigned int count = 0;
    const Status ok = XQueryTree(frame->connection->display, frame->client, &root, &current, &children, &count);
    if (children) XFree(children);
    return !ok || current != holder;
}

// The frame holds nothing any more: it goes, and the request comes back to
// be served as a new window's.
void drop_stale_frame(WmFrame* frame, XEvent* event) {
    Display* display = frame->connection->display;
    wm_frame_destroy(frame);
    XPutBackEvent(display, event);
}

void unmap_notify(WmFrame* frame) {
    if (frame->frame_flags & WM_FRAME_IGNORE_UNMAP) {
        frame->frame_flags &= ~WM_FRAME_IGNORE_UNMAP;
        return;
    }
    wm_frame_withdraw(frame, 1);
    wm_frame_destroy(frame);
}

}  // namespace

int wm_frame_event(MLObject* object, XEvent* event) {
    auto* frame = static_cast<WmFrame*>(object);
    switch (event->type) {
    case KeyPress: wm_window_handle_key(frame, event); return 1;
    case KeyRelease:
    case ReparentNotify:
    case ConfigureNotify: return 1;
    case ButtonPress: button_press(frame, event); return 1;
    case ButtonRelease:
        if (wm_dynamics_active) wm_move_manual_end(frame, event);
        return 1;
    case MotionNotify: wm_move_manual_adjust(frame, event); return 1;
    case EnterNotify: enter_notify(frame, event); return 1;
    case LeaveNotify: drop_saved_enter(frame); return 1;
    case FocusIn: focus_in(frame, event); return 1;
    case FocusOut: focus_out(frame, event); return 1;
    case Expose:
        if (event->xexpose.count == 0) wm_resize_draw_handles(frame);
        return 1;
    case DestroyNotify: wm_frame_destroy(frame); return 1;
    case UnmapNotify: unmap_notify(frame); return 1;
    case MapNotify: wm_frame_cancel_close(); return 1;
    case MapRequest:
        if (client_gone(frame, event->xmaprequest.parent))
            drop_stale_frame(frame, event);
        else if (frame->state == WM_STATE_ICONIC)
            wm_deiconify(frame);
        return 1;
    case ConfigureRequest:
        if (client_gone(frame, event->xconfigurerequest.parent))
            drop_stale_frame(frame, event);
        else
            wm_frame_handle_configure_request(frame, &event->xconfigurerequest);
        return 1;
    case CirculateRequest:
        if (event->xcirculaterequest.place == PlaceOnTop)
            wm_window_raise(frame);
        else
            wm_window_lower(frame);
        return 1;
    case PropertyNotify: wm_frame_handle_property_notify(frame, &event->xproperty); return 1;
    case ClientMessage:
        if (event->xclient.message_type == wm_atoms[WM_ATOM_WM_CHANGE_STATE] && event->xclient.format == 32 &&
            event->xclient.data.l[0] == IconicState)
            wm_iconify(frame);
        return 1;
    default: break;
    }
    MLConnection* conn = frame->connection;
    if (conn->shape_present && event->type == conn->shape_event_base) {
        wm_frame_handle_shape(frame, event);
        return 1;
    }
    return 0;
}

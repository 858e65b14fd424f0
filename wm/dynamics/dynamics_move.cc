// Moves of frames and icons: by the pointer from a press on the title bar
// or the icon, and from the keyboard or a menu with the pointer warped onto
// the window.
#include <cstdio>
#include <cstdlib>

#include "toolkit/object/object_private.h"
#include "wm/launcher/lmenu.h"
#include "toolkit/display/connection.h"
#include "toolkit/widgets/button.h"
#include "wm/dynamics/dynamics.h"
#include "wm/focus/focus.h"
#include "wm/dynamics/dynamics_common.h"
#include "wm/frame/frame.h"
#include "wm/icon/icon.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

using namespace wm_dynamics_detail;

// Button and key events take their root position straight from the event. Motion is queried again
// because hinted motion reports only once until the pointer is asked.
bool wm_dynamics_detail::pointer_for(XEvent* event, int* root_x, int* root_y) {
    if (event->type != MotionNotify) {
        *root_x = event->xbutton.x_root;
        *root_y = event->xbutton.y_root;
        return true;
    }
    Window root, child;
    int window_x, window_y;
    unsigned int mask;
    if (!XQueryPointer(wm_conn->display, event->xmotion.window, &root, &child, root_x, root_y, &window_x, &window_y,
                       &mask))
        return false;
    constexpr unsigned kButtons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    // A differing button mask means a press or release happened after this motion. The position is
    // then refused, and that button event is left to be handled on its own.
    return (mask & kButtons) == (event->xmotion.state & kButtons);
}

void wm_dynamics_detail::after_geometry_change() {
    // Crossing events with serials below the next request are stale. Root enters below this serial
    // are skipped, so the geometry change does not move focus by itself.
    if (wm_sinfo) wm_sinfo->enter_serial = NextRequest(wm_conn->display);
    wm_window_refocus_pointer(CurrentTime);
}

// The grab confines the pointer to the drawing window and shows the move cursor. If the grab
// fails, the bell rings and the drag that was begun is ended.
bool wm_dynamics_detail::grab_for_keyboard_drag(MLObject* object, int x, int y) {
    WmScreen* screen = wm_sinfo;
    Display* display = wm_conn->display;
    if (MLGrabPointer(display, object->window, False, kManualGrabEvents, GrabModeAsync, GrabModeAsync,
                      wm_dynamics.drawing_window, screen->cursors[WM_CURSOR_MOVE], CurrentTime) != GrabSuccess) {
        XBell(display, 0);
        wm_dynamics_end();
        return false;
    }
    Window root, child;
    int now_x = 0, now_y = 0, window_x, window_y;
    unsigned int mask;
    XQueryPointer(display, screen->root, &root, &child, &now_x, &now_y, &window_x, &window_y, &mask);
    // The pointer is warped only when it is not already at the target, so no needless motion event
    // is caused.
    if (now_x != x || now_y != y) XWarpPointer(display, None, screen->root, 0, 0, 0, 0, x, y);
    wm_dynamics.keyboard_started = 1;
    // Frames are recorded as the moving frame, so motion and release on the window manager's own
    // window reach this drag.
    if (WmFrame* frame = frame_of(object)) screen->moving_frame = frame;
    return true;
}

void wm_move_begin(MLObject* object, XEvent* event, WmSnapProc snap) {
    if (wm_dynamics.object) return;
    // The snap procedure is set before the drag begins. It is cleared again when wm_dynamics_begin
    // did not take this object.
    wm_dynamics.snap = snap;
    wm_dynamics_begin(object, event->xbutton.x_root, event->xbutton.y_root, 0);
    if (wm_dynamics.object != object) wm_dynamics.snap = nullptr;
}

void wm_move_adjust(MLObject* object, XEvent* event) {
    if (!object || object != wm_dynamics.object) return;
    int root_x, root_y;
    if (!pointer_for(event, &root_x, &root_y)) return;
    if (wm_dynamics.state == WM_DRAG_ARMED) {
        int threshold = static_cast<int>(wm_resources.moveThreshold);
        // Icons need twice the pointer travel. For example, with a threshold of 5 and a press at
        // (100,100), a frame starts moving at (104,106) because 6>5; an icon would need more than
        // 10.
        if (wm_is_icon(object)) threshold *= 2;
        if (std::abs(root_x - wm_dynamics.press_x) <= threshold && std::abs(root_y - wm_dynamics.press_y) <= threshold)
            return;
        wm_dynamics.state = WM_DRAG_MOVING;
        wm_dynamics_start_drag(object, nullptr);
    }
    if (wm_dynamics.state != WM_DRAG_MOVING) return;
    // The new position is the start position plus the pointer's travel since the press, kept
    // within 16-bit coordinates.
    wm_dynamics_update(static_cast<int16_t>(wm_dynamics.start_x + root_x - wm_dynamics.press_x),
                       static_cast<int16_t>(wm_dynamics.start_y + root_y - wm_dynamics.press_y), object->width,
                       object->height);
}

void wm_move_end(MLObject* object, XEvent* event) {
    if (!object || object != wm_dynamics.object) return;
    // The release itself may be the first position past the threshold (the
    // motion before it was already stale when it was read).
    if (wm_dynamics.state == WM_DRAG_ARMED) wm_move_adjust(object, event);
    if (wm_dynamics.state == WM_DRAG_ARMED) {
        // Never passed the threshold: a click, which only focused and raised.
        if (wm_dynamics_active)
            wm_dynamics_finish();
        else
            wm_dynamics_end();
        return;
    }
    if (wm_dynamics.state == WM_DRAG_MOVING) wm_move_adjust(object, event);
    // After finish, outline_x and outline_y hold the last position shown; it is applied once, to
    // an icon or to a frame.
    wm_dynamics_finish();
    const int x = wm_dynamics.outline_x, y = wm_dynamics.outline_y;
    if (wm_is_icon(object)) {
        wm_icon_move_to(object, x, y);
    } else if (WmFrame* frame = frame_of(object)) {
        wm_frame_set_size(frame, 0, -2, x, y, frame->width, frame->height, frame->border_width, 0);
        // An internal frame that holds a pinned launcher menu copy has its new position noted with
        // the launcher.
        if (frame->frame_flags & WM_FRAME_INTERNAL)
            if (MLMenu* copy = ll_find_lmenu_by_window(frame->client)) ll_note_pinned_menu_position(copy, frame);
    }
    // Stale crossing events are skipped and focus is redone for where the pointer now is.
    after_geometry_change();
}

void wm_move_manual_begin(MLObject* object, WmSnapProc snap) {
    if (!object || !object->window || !wm_conn || !wm_sinfo || wm_dynamics.object) return;
    // An icon or other child is moved under the frame it belongs to, and only when that frame
    // allows moving.
    auto* frame = frame_of(object) ? frame_of(object) : static_cast<WmFrame*>(_MLFindAncestor(object, wmFrameClassPtr));
    if (!frame || !(frame->functions & WM_FUNC_MOVE)) return;
    Display* display = wm_conn->display;
    Window root, child;
    int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
    unsigned int mask;
    XQueryPointer(display, object->window, &root, &child, &root_x, &root_y, &window_x, &window_y, &mask);
    if (WmIconObject* icon = wm_icon_of(object)) {
        // For an icon, its root origin is found from the pointer minus the pointer's offset inside
        // it, and the pointer target becomes its centre.
        icon->root_x = static_cast<int16_t>(root_x - window_x);
        icon->root_y = static_cast<int16_t>(root_y - window_y);
        root_x = icon->root_x + object->width / 2;
        root_y = icon->root_y + object->height / 2;
    } else {
        // For a frame, the pointer is pulled into the window along each axis. Example: width 300
        // and window_x -40 give inside_x 0, so root_x moves 40 to the right.
        const int inside_x = window_x < 0 ? 0 : window_x >= object->width ? object->width - 1 : window_x;
        const int inside_y = window_y < 0 ? 0 : window_y >= object->height ? object->height - 1 : window_y;
        root_x += inside_x - window_x;
        root_y += inside_y - window_y;
    }
    wm_dynamics_begin(object, root_x, root_y, 0);
    if (wm_dynamics.object != object) return;
    // A failed grab has already ended the drag, so nothing more is set up.
    if (!grab_for_keyboard_drag(object, root_x, root_y)) return;
    wm_dynamics.state = WM_DRAG_MOVING;
    wm_dynamics.snap = snap;
    wm_dynamics_start_drag(object, nullptr);
}

void wm_move_manual_adjust(MLObject* object, XEvent* event) {
    if (!object || object != wm_dynamics.object) return;
    WmFrame* frame = frame_of(object);
    // States 0..7 are resizes with that handle, so the default case is a resize under way.
    switch (wm_dynamics.state) {
    case WM_DRAG_IDLE: return;
    case WM_DRAG_MOVING: wm_move_adjust(object, event); return;
    case WM_DRAG_ARMED: break;
    default:
        if (frame) wm_resize_adjust(frame, event);
        return;
    }
    // An armed keyboard drag on a frame waits until the pointer leaves the starting rectangle,
    // then picks the handle from where it left.
    if (!frame) return;
    if (wm_dynamics.preset_handle >= 0) {
        wm_resize_adjust(frame, event);
        return;
    }
    Window root, child;
    int x = 0, y = 0, window_x, window_y;
    unsigned int mask;
    if (!XQueryPointer(wm_conn->display, wm_sinfo->root, &root, &child, &x, &y, &window_x, &window_y, &mask)) return;
    const WmRect start{wm_dynamics.start_x, wm_dynamics.start_y, frame->width, frame->height};
    if (x >= start.x && x < start.x + start.width && y >= start.y && y < start.y + start.height) return;
    int column = 0, row = 0;
    const int handle = wm_resize_zone(x, y, start, frame->corner_size, &column, &row);
    // The inside case was excluded just above; this only reports an unexpected zone with its
    // inputs.
    if (handle < 0) {
        std::fprintf(stderr, "wm:  bogus hit at (%d,%d) in %dx%d+%d+%d, corner %d, xdir %d, ydir %d\n", x, y,
                     start.width, start.height, start.x, start.y, frame->corner_size, column, row);
        return;
    }
    wm_dynamics.preset_handle = static_cast<int16_t>(handle);
    // The grab stays the same, but its cursor changes to the chosen handle's cursor.
    XChangeActivePointerGrab(wm_conn->display, kManualGrabEvents, wm_sinfo->cursors[handle], CurrentTime);
    wm_resize_adjust(frame, event);
}

void wm_move_manual_end(MLObject* object, XEvent* event) {
    if (!object || object != wm_dynamics.object) return;
    Display* display = wm_conn->display;
    // The pointer is ungrabbed with the release's time, before the move or resize is applied.
    MLUngrabPointer(display, event->xbutton.time);
    // A moving drag, or any drag of a non-frame, ends as a move and its title button is reset. An
    // armed or resizing frame ends as a resize.
    if (wm_dynamics.state == WM_DRAG_MOVING || !frame_of(object)) {
        wm_move_end(object, event);
        if (WmFrame* frame = frame_of(object); frame && frame->title_button) {
            auto* button = static_cast<MLButton*>(frame->title_button);
            button->button_flags &= ~(MLButtonArmed | MLButtonPressed);
            MLDrawButton(button, 0, 1);
        }
    } else {
        wm_resize_end(frame_of(object), event);
    }
    // Waits until the server has done the ungrab and geometry requests before the next event is
    // read.
    XSync(display, False);
}

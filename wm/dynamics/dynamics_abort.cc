// Stopping a drag without applying it, and the keys a drag listens to.
#include <X11/keysym.h>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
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

void wm_resize_move_abort(MLObject* object)
{
    wm_frame_cancel_close();
    if (!object || object != wm_dynamics.object || !wm_conn) return;
    Display* display = wm_conn->display;
    const bool moved = wm_dynamics.state == WM_DRAG_MOVING;
    const bool opaque = moved && wm_resources.moveOpaque && wm_dynamics_active;
    wm_dynamics_finish();
    MLUngrabPointer(display, CurrentTime);
    WmFrame* frame = frame_of(object);
    if (!(frame && frame->state == WM_STATE_DESTROYING)) {
        if (opaque) {
            XMoveWindow(display, object->window, object->x, object->y);
            if (wm_is_icon(object)) wm_icon_popup_title(object);
        }
        if (moved && frame && frame->title_button) {
            auto* button = static_cast<MLButton*>(frame->title_button);
            button->button_flags &= ~(MLButtonArmed | MLButtonPressed);
            MLDrawButton(button, 0, 1);
        }
    }
    wm_window_refocus_pointer(CurrentTime);
}

int wm_dynamics_handle_key(MLObject*, XEvent* event)
{
    MLObject* dragged = wm_dynamics.object;
    if (!dragged || event->type != KeyPress || !wm_conn) return 0;
    const KeySym keysym = MLEventToKeysym(wm_conn, &event->xkey);
    if (keysym == XK_Escape || keysym == XK_Cancel) {
        wm_resize_move_abort(dragged);
        return 1;
    }
    if (!wm_dynamics.keyboard_started) return 1;
    Display* display = wm_conn->display;
    const int step = (event->xkey.state & ControlMask) ? 10 : 1;
    int dx = 0, dy = 0;
    switch (keysym) {
    case XK_Left: case XK_KP_Left: dx = -step; break;
    case XK_Right: case XK_KP_Right: dx = step; break;
    case XK_Up: case XK_KP_Up: dy = -step; break;
    case XK_Down: case XK_KP_Down: dy = step; break;
    case XK_Return: case XK_KP_Enter: {
        // Ends the drag where the pointer is, as a button release would.
        // Keys typed ahead reach us before the motions of their warps, so
        // the pointer's last place is taken as a motion first: a keyboard
        // resize learns there which side the pointer left by.
        XEvent motion{};
        motion.xmotion.type = MotionNotify;
        motion.xmotion.display = display;
        motion.xmotion.window = wm_sinfo->root;
        motion.xmotion.root = wm_sinfo->root;
        motion.xmotion.time = event->xkey.time;
        wm_move_manual_adjust(dragged, &motion);
        if (wm_dynamics.object != dragged) return 1;
        XEvent release{};
        release.xbutton.type = ButtonRelease;
        release.xbutton.display = display;
        release.xbutton.window = dragged->window;
        release.xbutton.time = event->xkey.time;
        Window root, child;
        int window_x, window_y;
        unsigned int mask;
        XQueryPointer(display, wm_sinfo->root, &root, &child, &release.xbutton.x_root, &release.xbutton.y_root,
                      &window_x, &window_y, &mask);
        release.xbutton.root = wm_sinfo->root;
        wm_move_manual_end(dragged, &release);
        return 1;
    }
    default:
        return 1;
    }
    XWarpPointer(display, None, None, 0, 0, 0, 0, dx, dy);
    return 1;
}

// Stopping a drag without applying it, and the keys a drag listens to.
#include <X11/keysym.h>

#include "toolkit/display/connection.h"
#include "toolkit/display/keyboard.h"
#include "toolkit/events/events.h"
#include "toolkit/widgets/button.h"
#include "wm/dynamics/dynamics.h"
#include "wm/focus/focus.h"
#include "wm/dynamics/dynamics_common.h"
#include "wm/frame/frame.h"
#include "wm/icon/icon.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"

using namespace wm_dynamics_detail;

// Any pending close is cancelled first, even when the object is not being dragged. The rest runs
// only for the object that owns the current drag.
void wm_resize_move_abort(MLObject* object) {
    wm_frame_cancel_close();
    if (!object || object != wm_dynamics.object || !wm_conn) return;
    Display* display = wm_conn->display;
    // Both flags are read before wm_dynamics_finish, which ends the drag state they come from.
    const bool moved = wm_dynamics.state == WM_DRAG_MOVING;
    const bool opaque = moved && wm_resources.moveOpaque && wm_dynamics_active;
    wm_dynamics_finish();
    MLUngrabPointer(display, CurrentTime);
    WmFrame* frame = frame_of(object);
    // A frame that is being destroyed gets no window restore and no button redraw. The pointer is
    // still ungrabbed and focus is still redone for it.
    if (!(frame && frame->state == WM_STATE_DESTROYING)) {
        if (opaque) {
            // Moves are applied only when a drag ends, so the object's stored position is still
            // where it started; an opaque move puts the window back there.
            XMoveWindow(display, object->window, object->x, object->y);
            if (wm_is_icon(object)) wm_icon_popup_title(object);
        }
        // Clears the armed and pressed look of the title button that a title-bar drag left behind.
        if (moved && frame && frame->title_button) {
            auto* button = static_cast<MLButton*>(frame->title_button);
            button->button_flags &= ~(MLButtonArmed | MLButtonPressed);
            MLDrawButton(button, 0, 1);
        }
    }
    wm_window_refocus_pointer(CurrentTime);
}

int wm_dynamics_handle_key(XEvent* event) {
    // Before the outline is up (a press not yet past the threshold) keys
    // are the window's as usual.
    if (!wm_dynamics_active || event->type != KeyPress || !wm_conn) return 0;
    const KeySym keysym = MLEventToKeysym(wm_conn, &event->xkey);
    // Every key is used up while the outline shows; only Escape and Cancel also abort the drag.
    if ((keysym == XK_Escape || keysym == XK_Cancel) && wm_dynamics.object) wm_resize_move_abort(wm_dynamics.object);
    return 1;
}

// Where the title bar, the dispatcher and the frame handler reach drags.
// These entries stay seams so that their callers can be tested alone.
#include "wm/dispatch/routes.h"
#include "wm/dynamics/dynamics.h"
#include "wm/frame/frame.h"
#include "wm/frame/frame_hooks.h"

void wm_dynamics_install_routes() {
    wm_frame_hooks.dynamics_object = wm_dynamics_object;
    wm_frame_hooks.move_begin = wm_move_begin;
    wm_frame_hooks.move_adjust = wm_move_adjust;
    wm_frame_hooks.move_end = wm_move_end;
    wm_routes.resize_dispatch = [](void* record, XEvent* event) {
        wm_resize_dispatch(static_cast<WmFrame*>(static_cast<MLObject*>(record)), event);
    };
    wm_routes.dynamics_active = [] { return wm_dynamics_active; };
    wm_routes.move_manual_adjust = [](WmFrame* frame, XEvent* event) { wm_move_manual_adjust(frame, event); };
    wm_routes.move_manual_end = [](WmFrame* frame, XEvent* event) { wm_move_manual_end(frame, event); };
}

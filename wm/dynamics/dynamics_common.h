// What the drag files share inside the module.
#pragma once

#include <X11/Xlib.h>

#include "wm/frame/frame.h"

struct MLObject;

namespace wm_dynamics_detail {

inline WmFrame* frame_of(MLObject* object) {
    return object && object->class_rec == wmFrameClassPtr ? static_cast<WmFrame*>(object) : nullptr;
}

// The pointer's root position for a drag event: queried again for motion
// (motion hints leave one event until the pointer is asked), taken from the
// event otherwise. False when the buttons changed since the motion event.
bool pointer_for(XEvent* event, int* root_x, int* root_y);

// After a move or resize: crossing events it caused are stale, and the
// focus follows the pointer again.
void after_geometry_change();

// Keyboard moves and resizes hold the pointer with this mask.
constexpr unsigned kManualGrabEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask | PointerMotionHintMask;

// Grabs the pointer for a keyboard drag and warps it to (x, y); on failure
// rings the bell, ends the drag and returns false.
bool grab_for_keyboard_drag(MLObject* object, int x, int y);

}  // namespace wm_dynamics_detail

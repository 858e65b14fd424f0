// What kind of object the focus code holds: a frame, an icon, or another
// toolkit object; and the window a frame's passive click grab is on.
#pragma once

#include "toolkit/object/object.h"
#include "wm/frame/frame.h"
#include "wm/icon/icon.h"
#include "wm/resources/resources.h"

inline WmFrame* wm_focus_as_frame(MLObject* object) {
    return object && object->class_rec == wmFrameClassPtr ? static_cast<WmFrame*>(object) : nullptr;
}

inline bool wm_focus_is_icon(const MLObject* object) { return wm_is_icon(object); }

inline bool wm_focus_click_policy() { return wm_resources.keyboardFocusPolicy == WM_FOCUS_CLICK; }

// The frame window under "underFlashGuard" (the client is its child), else
// the inner window that holds the client.
inline Window wm_focus_grab_window(const WmFrame* frame) {
    return wm_resources.underFlashGuard ? frame->window : frame->inner;
}

// The modifier-button bindings of frames and icons, and plain presses on a
// frame's border.
#include "toolkit/display/connection.h"
#include "wm/focus/focus_objects.h"
#include "wm/frame/frame.h"
#include "wm/hotkeys/hotkeys.h"
#include "wm/icon/icon.h"
#include "wm/iconbox/iconbox.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/stacking/stacking.h"

namespace {

void button2(MLObject* object, const XButtonEvent& press) {
    if (wm_focus_is_icon(object)) {
        if (WmFrame* frame = wm_icon_frame(object)) wm_deiconify(frame);
        return;
    }
    WmFrame* frame = wm_focus_as_frame(object);
    const auto modifier = static_cast<unsigned int>(wm_resources.modifier);
    if (!frame || (press.state & modifier) != modifier) return;
    // On the icon box the icon under the pointer is meant: its window comes
    // back or goes. Empty space in the box means the box itself.
    if (frame == wm_sinfo->iconbox_frame) {
        MLObject* under = wm_iconbox_object_at_location(press.window, press.x, press.y);
        if (under && under != frame && wm_focus_is_icon(under)) {
            if (WmFrame* owner = wm_icon_frame(under)) {
                if (owner->state == WM_STATE_ICONIC)
                    wm_deiconify(owner);
                else
                    wm_iconify(owner);
            }
            return;
        }
    }
    wm_iconify(frame);
}

}  // namespace

void wm_window_handle_button(MLObject* object, XEvent* event) {
    if (!object || !wm_sinfo) return;
    wm_frame_cancel_close();
    switch (event->xbutton.button) {
    case Button1:
        wm_window_raise(object);
        // The release that ends this press must not start the icon's menu.
        if (WmIconObject* icon = wm_icon_of(object)) icon->icon_flags |= WM_ICON_PRESSED;
        break;
    case Button2: button2(object, event->xbutton); break;
    case Button3: wm_window_lower(object); break;
    default: break;
    }
}

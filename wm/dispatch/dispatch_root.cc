// Events on the root: the launcher's bindings first, then the hot keys,
// button bindings reached through frames, and focus leaving frames when the
// pointer enters the bare root. The blocker window under a system-modal
// frame only rings the bell.
#include <X11/keysym.h>

#include "wm/launcher/launcher.h"
#include "toolkit/display/connection.h"
#include "toolkit/display/keyboard.h"
#include "toolkit/events/events.h"
#include "toolkit/object/object.h"
#include "wm/dispatch/dispatch.h"
#include "wm/dynamics/dynamics.h"
#include "wm/frame/frame.h"
#include "wm/hotkeys/hotkeys.h"
#include "wm/icon/icon.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"
#include "wm/focus/focus.h"
#include "wm/colormap/colormap.h"

namespace {

void pointer_entered_root(XCrossingEvent* crossing) {
    WmScreen* screen = wm_sinfo;
    if (!screen || crossing->serial < screen->enter_serial) return;
    if (crossing->mode == NotifyGrab) return;
    if (wm_resources.keyboardFocusPolicy == WM_FOCUS_CLICK || wm_dynamics_active) return;
    screen->enter_serial = crossing->serial;
    wm_window_unfocus(screen->focus_owner, 1);
    wm_colormap_install(nullptr);
}

void button_on_frame(XButtonEvent* button) {
    if (button->subwindow == None) return;
    int tag = -1;
    void* record = MLLookupHashTable(wm_conn->window_table, button->subwindow, &tag);
    if (record && tag == MLHashTypeObject)
        wm_window_handle_button(static_cast<MLObject*>(record), reinterpret_cast<XEvent*>(button));
}

}  // namespace

void wm_handle_root_event(XEvent* event) {
    if (ll_handle_event(event)) return;
    switch (event->type) {
    case KeyPress:
        if (!wm_dynamics_active) wm_handle_hot_key(event);
        break;
    case ButtonPress:
        if (!wm_dynamics_active) button_on_frame(&event->xbutton);
        break;
    case EnterNotify: pointer_entered_root(&event->xcrossing); break;
    }
}

void wm_handle_hot_key(XEvent* event) {
    XKeyEvent* key = &event->xkey;
    KeySym keysym = MLEventToKeysym(wm_conn, key);
    // Through the root the quit and restart keys count only with exactly
    // their modifiers: with more they are no hot key for the focused frame
    // either.
    const bool quit_or_restart = keysym == XK_KP_Subtract || keysym == XK_KP_Enter;
    if (quit_or_restart && !wm_quit_or_restart_key(keysym, key->state, true)) return;
    WmScreen* screen = wm_sinfo;
    if (!screen) return;
    if (key->subwindow == None) {
        if (keysym == XK_F2)
            XCirculateSubwindowsUp(key->display, screen->root);
        else if (keysym == XK_F3)
            XCirculateSubwindowsDown(key->display, screen->root);
        return;
    }
    if (key->subwindow == screen->icon_popup && screen->icon_popup_icon)
        key->subwindow = screen->icon_popup_icon->window;
    MLObject* owner = screen->focus_owner;
    if (owner && (owner->class_rec == wmFrameClassPtr || wm_is_icon(owner)))
        wm_window_execute_keysym(owner, event, keysym);
}

void wm_handle_input_window_event(XEvent* event) {
    if (event->type == ButtonPress)
        XBell(wm_conn->display, 0);
    else if (event->type == EnterNotify)
        wm_handle_root_event(event);
}

// The hot-key table and the passive grabs on the root that deliver its keys
// and the modifier-button presses to the window manager, whichever client
// has the focus or lies under the pointer.
#include <X11/keysym.h>

#include "toolkit/display/connection.h"
#include "wm/hotkeys/hotkeys.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

const WmHotKey wm_hot_keys[18] = {
    {XK_F2, 1, 0, 0},
    {XK_F3, 1, 0, 0},
    {XK_F4, 1, 0, 0},
    {XK_F5, 1, 0, 0},
    {XK_F6, 1, 0, 0},
    {XK_F7, 1, 0, 0},
    {XK_F8, 1, 0, 0},
    {XK_F9, 1, 0, 0},
    {XK_F10, 1, 0, 0},
    {XK_F12, 1, 0, 0},
    {XK_Tab, 1, 0, 2},
    {XK_Tab, 1, ShiftMask, 2},
    {XK_KP_Subtract, 1, ShiftMask | ControlMask, 1},
    {XK_KP_Enter, 1, ControlMask, 1},
    {XK_F15, 0, 0, 0},
    {XK_F15, 0, LockMask, 0},
    {XK_F17, 0, 0, 0},
    {XK_F17, 0, LockMask, 0},
};

int wm_hot_key_count() { return wm_resources.openWinFkeys ? 18 : 14; }

void wm_grab_keys() {
    WmScreen* screen = wm_sinfo;
    if (!screen || !wm_conn) return;
    Display* display = wm_conn->display;
    const int disabled = (wm_resources.hotKeys ? 0 : 1) | (wm_resources.tabKeys ? 0 : 2);
    const auto modifier = static_cast<unsigned int>(wm_resources.modifier);
    for (int i = 0; i < wm_hot_key_count(); ++i) {
        const WmHotKey& row = wm_hot_keys[i];
        if (row.group & disabled) continue;
        const KeyCode keycode = XKeysymToKeycode(display, row.keysym);
        if (keycode == 0) continue;  // not on this keyboard: silently unavailable
        const unsigned int modifiers = (row.use_modifier ? modifier : 0) | row.extra;
        // The locked variants of the function keys go to the window manager
        // alone; everything else may reach the window manager's own window
        // that has the focus.
        const Bool owner_events = (wm_resources.openWinFkeys && (modifiers & LockMask)) ? False : True;
        XGrabKey(display, keycode, modifiers, screen->root, owner_events, GrabModeAsync, GrabModeAsync);
    }
}

void wm_grab_buttons() {
    WmScreen* screen = wm_sinfo;
    if (!screen || !wm_conn) return;
    Display* display = wm_conn->display;
    const auto modifier = static_cast<unsigned int>(wm_resources.modifier);
    const unsigned int buttons[] = {Button1, Button2, Button3};
    for (unsigned int button : buttons) {
        const Cursor cursor = button == Button1 ? None : screen->cursors[WM_CURSOR_MOVE];
        XGrabButton(display, button, modifier, screen->root, True, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                    screen->root, cursor);
    }
}

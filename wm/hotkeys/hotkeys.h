// The window manager's fixed keyboard and mouse bindings: the hot keys and
// the three modifier-button combinations grabbed on the root, and what
// they do to the frame or icon that has the focus or was pressed on.
#pragma once

#include <X11/Xlib.h>

struct MLObject;

// One row of the hot-key table.
struct WmHotKey {
    KeySym keysym;
    int use_modifier;    // grab with the "modifier" resource too
    unsigned int extra;  // further modifiers grabbed
    int group;           // 0 always, 1 with "hotKeys", 2 with "tabKeys"
};

// The table's rows; the last four are used only with "openWinFkeys".
extern const WmHotKey wm_hot_keys[18];
// Rows in use: 18 with "openWinFkeys", else 14.
int wm_hot_key_count();

// Grabs the hot keys on the root, each for exactly its modifiers, leaving
// out the groups switched off and keys the keyboard lacks.
void wm_grab_keys();
// Grabs the modifier with Buttons 1, 2 and 3 on the root.
void wm_grab_buttons();

// A key typed while a frame or icon window has the focus: during a drag
// only Escape and Cancel count (they abort it); otherwise a hot key.
void wm_window_handle_key(MLObject* object, XEvent* event);
// Acts on a hot key for the frame or icon at or above the object: 1 when
// the keysym is a hot key (acted on or consumed), 0 when it is none.
int wm_window_execute_keysym(MLObject* object, XEvent* event, KeySym keysym);
// The quit and restart keys, with "hotKeys" on: KP_Subtract with the
// modifier, Shift and Control quits, KP_Enter with the modifier and Control
// restarts. With `exact` (keys through the root's grabs) the state must be
// exactly those modifiers; without it (keys at a focused frame or icon) it
// need only hold them, so Lock, NumLock or another modifier may be down too.
// True when the key was one of the two and its state matched (a restart
// that failed returns).
bool wm_quit_or_restart_key(KeySym keysym, unsigned int state, bool exact);
// A modifier-button press on a frame or icon (or a plain press on a
// frame's border): Button1 raises, Button2 iconifies or deiconifies,
// Button3 lowers.
void wm_window_handle_button(MLObject* object, XEvent* event);

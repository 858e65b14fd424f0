// A client window with every ICCCM property a frame reads, set through the
// X library's own writers, with the values the property tests expect.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace wm_test {

// WM_NAME "named", WM_ICON_NAME "icon name", WM_CLASS "inst"/"Cls";
// WM_HINTS: input True, NormalState, icon at (-5, 7), group `leader`;
// WM_NORMAL_HINTS: minimum 10x20, maximum -1x300, increments 3x4, base 1x2,
// StaticGravity; WM_PROTOCOLS WM_DELETE_WINDOW and WM_TAKE_FOCUS;
// WM_TRANSIENT_FOR `leader`.
inline void set_icccm_properties(Display* display, Window client, Window leader) {
    XStoreName(display, client, "named");
    XSetIconName(display, client, "icon name");
    char instance[] = "inst", class_name[] = "Cls";
    XClassHint class_hint{instance, class_name};
    XSetClassHint(display, client, &class_hint);
    XWMHints hints{};
    hints.flags = InputHint | StateHint | IconPositionHint | WindowGroupHint;
    hints.input = True;
    hints.initial_state = NormalState;
    hints.icon_x = -5;
    hints.icon_y = 7;
    hints.window_group = leader;
    XSetWMHints(display, client, &hints);
    XSizeHints size{};
    size.flags = PMinSize | PResizeInc | PBaseSize | PWinGravity | PMaxSize;
    size.min_width = 10;
    size.min_height = 20;
    size.max_width = -1;
    size.max_height = 300;
    size.width_inc = 3;
    size.height_inc = 4;
    size.base_width = 1;
    size.base_height = 2;
    size.win_gravity = StaticGravity;
    XSetWMNormalHints(display, client, &size);
    Atom protocols[] = {XInternAtom(display, "WM_DELETE_WINDOW", False), XInternAtom(display, "WM_TAKE_FOCUS", False)};
    XSetWMProtocols(display, client, protocols, 2);
    XSetTransientForHint(display, client, leader);
}

}  // namespace wm_test

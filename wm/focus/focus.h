// Who has the keyboard focus, the order of traversal (the root list), the
// click policy's focus ring, modal blocking, the window states normal and
// maximized, and the focused and unfocused looks of frames and icons.
// Every operation works on wm_sinfo and wm_conn.
#pragma once

#include <X11/Xlib.h>

struct MLObject;
struct WmFrame;

// Gives the focus to a frame, an icon or another toolkit object (null: to
// nobody). 1 when the focus changed; 0 when refused or already there.
int wm_window_focus(MLObject* object, int no_take_focus, Time time, int set_focus, int to_front);
// The same for a frame its caller has just mapped raised, so that it lies
// on top: when raising it would only put it there again (a frame with no
// leader and no transients, nothing it must stay under), it is not raised.
int wm_window_focus_on_top(WmFrame* frame, int no_take_focus, Time time, int set_focus, int to_front);
// Takes the focus from the object when it has it (reset: the server focus
// goes back to the window manager's window or PointerRoot) and draws it
// unfocused; unfocused frames carry the passive click grab when needed.
void wm_window_unfocus(MLObject* object, int reset);
// Tab traversal along the root list; the bell when nothing else takes it.
void wm_window_shift_focus(int forward);
// Gives the focus out again after its owner went away, by policy.
void wm_window_refocus_head(Time time);
void wm_window_refocus_pointer(Time time);
// The frame (or toolkit object) under the pointer, or null.
MLObject* wm_find_focusable();
// After a window-menu function: colormaps, and under the pointer policy the
// focus, follow the pointer.
void wm_window_recolor_and_focus(MLObject* object);

// The root list: frames and root icons in traversal order, newest first.
void wm_window_link_root_list(MLObject* object);
void wm_window_unlink_root_list(MLObject* object);
// The focus ring of the click policy, most recently focused first.
void wm_window_addq_focus_ring(WmFrame* frame);
void wm_window_remq_focus_ring(WmFrame* frame);

// Modal blocking: a blocked frame refuses the focus and keeps the passive
// click grab, so that a click on it reaches the window manager (the bell).
void wm_window_block(WmFrame* frame, WmFrame* blocker, int recursive);
void wm_window_unblock(WmFrame* frame, WmFrame* blocker, int recursive);

// Window states: normal and maximized (and the maximize button's glyph).
void wm_window_set_state(WmFrame* frame, int state);
void wm_window_restore(WmFrame* frame);
void wm_window_maximize(WmFrame* frame);

// The focused or unfocused look. Icons get the look's background and are
// exposed, so that the icon module draws them again.
void wm_frame_highlight(WmFrame* frame, int focused);
// A title-bar button shows this glyph (set and painted when it changes).
void wm_frame_show_glyph(MLObject* button, Pixmap glyph);
void wm_icon_highlight(MLObject* icon, int focused);

// Looks ahead in the event queue without taking anything.
struct WmEnterLeaveScan {
    Window window;
    int leave_queued;   // a LeaveNotify (mode NotifyNormal) of the window is queued
    int into_inferior;  // and it goes into an inferior
    int ungrab_enter;   // an EnterNotify of mode NotifyUngrab is queued
};
void wm_window_scan_enter_leave(Window window, WmEnterLeaveScan* result);
// True when a normal LeaveNotify of the window, not into an inferior, is
// already queued: the pointer that entered has left again.
bool wm_window_pointer_left_again(Window window);
Bool wm_enter_leave_predicate(Display* display, XEvent* event, XPointer argument);

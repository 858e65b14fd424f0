// Stacking order of frames and icons: a frame moves together with its
// transients (unless "transientLenience" is on), and nothing but the
// system-modal tree goes above the blocker window.
#pragma once

#include <X11/Xlib.h>

struct MLObject;
struct WmFrame;

// Raises or lowers a frame with its whole transient tree, or an icon.
void wm_window_raise(MLObject* object);
void wm_window_lower(MLObject* object);
// Whether raising the frame would only stack the frame itself on top, as
// XMapRaised does: no transient tree comes along, the client hears of
// nothing, and neither a system-modal dialogue's blocker nor a dragged
// window keeps it lower.
bool wm_window_raise_only_stacks_on_top(const WmFrame* frame);
// Stacks the frame's transients above it, first transient highest; returns
// the highest window of the tree.
Window wm_window_stack_above(WmFrame* frame);
// Stacks the frame's tree in one block directly below the sibling (on top
// without one); returns the window the next tree member goes under.
Window wm_window_stack_below(WmFrame* frame, Window sibling);

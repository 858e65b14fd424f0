// The rectangles of a 3-D bevel, for callers that fill them together with
// other pieces of the same colour (MLDrawBorder draws them alone).
#pragma once

#include <X11/Xlib.h>

#include <vector>

// The thickness such a bevel gets: t halved until the bevel fits, 0 when
// not even 1 fits.
int MLBorderThickness(int width, int height, int thickness);
// The bevel of thickness t around (x, y, width, height), halved until it
// fits, appended without drawing: `bottom_right` gets the bands filled
// first, `top_left` those filled over them. False when not even a bevel of
// thickness 1 fits.
bool MLBorderRects(int x, int y, int width, int height, int thickness, std::vector<XRectangle>* top_left,
                   std::vector<XRectangle>* bottom_right);
// Fills the rectangles in one request; nothing without a GC or rectangles.
struct MLGCRec;
void MLFillRects(Display* display, Drawable drawable, const MLGCRec* gc, const std::vector<XRectangle>& rects);

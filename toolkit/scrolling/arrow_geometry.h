// The polygons of a scroll-bar arrow: a face and two bevel bands of a
// triangle inside its box, pointing up, down, left or right.
#pragma once

struct MLScrollArrow;

// Fills the arrow's face and bands for its direction and a box at (x, y)
// of width x height, with a bevel from the shadow width; records the box
// size it was computed for.
void ml_scroll_arrow_geometry(MLScrollArrow* arrow, int x, int y, int width, int height, int shadow_width);

// The title-bar button glyphs of the two looks, painted once at start-up
// into pixmaps of the glyph size.
#pragma once

#include <X11/Xlib.h>

struct MLGCRec;
struct WmLook;
struct WmScreen;

// A square pixmap filled through the fill GC; 0 when the server refuses it.
Pixmap wm_glyph_base(WmScreen* screen, MLGCRec* fill, int size, int depth);
Pixmap wm_draw_glyph_menu(WmScreen* screen, WmLook* look, MLGCRec* fill, int size, int depth);
Pixmap wm_draw_glyph_minimize(WmScreen* screen, WmLook* look, MLGCRec* fill, int size, int depth);
// restore 1: the inner square sunk; 0: raised (maximize).
Pixmap wm_draw_glyph_maximize(WmScreen* screen, WmLook* look, MLGCRec* fill, int size, int depth, int restore);
Pixmap wm_draw_glyph_pin(WmScreen* screen, WmLook* look, MLGCRec* fill, int size, int depth, int pin_in);
// Stipples two 12x12 patterns at (x, y): the first in the top-shadow pixel,
// the second in the bottom-shadow pixel. 0 when the patterns cannot be made.
int wm_draw_stipple_pair(Pixmap pixmap, GC gc, WmLook* look, const unsigned char* first, const unsigned char* second,
                         int x, int y, int width, int height);

// Inner shapes of the glyphs, as rectangles inside a square of `size`.
struct WmGlyphBox {
    int x, y, width, height;
};
WmGlyphBox wm_glyph_menu_bar(int size, int shadow_width);
WmGlyphBox wm_glyph_minimize_square(int size, int shadow_width);
WmGlyphBox wm_glyph_maximize_square(int size, int shadow_width);

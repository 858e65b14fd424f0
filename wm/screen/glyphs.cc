// Title-bar button glyphs: a filled square with bevelled shapes and an outer
// bevel, or the two-colour pushpin patterns.
#include <algorithm>

#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"
#include "wm/screen/looks.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {

// Twelve rows of 12 bits, each row padded to two bytes, gives 24 bytes per pattern; the same value
// is passed as both the width and the height.
constexpr int kPinSide = 12;

// X bitmap rows of 12 pixels, two bytes a row, least significant bit leftmost.
constexpr unsigned char kPinInOutline[24] = {0xc0, 0x01, 0x38, 0x06, 0x16, 0x0c, 0x0b, 0x0c, 0x0b, 0x0c, 0x19, 0x06,
                                             0x31, 0x07, 0xf3, 0x07, 0xc3, 0x03, 0x06, 0x03, 0xdf, 0x01, 0xfb, 0x00};
// Each pin state has a fill and an outline pattern. The fill is painted first in the top shadow
// pixel, then the outline over it in the bottom shadow pixel.
constexpr unsigned char kPinInFill[24] = {0xc0, 0x01, 0xf8, 0x07, 0xfe, 0x0f, 0xff, 0x0f, 0xff, 0x0f, 0xff, 0x07,
                                          0xff, 0x07, 0xff, 0x07, 0xff, 0x03, 0xfe, 0x03, 0xff, 0x01, 0xfb, 0x00};
constexpr unsigned char kPinOutOutline[24] = {0x30, 0x00, 0x50, 0x04, 0x50, 0x0a, 0xd0, 0x0b, 0x50, 0x0a, 0x5f, 0x0a,
                                              0x5f, 0x0a, 0xd0, 0x0b, 0xd0, 0x0b, 0x52, 0x0e, 0x75, 0x0e, 0x32, 0x04};
constexpr unsigned char kPinOutFill[24] = {0x30, 0x00, 0x70, 0x04, 0x70, 0x0e, 0xf0, 0x0f, 0xf0, 0x0f, 0xff, 0x0f,
                                           0xff, 0x0f, 0xf0, 0x0f, 0xf0, 0x0f, 0x72, 0x0e, 0x77, 0x0e, 0x32, 0x04};

int shadow_width() { return wm_conn->common.shadowWidth; }

void draw_box(Pixmap pixmap, const WmGlyphBox& box, int thickness, MLGCRec* first, MLGCRec* second) {
    // Boxes that come out empty are skipped. With size 8 and shadow 2, the menu bar's inset is 4
    // on each side, which leaves a width of 0.
    if (box.width <= 0 || box.height <= 0) return;
    MLDrawBorder(wm_conn, pixmap, box.x, box.y, box.width, box.height, thickness, first, second);
}

// Every glyph ends with a raised bevel over the whole square.
Pixmap finish(Pixmap pixmap, WmLook* look, int size) {
    // The outer bevel uses the toolkit's shadow width; the inner shapes use a fixed thickness of
    // 2.
    draw_box(pixmap, {0, 0, size, size}, shadow_width(), look->top_gc, look->bottom_gc);
    return pixmap;
}

}  // namespace

WmGlyphBox wm_glyph_menu_bar(int size, int shadow) {
    // Size 18, shadow 2: inset 4, height 6, box {4, 6, 10, 6}. The +1 puts an odd pixel above, so
    // size 17 gives y 6 with 5 below.
    int inset = std::max(shadow + 2, 4);
    int height = 2 * shadow + 2;
    return {inset, (size - height + 1) / 2, size - 2 * inset, height};
}

WmGlyphBox wm_glyph_minimize_square(int size, int shadow) {
    // Size 18, shadow 2: side 4, box {7, 7, 4, 4}. Below 4, the side takes the parity of size, so
    // the margins match: size 15 gives side 5 at 5.
    int side = size - 2 * (shadow + 5);
    if (side < 4) side = (size % 2) ? 5 : 4;
    int at = (size - side) / 2;
    return {at, at, side, side};
}

WmGlyphBox wm_glyph_maximize_square(int size, int shadow) {
    // Size 18, shadow 2: box {4, 4, 10, 10}. Tiny sizes give a non-positive side, which draw_box
    // skips.
    int inset = shadow + 2;
    return {inset, inset, size - 2 * inset, size - 2 * inset};
}

Pixmap wm_glyph_base(WmScreen* screen, MLGCRec* fill, int size, int depth) {
    // A size below 1 gives None, and every caller then returns None as the glyph. Without a fill
    // GC, the new pixmap's contents are undefined, as for any X pixmap.
    if (size < 1) return None;
    Display* display = wm_conn->display;
    Pixmap pixmap = XCreatePixmap(display, screen->root, static_cast<unsigned>(size), static_cast<unsigned>(size),
                                  static_cast<unsigned>(depth));
    if (pixmap && fill)
        XFillRectangle(display, pixmap, fill->gc, 0, 0, static_cast<unsigned>(size), static_cast<unsigned>(size));
    return pixmap;
}

Pixmap wm_draw_glyph_menu(WmScreen* screen, WmLook* look, MLGCRec* fill, int size, int depth) {
    Pixmap pixmap = wm_glyph_base(screen, fill, size, depth);
    if (!pixmap) return None;
    draw_box(pixmap, wm_glyph_menu_bar(size, shadow_width()), 2, look->top_gc, look->bottom_gc);
    return finish(pixmap, look, size);
}

Pixmap wm_draw_glyph_minimize(WmScreen* screen, WmLook* look, MLGCRec* fill, int size, int depth) {
    Pixmap pixmap = wm_glyph_base(screen, fill, size, depth);
    if (!pixmap) return None;
    draw_box(pixmap, wm_glyph_minimize_square(size, shadow_width()), 2, look->top_gc, look->bottom_gc);
    return finish(pixmap, look, size);
}

Pixmap wm_draw_glyph_maximize(WmScreen* screen, WmLook* look, MLGCRec* fill, int size, int depth, int restore) {
    Pixmap pixmap = wm_glyph_base(screen, fill, size, depth);
    if (!pixmap) return None;
    WmGlyphBox box = wm_glyph_maximize_square(size, shadow_width());
    // Swapping the shadow GCs makes the restore square look pressed in rather than raised.
    if (restore)
        draw_box(pixmap, box, 2, look->bottom_gc, look->top_gc);
    else
        draw_box(pixmap, box, 2, look->top_gc, look->bottom_gc);
    return finish(pixmap, look, size);
}

// Paints two 1-bit patterns over one rectangle, first in the top shadow pixel and then in the
// bottom one, and leaves gc stippled. Returns 0 if a bitmap cannot be made; a failure on the
// second pattern leaves the first one painted.
int wm_draw_stipple_pair(Pixmap pixmap, GC gc, WmLook* look, const unsigned char* first, const unsigned char* second,
                         int x, int y, int width, int height) {
    Display* display = wm_conn->display;
    const unsigned char* patterns[2] = {first, second};
    unsigned long pixels[2] = {look->top_shadow_pixel, look->bottom_shadow_pixel};
    for (int i = 0; i < 2; ++i) {
        Pixmap stipple = XCreateBitmapFromData(display, pixmap, reinterpret_cast<const char*>(patterns[i]),
                                               static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!stipple) return 0;
        XGCValues values{};
        values.foreground = pixels[i];
        values.fill_style = FillStippled;
        values.stipple = stipple;
        // Anchors the pattern's first bit at (x, y) instead of at a multiple of its size.
        values.ts_x_origin = x;
        values.ts_y_origin = y;
        XChangeGC(display, gc, GCForeground | GCFillStyle | GCStipple | GCTileStipXOrigin | GCTileStipYOrigin, &values);
        XFillRectangle(display, pixmap, gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFreePixmap(display, stipple);
    }
    return 1;
}

Pixmap wm_draw_glyph_pin(WmScreen* screen, WmLook* look, MLGCRec* fill, int size, int depth, int pin_in) {
    Pixmap pixmap = wm_glyph_base(screen, fill, size, depth);
    if (!pixmap) return None;
    Display* display = wm_conn->display;
    // Size 18 gives at = 3, so the 12-pixel pin spans pixels 3 to 14.
    int at = (size - 11) / 2;
    XGCValues values{};
    values.graphics_exposures = False;
    GC gc = XCreateGC(display, pixmap, GCGraphicsExposures, &values);
    bool drawn = false;
    if (gc) {
        drawn = wm_draw_stipple_pair(pixmap, gc, look, pin_in ? kPinInFill : kPinOutFill,
                                     pin_in ? kPinInOutline : kPinOutOutline, at, at, kPinSide, kPinSide);
        XFreeGC(display, gc);
    }
    // This branch also runs when a bitmap failed. 360 * 64 is a full circle, because X measures
    // arcs in 64ths of a degree.
    if (!drawn && look->top_gc && look->bottom_gc) {
        // No GC of our own: a plain round pin in the look's shadow colours.
        GC inside = pin_in ? look->bottom_gc->gc : look->top_gc->gc;
        GC outline = pin_in ? look->top_gc->gc : look->bottom_gc->gc;
        XFillArc(display, pixmap, inside, at, at, kPinSide, kPinSide, 0, 360 * 64);
        XDrawArc(display, pixmap, outline, at, at, kPinSide, kPinSide, 0, 360 * 64);
    }
    return finish(pixmap, look, size);
}

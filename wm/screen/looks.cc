// The two looks of frames (without and with the keyboard focus), the
// screen's shared GCs and the glyphs of the title-bar buttons.
#include <X11/Xlib.h>
#include <algorithm>
#include <initializer_list>

#include "toolkit/drawing/builtin_bitmaps.h"
#include "toolkit/display/connection.h"
#include "wm/screen/looks.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {

// Copies only the pixels and the pattern; wm_init_look makes the GCs that use them afterwards.
void fill_look(WmLook* look, unsigned long text, const MLColorSet& colors) {
    look->text_pixel = text;
    look->top_shadow_pixel = colors.top_shadow;
    look->bottom_shadow_pixel = colors.bottom_shadow;
    look->background_pixmap = colors.background_pixmap;
}

// Values shared by the shadow GCs of a look: the common font, no exposures.
MLGCRec* shadow_gc(Drawable drawable, unsigned long foreground, unsigned long background, int mode,
                   unsigned long extra_mask = 0, int fill_style = FillSolid) {
    // The font is set only when the common font is loaded. fill_style takes effect only if
    // extra_mask carries GCFillStyle, as it does for the stipple GCs; all other GCs keep X's
    // default solid fill.
    MLConnection* conn = wm_conn;
    XGCValues values{};
    unsigned long mask = GCForeground | GCBackground | GCGraphicsExposures | extra_mask;
    values.foreground = foreground;
    values.background = background;
    values.graphics_exposures = False;
    values.fill_style = fill_style;
    if (conn->common.font && conn->common.font->font) {
        values.font = conn->common.font->font->fid;
        mask |= GCFont;
    }
    return MLCreateGC(conn, drawable, mask, &values, mode);
}

MLGCRec* label_gc(Drawable drawable, int mode) {
    // Reads the icon font from wm_resources, so wm_init_resources must run first.
    MLConnection* conn = wm_conn;
    XGCValues values{};
    unsigned long mask = GCForeground | GCBackground;
    values.foreground = conn->foreground_pixel;
    values.background = conn->white_pixel;
    if (wm_resources.iconFont && wm_resources.iconFont->font) {
        values.font = wm_resources.iconFont->font->fid;
        mask |= GCFont;
    }
    return MLCreateGC(conn, drawable, mask, &values, mode);
}

// The label area of an icon: below its image, inside its highlight.
void clip_to_icon_label(MLGCRec* gc) {
    // Highlight 2 with a 50 by 50 image maximum gives a clip at x 4, y 2+50+22=74, width
    // 50-8+20=62, one font line high.
    int highlight = wm_conn->common.highlightWidth;
    XRectangle area;
    area.x = static_cast<short>(2 * highlight);
    area.y = static_cast<short>(highlight + wm_resources.iconImageMaxHeight + 22);
    area.width = static_cast<unsigned short>(std::max<long>(0, wm_resources.iconImageMaxWidth - 4 * highlight + 20));
    area.height = static_cast<unsigned short>(wm_font_height(wm_resources.iconFont));
    XSetClipRectangles(wm_conn->display, gc->gc, 0, 0, &area, 1, YXBanded);
}

MLGCRec* xor_gc(WmScreen* screen) {
    // XOR lines vanish when drawn again. Without an xorValue, every plane flips: depth 24 gives
    // 0xFFFFFF, and depths of 32 or more take all ones instead of shifting. IncludeInferiors lets
    // drawing on the root show over its children.
    XGCValues values{};
    int depth = DefaultDepthOfScreen(screen->screen);
    values.function = GXxor;
    values.foreground = wm_resources.xorValue ? static_cast<unsigned long>(wm_resources.xorValue)
                                              : (depth >= 32 ? ~0UL : (1UL << depth) - 1);
    values.line_width = 0;
    values.subwindow_mode = IncludeInferiors;
    return MLCreateGC(wm_conn, screen->root, GCFunction | GCForeground | GCLineWidth | GCSubwindowMode, &values,
                      MLGCShared);
}

MLGCRec* background_fill_gc(WmScreen* screen, Drawable drawable) {
    // Colour screens fill with the base pixel. Monochrome screens tile the unfocused pattern,
    // which fill_look must already have set; without a pattern, only the function is set.
    XGCValues values{};
    unsigned long mask = GCFunction;
    values.function = GXcopy;
    if (!screen->monochrome) {
        values.foreground = wm_conn->normal_colors.base;
        mask |= GCForeground;
    } else if (screen->unfocused.background_pixmap) {
        values.fill_style = FillTiled;
        values.tile = screen->unfocused.background_pixmap;
        mask |= GCFillStyle | GCTile;
    }
    return MLCreateGC(wm_conn, drawable, mask, &values, MLGCShared);
}

// A private GC that fills a glyph's square with a look's background.
MLGCRec* glyph_fill_gc(Drawable drawable, Pixmap tile) {
    // Foreground 1 and background 0 serve the tiled case. Without a tile, the square is filled
    // solid in the background pixel.
    XGCValues values{};
    values.foreground = 1;
    values.background = 0;
    unsigned long mask = GCForeground | GCBackground;
    if (tile) {
        values.fill_style = FillTiled;
        values.tile = tile;
        mask |= GCFillStyle | GCTile;
    } else {
        values.foreground = wm_conn->background_pixel;
    }
    return MLCreateGC(wm_conn, drawable, mask, &values, MLGCPrivate);
}

void set_fill_tile(MLGCRec* fill, Pixmap tile) {
    // Going back to FillSolid when there is no tile stops the previous look's tile from staying in
    // use.
    XGCValues values{};
    if (tile) {
        values.fill_style = FillTiled;
        values.tile = tile;
        MLChangeGC(fill, GCFillStyle | GCTile, &values, 0);
    } else {
        values.fill_style = FillSolid;
        values.foreground = wm_conn->background_pixel;
        MLChangeGC(fill, GCFillStyle | GCForeground, &values, 0);
    }
}

void paint_glyphs(WmScreen* screen, WmLook* look, MLGCRec* fill, int size, int depth) {
    // A glyph that cannot be made is stored as None. fill must already hold this look's
    // background.
    look->menu_glyph = wm_draw_glyph_menu(screen, look, fill, size, depth);
    look->minimize_glyph = wm_draw_glyph_minimize(screen, look, fill, size, depth);
    look->restore_glyph = wm_draw_glyph_maximize(screen, look, fill, size, depth, 1);
    look->maximize_glyph = wm_draw_glyph_maximize(screen, look, fill, size, depth, 0);
    look->pin_in_glyph = wm_draw_glyph_pin(screen, look, fill, size, depth, 1);
    look->pin_out_glyph = wm_draw_glyph_pin(screen, look, fill, size, depth, 0);
}

}  // namespace

int wm_init_look(WmScreen* screen) {
    MLConnection* conn = wm_conn;
    Drawable drawable = conn->private_window ? conn->private_window : screen->root;
    WmLook* unfocused = &screen->unfocused;
    WmLook* focused = &screen->focused;

    fill_look(unfocused, conn->black_pixel, conn->normal_colors);
    fill_look(focused, conn->white_pixel, conn->active_colors);
    // Only the patterns trade places; the text and shadow pixels stay as the colour sets gave
    // them.
    if (screen->monochrome && wm_resources.highlightDark)
        std::swap(unfocused->background_pixmap, focused->background_pixmap);
    screen->black_pixel = conn->black_pixel;
    // Window backgrounds read each pattern back once; reading both now, at
    // start, keeps that wait out of framing and focus changes.
    for (const WmLook* look : {unfocused, focused}) {
        XSetWindowAttributes attributes{};
        unsigned long mask = 0;
        wm_window_background(conn->display, look->background_pixmap, &attributes, &mask);
    }

    const int bitmap_indexes[3] = {MLBitmapXLogo, MLBitmapTerminal, MLBitmapQorLogo};
    for (int i = 0; i < 3; ++i) screen->bitmaps[i] = MLGetBuiltinBitmap(conn, bitmap_indexes[i]);

    // Lets the two stipple GCs apply FillStippled.
    unsigned long stipple_mask = GCFillStyle;
    // Any GC failure returns 0 at once, and the GCs made before it stay in the looks. Each look's
    // top and bottom GCs swap the same two shadow pixels.
    if (!(unfocused->bottom_gc =
              shadow_gc(drawable, unfocused->bottom_shadow_pixel, unfocused->top_shadow_pixel, MLGCShared)))
        return 0;
    if (!(unfocused->stipple_gc = shadow_gc(drawable, conn->foreground_pixel, unfocused->top_shadow_pixel, MLGCPrivate,
                                            stipple_mask, FillStippled)))
        return 0;
    if (!(focused->bottom_gc =
              shadow_gc(drawable, focused->bottom_shadow_pixel, focused->top_shadow_pixel, MLGCShared)))
        return 0;
    if (!(focused->stipple_gc = shadow_gc(drawable, conn->foreground_pixel, focused->top_shadow_pixel, MLGCPrivate,
                                          stipple_mask, FillStippled)))
        return 0;
    if (!(unfocused->top_gc =
              shadow_gc(drawable, unfocused->top_shadow_pixel, unfocused->bottom_shadow_pixel, MLGCShared)))
        return 0;
    if (!(focused->top_gc = shadow_gc(drawable, focused->top_shadow_pixel, focused->bottom_shadow_pixel, MLGCShared)))
        return 0;
    if (!(screen->shadow_on_black_gc = shadow_gc(drawable, unfocused->top_shadow_pixel, conn->black_pixel, MLGCShared)))
        return 0;
    if (!(screen->black_on_shadow_gc = shadow_gc(drawable, conn->black_pixel, unfocused->top_shadow_pixel, MLGCShared)))
        return 0;
    if (!(screen->xor_gc = xor_gc(screen))) return 0;
    if (!(screen->icon_label_gc = label_gc(drawable, MLGCShared))) return 0;
    if (!(screen->icon_label_clip_gc = label_gc(drawable, MLGCPrivate))) return 0;
    // Only the private label GC is clipped.
    clip_to_icon_label(screen->icon_label_clip_gc);
    if (!(screen->background_fill_gc = background_fill_gc(screen, drawable))) return 0;

    // A 14-pixel font with shadow width 2 gives glyphs 18 pixels square.
    int size = wm_font_height(conn->common.font) + 2 * conn->common.shadowWidth;
    int depth = conn->depth ? conn->depth : DefaultDepthOfScreen(screen->screen);
    // fill is retiled between the two looks and then freed. The glyph pixmaps keep what was drawn
    // into them.
    MLGCRec* fill = glyph_fill_gc(drawable, unfocused->background_pixmap);
    if (!fill) return 0;
    paint_glyphs(screen, unfocused, fill, size, depth);
    set_fill_tile(fill, focused->background_pixmap);
    paint_glyphs(screen, focused, fill, size, depth);
    MLFreeGC(fill);
    return 1;
}

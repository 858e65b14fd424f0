// Radio diamonds and toggle boxes of menu entries.
#include <utility>

#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"

namespace {

// A null record gives a null GC, which makes both fill helpers skip drawing.
GC gc_of(const MLGCRec* record) { return record ? record->gc : nullptr; }

void fill_polygon(Display* display, Drawable drawable, const MLGCRec* gc, XPoint* points, int count, int shape) {
    if (gc_of(gc)) XFillPolygon(display, drawable, gc->gc, points, count, shape, CoordModeOrigin);
}

// Non-positive sizes are skipped before the unsigned cast, which would otherwise turn them into
// huge extents.
void fill_box(Display* display, Drawable drawable, const MLGCRec* gc, int x, int y, int width, int height) {
    if (gc_of(gc) && width > 0 && height > 0)
        XFillRectangle(display, drawable, gc->gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

XPoint point(int x, int y) { return {static_cast<short>(x), static_cast<short>(y)}; }

}  // namespace

void MLDrawRadioDiamond(MLConnection* conn, Drawable drawable, int x, int y, int size, int t, int set, int select) {
    if (!conn || !conn->display || !drawable) return;
    Display* display = conn->display;
    // Diamonds larger than 4 pixels get edges at least 3 pixels thick: a t of 1 on a size of 10
    // becomes 3.
    if (t < 3 && size > 4) t = 3;
    // For size 10, half is 5: left (x, y+6), bottom (x+5, y+10), right (x+10, y+6), top (x+5, y).
    // An odd size such as 9 gives right at x+8, one pixel short of the box.
    const int half = size / 2;
    const bool colour = ml_colour_screen(conn);
    MLGCRec* light = select ? conn->select_gc : conn->top_shadow_gc;
    // When set on colour with select 0, dark is the menu-text GC; after the swap the upper edges
    // take it and the lower edges take the top-shadow GC.
    MLGCRec* dark = colour && set ? conn->menu_text_gc : conn->bottom_shadow_gc;
    MLGCRec* inner = conn->bottom_shadow_gc;
    if (set) std::swap(light, dark);

    const XPoint left = point(x, y + half + 1), bottom = point(x + half, y + size),
                 right = point(x + 2 * half, y + half + 1), top = point(x + half, y);
    // On a monochrome screen an unset diamond is filled with the inverse GC first, so the edges
    // drawn next sit on that fill.
    if (!set && !colour) {
        XPoint diamond[] = {left, bottom, right, top};
        fill_polygon(display, drawable, conn->fixed_inverse_gc, diamond, 4, Convex);
    }
    // Each six-point outline runs along two outer edges and back along the same edges moved t
    // inward, giving a band t thick.
    XPoint lower[] = {
        left, bottom, right, point(right.x - t, right.y), point(bottom.x, bottom.y - t), point(left.x + t, left.y)};
    XPoint upper[] = {
        left, top, right, point(right.x - t, right.y), point(top.x, top.y + t), point(left.x + t, left.y)};
    // Unset: dark below, light above (raised); set: the GCs swapped above
    // give the sunken look.
    fill_polygon(display, drawable, dark, lower, 6, Nonconvex);
    fill_polygon(display, drawable, light, upper, 6, Nonconvex);
    // The core is filled only when the inset edges still leave room: size 10, t 3 gives x+3 < x+7
    // and y+3 < y+7, so it is drawn; size 6, t 3 gives x+3 against x+3, so it is not.
    if (set && left.x + t < right.x - t && top.y + t < bottom.y - t) {
        XPoint core[] = {point(right.x - t, right.y), point(top.x, top.y + t), point(left.x + t, left.y),
                         point(bottom.x, bottom.y - t)};
        fill_polygon(display, drawable, inner, core, 4, Convex);
    }
}

void MLDrawRadio(MLObject* menu, int x, int y, int size, int t, int set, int select) {
    if (!menu || !menu->window || !menu->connection || !menu->connection->display) return;
    // The clear is skipped for a non-positive size and sends no Expose back.
    if (size > 0)
        XClearArea(menu->connection->display, menu->window, x, y, static_cast<unsigned>(size),
                   static_cast<unsigned>(size), False);
    MLDrawRadioDiamond(menu->connection, menu->window, x, y, size, t, set, select);
}

void MLDrawToggle(MLConnection* conn, Drawable drawable, int x, int y, int width, int height, int t, int set,
                  MLGCRec* light, MLGCRec* dark, MLGCRec* fill) {
    if (!conn || !conn->display || !drawable) return;
    Display* display = conn->display;
    const bool colour = ml_colour_screen(conn);
    if (!light) light = conn->select_gc;
    // Defaults: dark is the menu-text GC when set and the bottom-shadow GC otherwise; fill is the
    // inverse GC unset, the armed fill set on colour, and dark set on monochrome.
    if (!dark) dark = set ? conn->menu_text_gc : conn->bottom_shadow_gc;
    if (!fill) fill = !set ? conn->fixed_inverse_gc : colour ? conn->armed_fill_gc : dark;
    // When the fill shares a GC with an edge, a one-pixel strip of cleared background separates
    // them so the fill stays distinct from the bevel.
    const int gap = fill == dark || fill == light ? 1 : 0;
    if (width > 0 && height > 0)
        XClearArea(display, drawable, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), False);

    while (t >= 1 && (width < 2 * (t + gap) || height < 2 * (t + gap))) t--;
    // Reached when no thickness of at least 1 fits, or when t was below 1 to begin with.
    if (t < 1) {
        if (set) {
            fill_box(display, drawable, dark, x, y, width, height);
        } else {
            if (!colour) fill_box(display, drawable, fill, x, y, width, height);
            // The outline as four one-pixel bands: a line drawn around a box
            // of one or two pixels would leave it empty.
            fill_box(display, drawable, dark, x, y, width, 1);
            fill_box(display, drawable, dark, x, y + height - 1, width, 1);
            fill_box(display, drawable, dark, x, y, 1, height);
            fill_box(display, drawable, dark, x + width - 1, y, 1, height);
        }
        return;
    }
    if (set) {
        // Set: the fill sits inside the bevel and the gap, and the bevel takes dark top-left for a
        // sunken look.
        fill_box(display, drawable, fill, x + t + gap, y + t + gap, width - 2 * (t + gap), height - 2 * (t + gap));
        MLDrawBorder(conn, drawable, x, y, width, height, t, dark, light);
    } else {
        // Unset on colour the inside keeps the cleared background; on monochrome it is filled with
        // the inverse GC.
        if (!colour) fill_box(display, drawable, fill, x + t, y + t, width - 2 * t, height - 2 * t);
        MLDrawBorder(conn, drawable, x, y, width, height, t, light, dark);
    }
}

// Drawing the scroll bar: the track and the thumb, the arrows, the label of
// a horizontal bar, and what an Expose asks for.
#include <algorithm>

#include "toolkit/display/connection.h"
#include "toolkit/scrolling/arrow_geometry.h"
#include "toolkit/scrolling/scroll_bar.h"
#include "toolkit/scrolling/scroll_math.h"

namespace {

bool horizontal(const MLScrollBar* bar) { return bar->orientation == MLOrientHorizontal; }

// A rectangle given along the bar's axis (from, length) and across it
// (from, length), turned into window coordinates.
void fill_axis(MLScrollBar* bar, MLGCRec* gc, int along, int along_length, int across, int across_length) {
    if (!gc || along_length <= 0 || across_length <= 0) return;
    Display* display = bar->connection->display;
    if (horizontal(bar))
        XFillRectangle(display, bar->window, gc->gc, along, across, static_cast<unsigned>(along_length),
                       static_cast<unsigned>(across_length));
    else
        XFillRectangle(display, bar->window, gc->gc, across, along, static_cast<unsigned>(across_length),
                       static_cast<unsigned>(along_length));
}

void fill_rect(MLScrollBar* bar, MLGCRec* gc, int x, int y, int width, int height) {
    if (!gc || width <= 0 || height <= 0) return;
    XFillRectangle(bar->connection->display, bar->window, gc->gc, x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
}

// The box of an arrow button.
XRectangle arrow_box(const MLScrollBar* bar, int which) {
    const int w = bar->width, h = bar->height;
    auto box = [](int x, int y, int bw, int bh) {
        return XRectangle{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(std::max(bw, 0)),
                          static_cast<unsigned short>(std::max(bh, 0))};
    };
    if (horizontal(bar)) return which == 0 ? box(bar->label_width, 0, h - 1, h) : box(w - h + 1, 0, h - 1, h);
    return which == 0 ? box(0, 0, w, w - 1) : box(0, h - w + 1, w, w - 1);
}

void draw_label(MLScrollBar* bar) {
    MLConnection* conn = bar->connection;
    MLFontRec* font = conn->common.font ? conn->common.font : conn->default_font;
    if (!bar->label || !font || !font->font || !conn->text_gc) return;
    const XFontStruct* fs = font->font;
    const int baseline = (bar->height - fs->ascent - fs->descent + 1) / 2 + fs->ascent;
    XDrawString(conn->display, bar->window, conn->text_gc->gc, 0, baseline, bar->label, bar->label_length);
}

}  // namespace

void ml_scroll_bar_draw_thumb(MLScrollBar* bar, int force) {
    const int position = ml_scroll_thumb_position(bar);
    if (!force && position == bar->thumb_position) return;
    bar->thumb_position = static_cast<int16_t>(position);
    if (!bar->window || !bar->connection->display) return;

    const int shadow = bar->shadow_width;
    const int start = bar->arrow_length;
    const int thickness = horizontal(bar) ? bar->height : bar->width;
    const int drawn = ml_scroll_drawn_thumb(bar);
    // The track before and after the thumb, inset by the shadow at the sides.
    fill_axis(bar, bar->track_gc, start, position, shadow, thickness - 2 * shadow);
    fill_axis(bar, bar->track_gc, start + position + drawn, bar->track - position - drawn, shadow,
              thickness - 2 * shadow);
    // The thumb: a raised box filled with the select GC.
    const int across = thickness - 2 * shadow - 2;
    fill_axis(bar, bar->select_gc, start + position + shadow, drawn - 2 * shadow, 2 * shadow + 1, across - 2 * shadow);
    if (horizontal(bar))
        MLDrawBorder(bar->connection, bar->window, start + position, shadow + 1, drawn, across, shadow, bar->top_gc,
                     bar->bottom_gc);
    else
        MLDrawBorder(bar->connection, bar->window, shadow + 1, start + position, across, drawn, shadow, bar->top_gc,
                     bar->bottom_gc);
}

void ml_scroll_bar_draw_arrow(MLScrollBar* bar, int which) {
    if (!bar->window || !bar->connection->display) return;
    MLScrollArrow& arrow = bar->arrows[which];
    const XRectangle box = arrow_box(bar, which);
    // Worked out on every draw: the first box of a horizontal bar moves with
    // its label, and the arithmetic costs less than the polygons' requests.
    ml_scroll_arrow_geometry(&arrow, box.x, box.y, box.width, box.height, bar->shadow_width);

    const int shadow = bar->shadow_width;
    fill_rect(bar, bar->track_gc, box.x + shadow, box.y + shadow, box.width - 2 * shadow, box.height - 2 * shadow);
    Display* display = bar->connection->display;
    if (bar->select_gc) XFillPolygon(display, bar->window, bar->select_gc->gc, arrow.face, 3, Convex, CoordModeOrigin);
    // Arrows pointing up or left are lit on their long side when released;
    // the others the opposite way; a pressed arrow swaps its bands.
    const bool lit_first = arrow.direction == MLArrowUp || arrow.direction == MLArrowLeft;
    const bool dark_band6 = lit_first != (arrow.pressed != 0);
    MLGCRec* band6 = dark_band6 ? bar->bottom_gc : bar->top_gc;
    MLGCRec* band4 = dark_band6 ? bar->top_gc : bar->bottom_gc;
    if (band6) XFillPolygon(display, bar->window, band6->gc, arrow.band6, 6, Complex, CoordModeOrigin);
    if (band4) XFillPolygon(display, bar->window, band4->gc, arrow.band4, 4, Complex, CoordModeOrigin);
}

void ml_scroll_bar_expose(MLScrollBar* bar, const XExposeEvent* event) {
    const int b = horizontal(bar) ? event->x : event->y;
    const int a = b + (horizontal(bar) ? event->width : event->height);
    if (horizontal(bar) && b < bar->label_width) draw_label(bar);
    const int left = std::max(event->x, static_cast<int>(bar->label_width));
    fill_rect(bar, bar->track_gc, left, event->y, event->x + event->width - left, event->height);
    if (a > bar->label_width && b < bar->arrow_length) ml_scroll_bar_draw_arrow(bar, 0);
    const int track_end = bar->arrow_length + bar->track;
    if (a > bar->arrow_length && b < track_end) ml_scroll_bar_draw_thumb(bar, 1);
    if (a > track_end) ml_scroll_bar_draw_arrow(bar, 1);
    if (event->count == 0)
        MLDrawBorder(bar->connection, bar->window, bar->label_width, 0, bar->width - bar->label_width, bar->height,
                     bar->shadow_width, bar->bottom_gc, bar->top_gc);
}

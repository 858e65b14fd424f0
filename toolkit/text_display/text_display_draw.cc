// Drawing the text display: rows and spans of cells, the selection's
// highlight, exposures and the window's scroll.
#include <algorithm>

#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"
#include "toolkit/text_display/text_display.h"

namespace {

// Reset before each copy in ml_text_display_scroll_window; when set, the pending GraphicsExpose
// events are not processed.
bool copy_failed = false;

// Notes a failed CopyArea; every other error of the scroll is ignored.
int note_copy_error(Display*, XErrorEvent* error) {
    if (error->request_code == 62) copy_failed = true;
    return 0;
}

// first..last are inclusive columns. An image string also paints its cells' background. The
// baseline is b + ascent + row × line_height; for example, shadow 2, ascent 11, line height 14 and
// row 3 give y = 55.
void draw_cells(MLTextDisplay* d, const MLGCRec* gc, int row, int first, int last) {
    if (last < first) return;
    const int b = d->shadow_width;
    XDrawImageString(d->connection->display, d->window, gc->gc, b + first * d->char_width,
                     b + d->ascent + row * d->line_height, ml_text_cells_of(d, row) + first, last - first + 1);
}

}  // namespace

// Every condition must hold: a window, an open display, an Expose already seen, both GCs and the
// cell buffer.
bool ml_text_display_drawable(MLTextDisplay* d) {
    return d->window && d->connection->display && (d->flags & MLObjectExposed) && d->text_gc && d->reverse_gc &&
           d->cells;
}

void ml_text_display_draw_span(MLTextDisplay* d, int row, int first_column, int last_column) {
    if (!ml_text_display_drawable(d) || row < 0 || row >= d->rows) return;
    // Rows never written keep the window's cleared background and are not drawn.
    if (*ml_text_mark_of(d, row) != MLTextRowUsed) return;
    first_column = std::max(first_column, 0);
    last_column = std::min<int>(last_column, d->columns - 1);
    if (last_column < first_column) return;
    if (!d->owns_selection || d->selection_length <= 0) {
        draw_cells(d, d->text_gc, row, first_column, last_column);
        return;
    }
    // The cells of the span inside the selection in reverse, the others plain.
    const long row_start = static_cast<long>(row) * d->columns;
    // The selection is turned into columns of this row, clamped to 0..columns. With 80 columns and
    // selection 170..250, row 2 (starting at 160) gives 10..80, so columns 10–79 are drawn
    // reversed; row 3 (starting at 240) gives 0..10.
    const int selected_first = static_cast<int>(std::clamp<long>(d->selection_start - row_start, 0, d->columns));
    const int selected_end = static_cast<int>(std::clamp<long>(d->selection_end - row_start, 0, d->columns));
    // The span is drawn in three pieces: before, inside and after the selection. An empty piece
    // returns early in draw_cells.
    draw_cells(d, d->text_gc, row, first_column, std::min(last_column, selected_first - 1));
    draw_cells(d, d->reverse_gc, row, std::max(first_column, selected_first), std::min(last_column, selected_end - 1));
    draw_cells(d, d->text_gc, row, std::max(first_column, selected_end), last_column);
}

void ml_text_display_draw_rows(MLTextDisplay* d, int first_row, int last_row) {
    for (int row = std::max(first_row, 0); row <= last_row && row < d->rows; ++row)
        ml_text_display_draw_span(d, row, 0, d->columns - 1);
}

void ml_text_display_expose(MLTextDisplay* d, const XExposeEvent& expose) {
    if (d->char_width > 0 && d->line_height > 0) {
        const int b = d->shadow_width;
        // The exposed pixel rectangle is converted to cell indexes, and out-of-range columns are
        // clamped in ml_text_display_draw_span. With shadow 2, char width 7 and x 30..59, columns
        // 4..8 are redrawn.
        const int first_column = (expose.x - b) / d->char_width;
        const int last_column = (expose.x + expose.width - 1 - b) / d->char_width;
        const int first_row = (expose.y - b) / d->line_height;
        const int last_row = (expose.y + expose.height - 1 - b) / d->line_height;
        for (int row = std::max(first_row, 0); row <= last_row && row < d->rows; ++row)
            ml_text_display_draw_span(d, row, first_column, last_column);
    }
    // The border is drawn once, on the last exposure of a series (count 0).
    if (expose.count == 0 && d->window && d->connection->display) {
        MLConnection* conn = d->connection;
        MLDrawBorder(conn, d->window, 0, 0, d->width, d->height, d->shadow_width, conn->select_gc,
                     conn->bottom_shadow_gc);
    }
}

void ml_text_display_show_selection(MLTextDisplay* d) {
    const int columns = d->columns > 0 ? d->columns : 1;
    const int first_row = d->selection_start / columns;
    // The last row comes from end − 1, but never from below start, so an empty selection maps to
    // the start's row.
    const int last_row = std::max(d->selection_end - 1, d->selection_start) / columns;
    const int old_first = d->drawn_first_row, old_last = d->drawn_last_row;
    if (!d->owns_selection) {
        // After ownership is lost, the rows last drawn as selected are redrawn plain.
        ml_text_display_draw_rows(d, old_first, old_last);
    } else {
        // Rows whose selected state may have changed: the union of the old
        // and the new selection's rows.
        ml_text_display_draw_rows(d, std::min(old_first, first_row), std::max(old_last, last_row));
    }
    d->drawn_first_row = first_row;
    d->drawn_last_row = last_row;
    d->drawn_first_column = static_cast<int16_t>(d->selection_start % columns);
    d->drawn_last_column = static_cast<int16_t>(d->selection_end % columns);
}

void ml_text_display_scroll_window(MLTextDisplay* d, int n) {
    if (!ml_text_display_drawable(d) || n <= 0) return;
    Display* display = d->connection->display;
    const int b = d->shadow_width;
    const int width = d->columns * d->char_width;
    n = std::min<int>(n, d->rows);
    // When n equals rows, nothing survives the scroll and only the clear below runs.
    if (n < d->rows) {
        copy_failed = false;
        // The error handler is swapped only for the copy; the previous handler is restored
        // afterwards.
        XErrorHandler previous = XSetErrorHandler(note_copy_error);
        XCopyArea(display, d->window, d->window, d->text_gc->gc, b, b + n * d->line_height, b + width,
                  (d->rows - n) * d->line_height, b, b);
        // After the round trip the copy's graphics exposures (or its
        // NoExpose) are all in the queue.
        XSync(display, False);
        XEvent event;
        while (XCheckTypedWindowEvent(display, d->window, Expose, &event)) ml_text_display_expose(d, event.xexpose);
        // Graphics exposures mark areas the copy could not take from the window. The loop ends at
        // count 0, or at once if the copy failed.
        while (!copy_failed && XCheckTypedWindowEvent(display, d->window, GraphicsExpose, &event)) {
            XExposeEvent area{};
            area.x = event.xgraphicsexpose.x;
            area.y = event.xgraphicsexpose.y;
            area.width = event.xgraphicsexpose.width;
            area.height = event.xgraphicsexpose.height;
            area.count = 1;  // the border needs no drawing for a graphics exposure
            ml_text_display_expose(d, area);
            if (event.xgraphicsexpose.count == 0) break;
        }
        // The NoExpose that a copy needing no repair produces is removed from the queue.
        XCheckTypedWindowEvent(display, d->window, NoExpose, &event);
        XSetErrorHandler(previous);
    }
    // What the copy uncovered: the last n rows, now empty.
    XClearArea(display, d->window, b, b + (d->rows - n) * d->line_height, width, n * d->line_height, False);
}

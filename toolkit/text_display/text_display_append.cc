// Appending text: expansion of newlines and wrapping into cells, scrolling
// or growing when the grid is full, and following the end inside a pane.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/text_display/text_display.h"

namespace {

// The text as it lands in the cells: a newline becomes the spaces up to the
// row's end, and with printable-only set other characters are dropped.
char* expand(const MLTextDisplay* d, const char* text, size_t length, size_t* out_length) {
    size_t room = length * 2 + 1;
    char* out = static_cast<char*>(MemMalloc(room));
    size_t used = 0;
    int count = d->column;
    auto reserve = [&](size_t more) {
        if (used + more <= room) return true;
        room = std::max(room + room / 2, used + more + 100);
        char* grown = static_cast<char*>(MemRealloc(out, room));
        if (!grown) return false;
        out = grown;
        return true;
    };
    for (size_t i = 0; out && i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            const size_t pad = count < d->columns ? static_cast<size_t>(d->columns - count) : 0;
            if (!reserve(pad)) goto failed;
            memset(out + used, ' ', pad);
            used += pad;
            count = 0;
            continue;
        }
        if (d->printable_only && (c < 32 || c > 126)) continue;
        if (!reserve(1)) goto failed;
        if (count >= d->columns) count = 0;
        out[used++] = static_cast<char>(c);
        ++count;
    }
    if (!out) goto failed;
    *out_length = used;
    return out;
failed:
    fputs("TextDisplay: realloc failed when adding text\n", stderr);
    MemFree(out);
    return nullptr;
}

// Moves the cells up by n rows; the window follows at the end of the append.
void scroll_cells(MLTextDisplay* d, int n) {
    const long shift = static_cast<long>(n) * d->columns;
    const long kept = static_cast<long>(d->rows - n) * d->columns;
    memmove(d->cells, d->cells + shift, kept);
    memset(d->cells + kept, ' ', shift);
    char* marks = ml_text_mark_of(d, 0);
    memmove(marks, marks + n, d->rows - n);
    memset(marks + d->rows - n, MLTextRowEmpty, n);
    d->line = static_cast<int16_t>(d->line - n);
    d->selection_start = std::max<long>(0, d->selection_start - shift);
    d->selection_end = std::max<long>(0, d->selection_end - shift);
    d->selection_length = d->selection_end - d->selection_start;
    d->drawn_first_row = std::max(0, d->drawn_first_row - n);
    d->drawn_last_row = std::max(0, d->drawn_last_row - n);
    d->drawn_first_column = static_cast<int16_t>(d->selection_start % d->columns);
    d->drawn_last_column = static_cast<int16_t>(d->selection_end % d->columns);
    d->pending_scroll += n;
    d->dirty_first_row = std::max(0, d->dirty_first_row - n);
}

// Grows the grid (and the window) by n rows, inside the buffer's capacity.
void grow(MLTextDisplay* d, int n) {
    d->rows = static_cast<int16_t>(d->rows + n);
    d->cell_count = static_cast<int32_t>(d->rows) * d->columns;
    MLArg height{MLArgHeight, d->height + n * d->line_height};
    MLSetBaseArgs(d, &height, 1);
}

// Makes room for one more row when the grid is full.
void make_room(MLTextDisplay* d) {
    if (d->line < d->rows) return;
    if (d->rows < d->max_rows && d->rows < d->capacity_rows)
        grow(d, 1);
    else
        scroll_cells(d, 1);
}

}  // namespace

MLObject* MLTextDisplayAddString(MLObject* object, const char* text, int length) {
    auto* d = static_cast<MLTextDisplay*>(object);
    if (!d || !text || length <= 0 || !d->cells || d->columns <= 0) return d;
    size_t size = 0;
    char* expanded = expand(d, text, static_cast<size_t>(length), &size);
    if (!expanded) return d;

    d->pending_scroll = 0;
    d->dirty_first_row = d->line;
    const bool draw_now = ml_text_display_drawable(d);
    const char* rest = expanded;
    size_t left = size;
    while (left > 0) {
        make_room(d);
        const size_t room = static_cast<size_t>(d->columns - d->column);
        const size_t piece = std::min(left, room);
        memcpy(ml_text_cells_of(d, d->line) + d->column, rest, piece);
        *ml_text_mark_of(d, d->line) = MLTextRowUsed;
        // Once a scroll is pending the window is brought up to date at the
        // end, in one copy, instead of row by row.
        if (draw_now && d->pending_scroll == 0)
            ml_text_display_draw_span(d, d->line, d->column, static_cast<int>(d->column + piece) - 1);
        rest += piece;
        left -= piece;
        if (piece == room) {
            d->column = 0;
            d->line = static_cast<int16_t>(d->line + 1);
        } else {
            d->column = static_cast<int16_t>(d->column + piece);
        }
    }
    if (d->pending_scroll > 0 && draw_now) {
        ml_text_display_scroll_window(d, std::min<int>(d->pending_scroll, d->rows));
        ml_text_display_draw_rows(d, d->dirty_first_row, std::min<int>(d->line, d->rows - 1));
    }
    d->pending_scroll = 0;
    ml_text_display_follow_end(d);
    MemFree(expanded);
    return d;
}

MLObject* MLTextDisplaySetText(MLObject* object, const char* text, int length) {
    auto* d = static_cast<MLTextDisplay*>(object);
    if (!d) return d;
    d->line = d->column = 0;
    d->selection_start = d->selection_end = d->selection_length = 0;
    d->drawn_first_row = d->drawn_last_row = 0;
    d->drawn_first_column = d->drawn_last_column = 0;
    d->anchor = MLAnchorEnd;
    d->click_mode = MLClickCharacters;
    if (d->cells) memset(d->cells, ' ', static_cast<size_t>(d->capacity_rows) * (d->columns + 1));
    MLConnection* conn = d->connection;
    if (d->window && conn->display) {
        const int b = d->shadow_width;
        const int width = d->width - 2 * b, height = d->height - 2 * b;
        if (width > 0 && height > 0) XClearArea(conn->display, d->window, b, b, width, height, False);
    }
    return MLTextDisplayAddString(d, text, length);
}

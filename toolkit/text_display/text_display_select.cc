// Selecting text with the pointer (characters, words and lines with
// multiple clicks) and offering it as the string selections.
#include <X11/Xatom.h>

#include <algorithm>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/selection/selection.h"
#include "toolkit/text_display/text_display.h"

namespace {

// The cell under the pointer. Rounded to the nearer cell edge; the column
// is held to columns - 1 on a press and to columns during a drag.
int32_t pointer_cell(const MLTextDisplay* d, int x, int y, int column_limit, bool rounded = true) {
    // The column rounds to the nearer cell edge by adding half a character width before dividing.
    // For example, with char_width 8 and shadow_width 2, x = 13 gives (13 + 4 - 2) / 8 = 1 and x =
    // 15 gives 2; unrounded, both give 1. A column left of the text counts as 0.
    const int b = d->shadow_width;
    int column = (x + (rounded ? d->char_width / 2 : 0) - b) / d->char_width;
    column = std::min(column, column_limit);
    const int row = (y - b) / d->line_height;
    // The product is taken in long so that row times columns cannot overflow before the clamp
    // holds the cell to 0..cell_count.
    long cell = static_cast<long>(row) * d->columns + std::max(column, 0);
    return static_cast<int32_t>(std::clamp<long>(cell, 0, d->cell_count));
}

// The bound of the run of cells of one character class around a cell:
// direction -1 gives the run's first cell, +1 one past its last.
int32_t word_bound(MLTextDisplay* d, int32_t cell, int direction) {
    // With no cells every bound is 0, and the clamp below never gets the upper bound -1.
    if (d->cell_count <= 0) return 0;
    cell = std::clamp<int32_t>(cell, 0, d->cell_count - 1);
    const unsigned char* classes = d->connection->char_classes;
    // The cell's byte is read as unsigned before it indexes the connection's class table, so bytes
    // above 127 never give a negative index.
    const auto class_of = [&](int32_t c) { return classes[static_cast<unsigned char>(d->cells[c])]; };
    const unsigned char own = class_of(cell);
    // With all letters in one class and the blank in another, take "ab cd" and cell 1: going
    // backward gives 0 and going forward gives 2, one past 'b'.
    if (direction < 0) {
        while (cell > 0 && class_of(cell - 1) == own) --cell;
        return cell;
    }
    while (cell + 1 < d->cell_count && class_of(cell + 1) == own) ++cell;
    return cell + 1;
}

// Integer division finds the row's first cell. With 80 columns, cell 165 gives 160.
int32_t row_start(const MLTextDisplay* d, int32_t cell) { return cell / d->columns * d->columns; }
// Gives one past the row's last cell, capped at cell_count. A cell equal to cell_count counts as
// being in the last row: with 165 cells and 80 columns, cell 165 becomes 164, then 160, then 240,
// and is capped to 165.
int32_t row_end(const MLTextDisplay* d, int32_t cell) {
    return std::min(row_start(d, std::min(cell, d->cell_count - 1)) + d->columns, d->cell_count);
}

// The start and end bounds a cell snaps to in the present mode.
int32_t snap_start(MLTextDisplay* d, int32_t cell) {
    // In character mode the cell is returned unchanged.
    if (d->click_mode == MLClickWords) return word_bound(d, cell, -1);
    if (d->click_mode == MLClickLines) return row_start(d, std::min(cell, d->cell_count - 1));
    return cell;
}
int32_t snap_end(MLTextDisplay* d, int32_t cell) {
    // An end is exclusive, so the cell before it decides the snap. An end at 5 means cell 4 is the
    // last one selected, and the word or row that holds cell 4 fixes the new end. An end at 0
    // looks at cell 0.
    if (d->click_mode == MLClickWords) return cell > 0 ? word_bound(d, cell - 1, +1) : word_bound(d, 0, +1);
    if (d->click_mode == MLClickLines) return row_end(d, cell > 0 ? cell - 1 : 0);
    return cell;
}

// The unrounded pointer takes the cell under the pointer rather than the nearer edge. Button 1
// selects the word there. Any other button grows the present selection: the start moves only if
// the pointer is before it, the end moves only if the pointer is at or past it, and then both snap
// to whole words.
void select_words(MLTextDisplay* d, const XButtonEvent& press) {
    const int32_t pointer = pointer_cell(d, press.x, press.y, d->columns - 1, false);
    if (press.button == Button1) {
        d->selection_start = word_bound(d, pointer, -1);
        d->selection_end = word_bound(d, pointer, +1);
        return;
    }
    const int32_t start = pointer <= d->selection_start ? pointer : d->selection_start;
    const int32_t last = d->selection_end > d->selection_start ? d->selection_end - 1 : d->selection_end;
    d->selection_start = word_bound(d, start, -1);
    d->selection_end = word_bound(d, pointer >= d->selection_end ? pointer : last, +1);
}

// Takes the span that covers both the pointer cell and the present selection, widened to whole
// rows. With 80 columns, a selection of 85..90 and the pointer at 10 gives a new selection of
// 0..160.
void select_lines(MLTextDisplay* d, const XButtonEvent& press) {
    const int32_t pointer = pointer_cell(d, press.x, press.y, d->columns - 1, false);
    const int32_t first = std::min(pointer, d->selection_start);
    const int32_t last = std::max(pointer, d->selection_end > 0 ? d->selection_end - 1 : 0);
    d->selection_start = row_start(d, std::min(first, d->cell_count - 1));
    d->selection_end = row_end(d, last);
}

// A press in the present mode: button 1 starts afresh, button 3 moves the
// nearer end.
void ordinary_press(MLTextDisplay* d, const XButtonEvent& press) {
    // On a press the column is held to columns - 1, so a press never lands beyond a row's last
    // cell.
    const int32_t cell = pointer_cell(d, press.x, press.y, d->columns - 1);
    if (press.button == Button1) {
        // Button 1 starts an empty selection at the cell. Ownership is given up here; settle takes
        // it again once the selection has length.
        if (d->owns_selection) MLDisownStringSelections(d);
        d->selection_start = d->selection_end = cell;
        d->anchor = MLAnchorEnd;
        return;
    }
    // If button 3 is pressed while this display does not own a non-empty selection, it starts
    // afresh instead of extending bounds that belong to no owned selection.
    if (!d->owns_selection && d->selection_length > 0) {
        d->selection_start = d->selection_end = cell;
        d->anchor = MLAnchorEnd;
        return;
    }
    // Whichever end is nearer the pointer moves. With start 10 and length 20 the midpoint is 20:
    // cell 25 moves the end and cell 15 moves the start. The anchor records which end later motion
    // drags.
    if (cell > d->selection_start + d->selection_length / 2) {
        d->selection_end = snap_end(d, cell);
        d->anchor = MLAnchorEnd;
    } else {
        d->selection_start = snap_start(d, cell);
        d->anchor = MLAnchorStart;
    }
}

void press(MLTextDisplay* d, const XButtonEvent& event) {
    // Motion events change the selection only while this flag is set.
    d->button_held = 1;
    // A press within MLTextMultiClickTime of the last counted release adds a click; a last_release
    // of 0 means there was none yet. Otherwise button 1, or any press without ownership, restarts
    // the count at 1. A button 3 press while owning keeps the count, so it extends in the current
    // mode.
    if (event.time - d->last_release < MLTextMultiClickTime && d->last_release)
        ++d->click_count;
    else if (event.button == Button1 || !d->owns_selection)
        d->click_count = 1;
    // Two clicks select words and three select rows. Any other count resets to a single click in
    // character mode below, so a fourth click starts over.
    const int wanted = d->click_count == 2 ? MLClickWords : d->click_count == 3 ? MLClickLines : 0;
    // Entering a new mode selects at once and leaves the anchor undecided, so the first drag picks
    // which end follows. A press in the mode already in use, such as a button 3 extension in word
    // mode, goes to ordinary_press, which snaps with the mode's bounds.
    if (wanted && wanted != d->click_mode) {
        d->click_mode = static_cast<int16_t>(wanted);
        if (wanted == MLClickWords)
            select_words(d, event);
        else
            select_lines(d, event);
        d->anchor = MLAnchorUndecided;
        return;
    }
    if (!wanted) {
        d->click_count = 1;
        d->click_mode = MLClickCharacters;
    }
    ordinary_press(d, event);
}

void motion(MLTextDisplay* d, const XMotionEvent& event) {
    // During a drag the column may reach columns itself, so dragging right of a row's last
    // character includes that character.
    const int32_t cell = pointer_cell(d, event.x, event.y, d->columns);
    // While the anchor is undecided, motion inside the selection changes nothing. The first motion
    // outside it only fixes which end moves.
    if (d->anchor == MLAnchorUndecided) {
        if (cell > d->selection_end)
            d->anchor = MLAnchorEnd;
        else if (cell < d->selection_start)
            d->anchor = MLAnchorStart;
        return;
    }
    if (d->anchor == MLAnchorEnd) {
        if (cell >= d->selection_start) {
            d->selection_end = snap_end(d, cell);
            return;
        }
        // Crossed the start: the start becomes the fixed end.
        d->selection_end = snap_end(d, d->selection_start + 1);
        d->selection_start = snap_start(d, cell);
        d->anchor = MLAnchorStart;
        return;
    }
    if (cell <= d->selection_end) {
        d->selection_start = snap_start(d, cell);
        return;
    }
    // Works the same way in reverse: the old end's last selected cell snaps to become the new
    // start.
    d->selection_start = snap_start(d, d->selection_end > 0 ? d->selection_end - 1 : 0);
    d->selection_end = snap_end(d, cell);
    d->anchor = MLAnchorEnd;
}

// After a press or a motion: the length, the ownership and the highlight.
void settle(MLTextDisplay* d) {
    // The end is clamped first and the start is then held to the end, so the length is never
    // negative.
    d->selection_end = std::clamp(d->selection_end, 0, d->cell_count);
    d->selection_start = std::clamp(d->selection_start, 0, d->selection_end);
    d->selection_length = d->selection_end - d->selection_start;
    // Ownership is claimed only when there is text to offer. The owner's return value is stored as
    // the flag.
    if (!d->owns_selection && d->selection_length > 0)
        d->owns_selection =
            static_cast<int16_t>(MLOwnStringSelections(d, ml_text_display_convert, ml_text_display_lose));
    ml_text_display_show_selection(d);
}

}  // namespace

int ml_text_display_buttons(MLTextDisplay* d, XEvent* event) {
    // Without cells or with a zero character size no cell can be computed, and pointer_cell would
    // divide by zero. The event still counts as handled unless it is motion with no button held.
    if (!d->cells || d->char_width <= 0 || d->line_height <= 0) return event->type != MotionNotify || d->button_held;
    switch (event->type) {
    case ButtonPress:
        // Only buttons 1 and 3 select; the display still claims presses of other buttons.
        if (event->xbutton.button != Button1 && event->xbutton.button != Button3) return 1;
        press(d, event->xbutton);
        settle(d);
        return 1;
    case MotionNotify:
        if (!d->button_held) return 0;
        MLCompressMotion(event);
        // Motion arriving while neither button 1 nor button 3 is in the state is claimed but
        // changes nothing.
        if (event->xmotion.state & (Button1Mask | Button3Mask)) {
            motion(d, event->xmotion);
            settle(d);
        }
        return 1;
    case ButtonRelease:
        d->button_held = 0;
        // Only releases of buttons 1 and 3 time the next multi-click.
        if (event->xbutton.button == Button1 || event->xbutton.button == Button3) d->last_release = event->xbutton.time;
        ml_text_display_show_selection(d);
        return 1;
    default: return 0;
    }
}

int ml_text_display_convert(MLObject* object, Atom, Atom target, Atom* type, void** value, unsigned long* length,
                            int* format) {
    auto* d = static_cast<MLTextDisplay*>(object);
    if (!d || !d->cells) return 0;
    MLConnection* conn = d->connection;
    if (target == conn->targets) {
        // Format 32 items are longs on the client side.
        auto* atoms = static_cast<Atom*>(MemMalloc(sizeof(Atom)));
        if (!atoms) return 0;
        atoms[0] = XA_STRING;
        *type = XA_ATOM;
        *value = atoms;
        *length = 1;
        *format = 32;
        return 1;
    }
    // The text is Latin-1: asked for another type (UTF8_STRING) it refuses,
    // and the requestor falls back to STRING instead of taking Latin-1 bytes
    // for the type it asked for.
    if (target != XA_STRING && (!conn->display || target != XInternAtom(conn->display, "TEXT", False))) return 0;
    // The bounds are clamped again so that the copy never reads outside the cells.
    const int32_t start = std::clamp(d->selection_start, 0, d->cell_count);
    const int32_t end = std::clamp(d->selection_end, start, d->cell_count);
    const size_t selected = static_cast<size_t>(end - start);
    // The buffer holds the selected bytes, one newline for each row touched, and a terminator. A
    // selection from cell 70 to 170 with 80 columns spans 100 cells over rows 0 to 2, and 100 / 80
    // + 2 is 3 rows.
    const size_t rows = selected / d->columns + 2;
    char* text = static_cast<char*>(MemMalloc(selected + rows + 1));
    if (!text) return 0;
    size_t used = 0;
    // Each pass takes the selected part of one row, drops its trailing blanks, and adds a newline
    // only if the part reaches the row's end. A selection that ends in the middle of a row gets no
    // newline.
    for (int32_t from = start; from < end;) {
        const int32_t stop = std::min(row_start(d, from) + static_cast<int32_t>(d->columns), end);
        int32_t last = stop;
        while (last > from && d->cells[last - 1] == ' ') --last;  // never before the row's first selected cell
        memcpy(text + used, d->cells + from, static_cast<size_t>(last - from));
        used += static_cast<size_t>(last - from);
        if (stop == row_start(d, from) + d->columns) text[used++] = '\n';
        from = stop;
    }
    while (used > 0 && text[used - 1] == ' ') --used;
    text[used] = 0;
    // The display keeps the selected cells as they were converted.
    char* copy = static_cast<char*>(MemMalloc(selected + 1));
    if (copy) {
        memcpy(copy, d->cells + start, selected);
        copy[selected] = 0;
    }
    MemFree(d->selection_copy);
    d->selection_copy = copy;
    *type = XA_STRING;
    *value = text;
    *length = used;
    *format = 8;
    return 1;
}

void ml_text_display_lose(MLObject* object, Atom) {
    auto* d = static_cast<MLTextDisplay*>(object);
    // This does nothing if the display does not own the selection. Otherwise it drops the flag and
    // the copy, then redraws so the highlight goes away.
    if (!d->owns_selection) return;
    d->owns_selection = 0;
    MemFree(d->selection_copy);
    d->selection_copy = nullptr;
    ml_text_display_show_selection(d);
}

// The text display: a read-only grid of character cells in a fixed-width
// font to which a program appends text, like a log console. It wraps, scrolls
// or grows up to a row limit, keeps an enclosing pane at its newest line, and
// lets the user select characters, words or lines and offer them to other
// clients as the string selections.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

#include "toolkit/object/object.h"

struct MLFontRec;
struct MLGCRec;

// Display flags.
enum MLTextDisplayFlag : unsigned long {
    MLTextDisplaySolid = 0x1,  // solid background instead of the highlight colour
};

// Anchor states: which end of the selection the pointer moves.
enum MLTextAnchor : int16_t {
    MLAnchorStart = 1,
    MLAnchorEnd = 2,
    MLAnchorUndecided = 3,
};

// Click modes.
enum MLTextClickMode : int16_t {
    MLClickCharacters = 1,
    MLClickWords = 2,
    MLClickLines = 3,
};

// Row mark bytes behind the cells.
constexpr char MLTextRowUsed = '.';
constexpr char MLTextRowEmpty = ' ';
// Rows, columns and the row limit are held to 1..MLTextDisplayMaxCount.
constexpr int MLTextDisplayMaxCount = 32767;
// Presses closer than this to the last release count as one multi-click.
constexpr Time MLTextMultiClickTime = 250;

struct MLTextDisplay : MLObject {
    MLFontRec* font;
    MLGCRec* text_gc;
    MLGCRec* reverse_gc;
    // capacity_rows x columns characters, then capacity_rows row marks.
    char* cells;
    char* selection_copy;  // the selected cells as last converted, or null
    int16_t rows, columns, max_rows;
    int16_t capacity_rows;  // rows the cell buffer holds
    int32_t cell_count;     // rows x columns
    int16_t line, column;   // where the next text goes
    int16_t follow_end;
    int16_t owns_selection;
    int16_t anchor;
    int16_t click_mode, click_count, button_held;
    int16_t printable_only;
    int32_t selection_start, selection_end, selection_length;  // cell indexes, end exclusive
    int32_t drawn_first_row, drawn_last_row;                   // the selection as last drawn
    int16_t drawn_first_column, drawn_last_column;
    Time last_release;
    unsigned long display_flags;
    int16_t char_width, line_height, ascent;
    // Rows scrolled by the append in progress whose window copy is still to
    // be done, and the first row it wrote (drawn together at its end).
    int32_t pending_scroll;
    int32_t dirty_first_row;
};

extern MLClassRec MLTextDisplayClassRec;

MLObject* MLCreateTextDisplay(MLConnection* conn, MLObject* parent, MLArg* args, int count);
int MLPrepareTextDisplay(MLObject* display, MLArg* args, int count);
int MLDestroyTextDisplay(MLObject* display, int destroy_window);
int MLTextDisplayInit(MLObject* display, int map);
int MLSetTextDisplay(MLObject* display, MLArg* args, int count);
int MLTextDisplayEventHandler(MLObject* display, XEvent* event);
MLObject* MLTextDisplayAddString(MLObject* display, const char* text, int length);
MLObject* MLTextDisplaySetText(MLObject* display, const char* text, int length);

// ---- toolkit-internal, shared by the display's sources -------------------------
// The cell and the row mark of row r.
inline char* ml_text_cells_of(MLTextDisplay* d, int row) { return d->cells + static_cast<long>(row) * d->columns; }
inline char* ml_text_mark_of(MLTextDisplay* d, int row) {
    return d->cells + static_cast<long>(d->capacity_rows) * d->columns + row;
}
bool ml_text_display_drawable(MLTextDisplay* d);
void ml_text_display_draw_span(MLTextDisplay* d, int row, int first_column, int last_column);
void ml_text_display_draw_rows(MLTextDisplay* d, int first_row, int last_row);
void ml_text_display_show_selection(MLTextDisplay* d);
void ml_text_display_expose(MLTextDisplay* d, const XExposeEvent& expose);
// Moves the window's text up by n rows and clears what it uncovers.
void ml_text_display_scroll_window(MLTextDisplay* d, int n);
int ml_text_display_buttons(MLTextDisplay* d, XEvent* event);
int ml_text_display_convert(MLObject* object, Atom selection, Atom target, Atom* type, void** value,
                            unsigned long* length, int* format);
void ml_text_display_lose(MLObject* object, Atom selection);
// Inside a pane with the follow-end flag: scrolls the pane so that the
// current line is in its viewport.
void ml_text_display_follow_end(MLTextDisplay* d);
// Tells panes how to find a text display's end when their height changes.
void ml_text_display_hook_pane();

// The text display class: creation, arguments, look, window and events.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/selection/selection.h"
#include "toolkit/text_display/text_display.h"

// The slots hold the display's own procedures, in the order the class record defines; the first
// slot is left null.
MLClassRec MLTextDisplayClassRec{nullptr,           MLCreateTextDisplay, MLPrepareTextDisplay,     MLDestroyTextDisplay,
                                 MLTextDisplayInit, MLSetTextDisplay,    MLTextDisplayEventHandler};

namespace {

// Row and column arguments are held to 1..MLTextDisplayMaxCount, so 0 or -5 becomes 1 and 40000
// becomes 32767. This keeps the int16_t fields from wrapping.
int16_t held_count(intptr_t value) {
    return static_cast<int16_t>(std::clamp<intptr_t>(value, 1, MLTextDisplayMaxCount));
}

// The connection's common text font is used when it is set; otherwise the default font.
MLFontRec* text_font(MLConnection* conn) { return conn->common.textFont ? conn->common.textFont : conn->default_font; }

// The solid flag picks the solid background pixel, otherwise the highlight pixel. The window
// background and both GCs use this one value.
unsigned long background_pixel(const MLTextDisplay* d) {
    const MLConnection* conn = d->connection;
    return (d->display_flags & MLTextDisplaySolid) ? conn->solid_background_pixel : conn->highlight_pixel;
}

// A private GC with the colours of base, one of them replaced by the
// display's background, in the display's font.
MLGCRec* make_gc(MLTextDisplay* d, const MLGCRec* base, bool replace_background) {
    MLConnection* conn = d->connection;
    if (!conn->display || !base) return nullptr;
    XGCValues values{};
    // Colours are read from the connection's shared GC; if they cannot be read, no GC is made.
    if (!XGetGCValues(conn->display, base->gc, GCForeground | GCBackground, &values)) return nullptr;
    // For the text GC the background is replaced, so image strings fill their cells with the
    // display's background. For the reverse GC the foreground is replaced, so selected text is
    // drawn in the background colour over the highlight GC's background.
    if (replace_background)
        values.background = background_pixel(d);
    else
        values.foreground = background_pixel(d);
    unsigned long mask = GCForeground | GCBackground;
    if (d->font && d->font->font) {
        values.font = d->font->font->fid;
        mask |= GCFont;
    }
    // The GC is made on the connection's private window, so it can exist before MLTextDisplayInit
    // creates the display's own window.
    return MLCreateGC(conn, conn->private_window, mask, &values, MLGCPrivate);
}

// The old GCs are released first. A failed make_gc leaves a null GC, which makes
// ml_text_display_drawable false; the next MLSetTextDisplay call tries again because a GC is
// missing.
void rebuild_gcs(MLTextDisplay* d) {
    MLConnection* conn = d->connection;
    MLFreeGC(d->text_gc);
    MLFreeGC(d->reverse_gc);
    d->text_gc = make_gc(d, conn->text_gc, true);
    if (!d->text_gc) fputs("MLSetTextEntry: can't create text_gc\n", stderr);
    d->reverse_gc = make_gc(d, conn->highlight_text_gc, false);
    if (!d->reverse_gc) fputs("MLSetTextEntry: can't create rev_text_gc\n", stderr);
}

void take_font_metrics(MLTextDisplay* d) {
    const XFontStruct* info = d->font ? d->font->font : nullptr;
    if (!info) return;
    // The cell width is the widest glyph, and both sizes are kept at 1 or more. For example,
    // ascent 11 and descent 3 give a line height of 14.
    d->char_width = std::max<int16_t>(1, info->max_bounds.width);
    d->line_height = std::max<int16_t>(1, static_cast<int16_t>(info->ascent + info->descent));
    d->ascent = static_cast<int16_t>(info->ascent);
}

// A new cell buffer for the larger of rows and the row limit, all spaces;
// none when it cannot be had (appends are then refused).
void allocate_cells(MLTextDisplay* d) {
    // The old buffer is dropped and its contents are not carried over, so any grid change discards
    // the text.
    MemFree(d->cells);
    d->cells = nullptr;
    // The capacity covers the row limit, so growing needs no new buffer. With rows 24, max_rows
    // 100 and columns 80 the buffer is 100 × 81 = 8100 bytes: 8000 cells, then 100 row marks.
    d->capacity_rows = std::max(d->rows, d->max_rows);
    const size_t size = static_cast<size_t>(d->capacity_rows) * (static_cast<size_t>(d->columns) + 1);
    d->cells = static_cast<char*>(MemMalloc(size));
    if (d->cells)
        memset(d->cells, ' ', size);
    else
        d->capacity_rows = 0;
}

}  // namespace

MLObject* MLCreateTextDisplay(MLConnection* conn, MLObject* parent, MLArg* args, int count) {
    if (!conn) return nullptr;
    ml_text_display_hook_pane();
    auto* d = static_cast<MLTextDisplay*>(MemCalloc(sizeof(MLTextDisplay)));
    if (!d) return nullptr;
    _MLPrepareBaseObject(d, conn, &MLTextDisplayClassRec, parent);
    MLPrepareTextDisplay(d, args, count);
    _MLNotifyChildHandler(d, MLChildCreated);
    return d;
}

int MLPrepareTextDisplay(MLObject* object, MLArg* args, int count) {
    auto* d = static_cast<MLTextDisplay*>(object);
    // max_rows 0 means the display never grows, because make_room grows only while rows <
    // max_rows; a full grid then scrolls. cells is still null here, so MLSetTextDisplay allocates
    // it.
    d->rows = 24;
    d->columns = 80;
    d->cell_count = 24 * 80;
    d->max_rows = 0;
    d->font = MLRefFont(text_font(d->connection));
    d->anchor = MLAnchorEnd;
    d->click_mode = MLClickCharacters;
    return MLSetTextDisplay(d, args, count);
}

int MLSetTextDisplay(MLObject* object, MLArg* args, int count) {
    auto* d = static_cast<MLTextDisplay*>(object);
    MLConnection* conn = d->connection;
    // This scan runs before the base arguments are applied. natural holds the
    // MLDefaultWidth/MLDefaultHeight bits for which the size is computed below from the grid.
    const int natural = MLScanSetDefaultSizeArgs(d, args, count);
    MLSetBaseArgs(d, args, count);
    bool font_given = false, grid_given = false, changed = false;
    for (int i = 0; args && i < count; ++i) {
        const intptr_t value = args[i].value;
        switch (args[i].code) {
        case MLArgSolidBackground:
            d->display_flags = value ? d->display_flags | MLTextDisplaySolid : d->display_flags & ~MLTextDisplaySolid;
            break;
        case MLArgLabelFont: {
            MLFontRec* old = d->font;
            d->font = MLRefFont(value ? reinterpret_cast<MLFontRec*>(value) : text_font(conn));
            MLFreeFont(old);
            font_given = true;
            break;
        }
        case MLArgRows:
            d->rows = held_count(value);
            grid_given = true;
            break;
        case MLArgColumns:
            d->columns = held_count(value);
            grid_given = true;
            break;
        case MLArgFollowEnd: d->follow_end = value != 0; break;
        case MLArgMaxRows:
            d->max_rows = static_cast<int16_t>(std::clamp<intptr_t>(value, 0, MLTextDisplayMaxCount));
            break;
        case MLArgPrintableOnly: d->printable_only = value != 0; break;
        // Unknown codes are left unconsumed for other handlers and do not count as a change.
        default: continue;
        }
        args[i].code = MLArgConsumed;
        changed = true;
    }
    // The GCs carry the font id, so a font change rebuilds them. A missing GC also triggers a
    // rebuild, which covers the first call and earlier failures.
    if (font_given || !d->text_gc || !d->reverse_gc) rebuild_gcs(d);
    if (font_given || d->line_height == 0) take_font_metrics(d);
    // A new buffer holds only spaces, so the write position and the selection restart at cell 0.
    if (grid_given || !d->cells) {
        allocate_cells(d);
        d->cell_count = static_cast<int32_t>(d->rows) * d->columns;
        d->line = d->column = 0;
        d->selection_start = d->selection_end = d->selection_length = 0;
    }
    if (natural) {
        MLArg size[2];
        int n = 0;
        // Two shadow widths on each side of each axis. For example, 80 columns × 7 pixels with
        // shadow 2 gives a width of 568.
        const int border = 4 * d->shadow_width;
        if (natural & MLDefaultWidth) size[n++] = {MLArgWidth, d->columns * d->char_width + border};
        if (natural & MLDefaultHeight) size[n++] = {MLArgHeight, d->rows * d->line_height + border};
        MLSetBaseArgs(d, size, n);
    }
    if (changed || natural) _MLExposeObject(d);
    return 1;
}

int MLDestroyTextDisplay(MLObject* object, int) {
    auto* d = static_cast<MLTextDisplay*>(object);
    // The connection's selection records must never reach a display that is
    // gone: what it owns is given up first.
    if (d->owns_selection) MLDisownStringSelections(d);
    d->owns_selection = 0;
    MemFree(d->selection_copy);
    d->selection_copy = nullptr;
    MemFree(d->cells);
    d->cells = nullptr;
    // The pointers are nulled after release, so nothing later uses the freed font or GCs.
    MLFreeFont(d->font);
    MLFreeGC(d->text_gc);
    MLFreeGC(d->reverse_gc);
    d->font = nullptr;
    d->text_gc = d->reverse_gc = nullptr;
    return 1;
}

int MLTextDisplayInit(MLObject* object, int map) {
    auto* d = static_cast<MLTextDisplay*>(object);
    MLConnection* conn = d->connection;
    // The connection's event mask is kept only when its value mask includes CWEventMask. Button
    // presses, releases, motion with a button held and exposures are always added; no key events
    // are asked for.
    XSetWindowAttributes attributes = conn->window_attributes;
    unsigned long mask = conn->window_mask;
    attributes.event_mask = ((mask & CWEventMask) ? attributes.event_mask : 0) | ButtonPressMask | ButtonReleaseMask |
                            ButtonMotionMask | ExposureMask;
    attributes.background_pixel = background_pixel(d);
    // CWBackPixmap is cleared so the background pixel, not a pixmap, fills the window.
    mask = (mask | CWEventMask | CWBackPixel) & ~CWBackPixmap;
    _MLCreateWindow(d, mask, &attributes, 0, map);
    return 1;
}

// An Expose sets MLObjectExposed before drawing, and ml_text_display_drawable requires that flag,
// so appends draw nothing until the first exposure. Events not handled here return 0.
int MLTextDisplayEventHandler(MLObject* object, XEvent* event) {
    if (!object || !event) return 0;
    auto* d = static_cast<MLTextDisplay*>(object);
    switch (event->type) {
    case Expose:
        d->flags |= MLObjectExposed;
        ml_text_display_expose(d, event->xexpose);
        return 1;
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify: return ml_text_display_buttons(d, event);
    default: return 0;
    }
}

// Drawing a menu: the title band, every kind of entry, the pin line, the
// raised frame, and the highlight of the current entry.
#include <algorithm>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/menus/menu.h"
#include "toolkit/menus/menu_look.h"

namespace {

// Dash list handed to XSetDashes for the pin line's GC: two entries, alternating on and off
// lengths.
constexpr char kDashes[] = {4, 6};

// Tolerates a GC record that was never created, so fill and draw_text simply draw nothing with it.
GC gc_of(const MLGCRec* record) { return record ? record->gc : nullptr; }

// Drawing needs the menu, its created window and an open display; every public drawing function
// checks this first.
bool can_draw(const MLMenu* menu) { return menu && menu->window && menu->connection->display; }

// no_flush lets a caller batch requests: MLShowMenu sets it so the first drawing leaves together
// with its grab requests.
void flush(MLConnection* conn) {
    if (!conn->no_flush) XFlush(conn->display);
}

// Clips a rectangle to the window; false when nothing of it is left.
bool clip(const MLMenu* menu, int& x, int& y, int& width, int& height) {
    // The right and bottom edges are taken before x and y are clamped, so a rectangle that starts
    // left of or above the window keeps only its visible part; e.g. x = -3, width = 10 in a
    // 100-wide window gives x = 0, width = 7.
    const int right = std::min(x + width, static_cast<int>(menu->width));
    const int bottom = std::min(y + height, static_cast<int>(menu->height));
    x = std::max(x, 0);
    y = std::max(y, 0);
    width = right - x;
    height = bottom - y;
    return width > 0 && height > 0;
}

// The casts to unsigned happen only after clip has made both sizes positive.
void fill(MLMenu* menu, const MLGCRec* gc, int x, int y, int width, int height) {
    if (gc_of(gc) && clip(menu, x, y, width, height))
        XFillRectangle(menu->connection->display, menu->window, gc->gc, x, y, static_cast<unsigned>(width),
                       static_cast<unsigned>(height));
}

// The exposures argument is False, so clearing generates no Expose event and does not bring on a
// redraw.
void clear(MLMenu* menu, int x, int y, int width, int height) {
    if (clip(menu, x, y, width, height))
        XClearArea(menu->connection->display, menu->window, x, y, static_cast<unsigned>(width),
                   static_cast<unsigned>(height), False);
}

// A groove: dark line at y + 2, light line at y + 3.
void etched_line(MLMenu* menu, int x, int y, int width) {
    // Each line is one pixel tall; if either GC is missing, that half of the groove is left out.
    fill(menu, menu->bottom_gc, x, y + 2, width, 1);
    fill(menu, menu->top_gc, x, y + 3, width, 1);
}

void draw_text(MLMenu* menu, const MLGCRec* gc, int x, int y, const char* text) {
    // Null or empty text draws nothing; the length comes from strlen, so the text must be
    // NUL-terminated.
    if (gc_of(gc) && text && *text)
        XDrawString(menu->connection->display, menu->window, gc->gc, x, y, text, static_cast<int>(strlen(text)));
}

// Column of an entry for drawing: a title row spans the first column.
int column_of(const MLMenuEntry& entry) { return std::max<int>(entry.column, 1); }

// The rectangle the highlight border occupies for one entry.
struct Cell {
    int x, y, width, height;
};

Cell cell_of(const MLMenu* menu, const MLMenuEntry& entry) {
    // The cell spans the column less a shadow on each side; e.g. shadow 2, column width 100,
    // column 2 gives x = 102 and width 96. The height is always entry_height, even for a
    // separator.
    const int s = menu->shadow_width, w = menu->column_width;
    return {s + (column_of(entry) - 1) * w, entry.y, w - 2 * s, menu->entry_height};
}

// Made on the first pin line drawn and cached in menu->dash_gc. Without bottom_gc it returns
// whatever is cached, which is null before creation.
MLGCRec* dash_gc(MLMenu* menu) {
    if (menu->dash_gc || !menu->bottom_gc) return menu->dash_gc;
    MLConnection* conn = menu->connection;
    XGCValues values{};
    values.line_width = 4;
    values.line_style = LineOnOffDash;
    values.cap_style = CapRound;
    values.join_style = JoinRound;
    menu->dash_gc =
        MLCreateGC(conn, menu->window, GCLineWidth | GCLineStyle | GCCapStyle | GCJoinStyle, &values, MLGCPrivate);
    // On failure dash_gc stays null, so the next call tries to create it again.
    if (!menu->dash_gc) return nullptr;
    // Colours, plane mask and clipping come from bottom_gc, so the dashes look like the dark
    // shadow; the line attributes set above are kept.
    MLCopyGC(menu->bottom_gc,
             GCFunction | GCPlaneMask | GCForeground | GCBackground | GCFillStyle | GCSubwindowMode | GCClipMask |
                 GCClipXOrigin | GCClipYOrigin,
             menu->dash_gc, 0);
    XSetDashes(conn->display, menu->dash_gc->gc, 0, kDashes, 2);
    return menu->dash_gc;
}

}  // namespace

// Draws only an entry's content over the window background; the highlight border is drawn
// separately by ml_menu_highlight.
void ml_menu_draw_entry(MLMenu* menu, int index) {
    if (!can_draw(menu) || index < 0 || index >= menu->entry_count || !menu->entries) return;
    MLConnection* conn = menu->connection;
    const MLMenuMetrics k = ml_menu_metrics(menu);
    const MLMenuEntry& entry = menu->entries[index];
    const int s = k.shadow, m = k.margin, a = k.ascent, d = k.descent, i = k.indicator;
    const int w = menu->column_width, c = column_of(entry);
    // An entry that cannot be chosen draws both of its texts with insensitive_gc.
    const MLGCRec* text_gc = (entry.state & MLEntrySelectable) ? menu->text_gc : menu->insensitive_gc;

    // A separator draws only its groove. The title separator spans the whole window; any other
    // spans its own column, inset by two shadows on each side.
    if (entry.state & MLEntrySeparator) {
        if (index == menu->title_separator_index)
            etched_line(menu, 2 * s, entry.y, menu->width - 4 * s);
        else
            etched_line(menu, 2 * s + (c - 1) * w, entry.y, w - 4 * s);
        return;
    }
    const int indicator_x = (c - 1) * w + s + 2 * m + 1;
    if (entry.state & MLEntryRadio)
        MLDrawRadio(menu, indicator_x, entry.y + 3 * m / 2, a, 3, (entry.state & MLEntryOn) != 0, 1);
    if ((entry.state & MLEntryToggle) && i > 0) {
        // An indicator no taller than the ascent has its bottom on the baseline; a taller one is
        // centred in the entry. E.g. m = 2, a = 10, i = 8 gives y = entry.y + 5, so the box ends
        // at entry.y + 13, the baseline.
        const int y = i <= a ? entry.y + 3 * m / 2 + a - i : entry.y + (a + d + 3 * m - i) / 2;
        const bool on = entry.state & MLEntryOn;
        MLDrawToggle(conn, menu->window, indicator_x, y, i, i, 2, on, menu->top_gc,
                     on ? conn->menu_text_gc : menu->bottom_gc, nullptr);
    }
    // The pin line runs between the inner shadow edges at y = ascent, in window coordinates. It is
    // skipped if the dashed GC cannot be made.
    if (entry.kind == MLEntryPinLine) {
        if (MLGCRec* gc = dash_gc(menu))
            XDrawLine(conn->display, menu->window, gc->gc, 2 * s, a, menu->width - 2 * s, a + 1);
    }
    // The baseline lies one and a half margins plus the ascent below the entry's top; e.g. y = 20,
    // m = 2, a = 10 gives 33.
    const int baseline = entry.y + 3 * m / 2 + a;
    if (entry.label) {
        // This x is the column's left edge plus metrics.pad, which leaves room for the indicator
        // and a gap after it.
        int x = (c - 1) * w + s + 2 * m + i + (a + d) / 2;
        // The title row's label is centred over the whole window, not over its column.
        if (index == menu->title_index) x = (menu->width - ml_menu_text_width(k, entry.label)) / 2;
        draw_text(menu, text_gc, x, baseline, entry.label);
    }
    // Each right-hand text of a column starts at the same x, right_text_offset left of the
    // column's right edge; ml_menu_layout sets that offset.
    if (entry.right_text) draw_text(menu, text_gc, c * w - menu->right_text_offset, baseline, entry.right_text);
}

void ml_menu_redraw(MLMenu* menu) {
    if (!can_draw(menu)) return;
    MLConnection* conn = menu->connection;
    Display* display = conn->display;
    // Backing store is asked for on each redraw whenever the connection's setting wants it.
    if (conn->common.menuBackingStore) {
        XSetWindowAttributes attributes{};
        attributes.backing_store = Always;
        XChangeWindowAttributes(display, menu->window, CWBackingStore, &attributes);
    }
    const MLMenuMetrics k = ml_menu_metrics(menu);
    const int s = k.shadow, m = k.margin, a = k.ascent, d = k.descent;
    // In title mode the title is not an entry: it is drawn here, and its groove is drawn one entry
    // height down.
    if ((menu->mode & MLMenuModeTitle) && menu->title) {
        const int x = (menu->width - ml_menu_text_width(k, menu->title)) / 2;
        draw_text(menu, menu->text_gc, x, 3 * m / 2 + a, menu->title);
        etched_line(menu, 2 * s, a + d + 3 * m, menu->width - 4 * s);
    }
    // The entries are drawn before the frame, so the raised border ends up on top of them.
    for (int i = 0; i < menu->entry_count; i++) ml_menu_draw_entry(menu, i);
    if (menu->width > 0 && menu->height > 0)
        MLDrawBorder(conn, menu->window, 0, 0, menu->width, menu->height, s, menu->top_gc, menu->bottom_gc);
    // The entry drawing above leaves out the highlight, so the current entry gets it again here.
    if (menu->current != MLMenuNoEntry) ml_menu_highlight(menu, menu->current);
    // One flush covers the whole redraw, and it is skipped while no_flush is set.
    flush(conn);
}

// The highlight is a raised border as thick as the margin, so nothing is drawn when the margin is
// zero or less.
void ml_menu_highlight(MLMenu* menu, int index) {
    if (!can_draw(menu) || index < 0 || index >= menu->entry_count || !menu->entries || menu->margin <= 0) return;
    const Cell cell = cell_of(menu, menu->entries[index]);
    // The border is cut to what is left of the window from the cell's corner; e.g. cell.x = 102
    // and width 96 in a 150-wide menu gives 48.
    const int width = std::min(cell.width, menu->width - cell.x), height = std::min(cell.height, menu->height - cell.y);
    if (width > 0 && height > 0)
        MLDrawBorder(menu->connection, menu->window, cell.x, cell.y, width, height, menu->margin, menu->top_gc,
                     menu->bottom_gc);
    flush(menu->connection);
}

// Only the four margin-wide strips along the cell's edges are cleared, so the label and indicator
// stay. Without exposures, nothing repaints afterwards.
void ml_menu_unhighlight(MLMenu* menu, int index) {
    if (!can_draw(menu) || index < 0 || index >= menu->entry_count || !menu->entries || menu->margin <= 0) return;
    const Cell cell = cell_of(menu, menu->entries[index]);
    const int m = menu->margin;
    clear(menu, cell.x, cell.y, cell.width, m);
    clear(menu, cell.x, cell.y + cell.height - m, cell.width, m);
    clear(menu, cell.x, cell.y, m, cell.height);
    clear(menu, cell.x + cell.width - m, cell.y, m, cell.height);
}

// Flashes the entry: the current highlight is removed, and the entry is highlighted and cleared at
// once. The highlight's flush sends the border before it is cleared. menu->current is left
// unchanged.
void ml_menu_flash(MLMenu* menu, int index) {
    if (index < 0 || index >= menu->entry_count || !menu->entries || !(menu->entries[index].state & MLEntrySelectable))
        return;
    if (menu->current != MLMenuNoEntry) ml_menu_unhighlight(menu, menu->current);
    ml_menu_highlight(menu, index);
    ml_menu_unhighlight(menu, index);
}

// Unlike ml_menu_highlight, this also makes the default entry current, so later motion leaves it
// through ml_menu_leave_entry.
void ml_menu_highlight_default(MLMenu* menu) {
    const int index = menu->default_entry;
    if (index == MLMenuNoEntry || index >= menu->entry_count || !menu->entries ||
        !(menu->entries[index].state & MLEntrySelectable))
        return;
    menu->current = static_cast<uint8_t>(index);
    ml_menu_highlight(menu, index);
}

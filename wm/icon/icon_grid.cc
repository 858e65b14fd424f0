// Icons on the grid of equal cells: placing an icon in the first free cell
// of the placement order (or back in its former cell), taking it out,
// dropping it on another cell, snapping dragged icons, and reshaping and
// packing the table.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>

#include "toolkit/display/connection.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/scrolling/pane.h"
#include "wm/frame/frame.h"
#include "wm/icon/icon.h"
#include "wm/icon/icon_grid_cells.h"
#include "wm/iconbox/iconbox.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

namespace {

// The current screen, whose grid fields every function here reads and writes.
WmScreen* screen() { return wm_sinfo; }

bool has_box() { return screen() && screen()->iconbox_frame; }

// Icons whose frame has WM_FRAME_DROP_INTEREST are also counted in grid_drop_count.
bool drop_interest(MLObject* icon) {
    const WmFrame* frame = wm_icon_frame(icon);
    return frame && (frame->frame_flags & WM_FRAME_DROP_INTEREST);
}

// Row-major: cell (2, 3) of a 5-column table is slot 2*5+3 = 13. The product is widened to long
// first. Callers must check inside() beforehand.
MLObject*& cell(WmScreen* s, int row, int column) {
    return s->grid_cells[static_cast<long>(row) * s->grid_columns + column];
}

// False while no table is allocated, so cell() is never reached on a null table.
bool inside(WmScreen* s, int row, int column) {
    return s->grid_cells && row >= 0 && column >= 0 && row < s->grid_rows && column < s->grid_columns;
}

// One past the last held cell walking back in row order from (row, column).
int used_rows_from(WmScreen* s, int row, int column) {
    // Cells are scanned from (row, column) back through the row, then through earlier rows from
    // grid_used_columns-1. Example: with 4 used columns and only (0,1) and (2,0) held, a start at
    // (2,3) finds (2,0) and returns 3. With no cell held it returns 1, so the used extent keeps at
    // least one row.
    for (int r = row; r >= 0; --r)
        for (int c = (r == row ? column : s->grid_used_columns - 1); c >= 0; --c)
            if (inside(s, r, c) && cell(s, r, c)) return r + 1;
    return 1;
}

// The same walking back in column order.
int used_columns_from(WmScreen* s, int row, int column) {
    // The scan runs down the column, then through earlier columns from row grid_used_rows-1. With
    // no cell held it returns 1.
    for (int c = column; c >= 0; --c)
        for (int r = (c == column ? row : s->grid_used_rows - 1); r >= 0; --r)
            if (inside(s, r, c) && cell(s, r, c)) return c + 1;
    return 1;
}

}  // namespace

// Returns 1 when the icon was placed or there is nothing to do. Nothing to do means no icon or
// screen, or, with a box, a root icon or an icon already in its recorded cell. Returns 0 only when
// no free cell is found.
int wm_icon_place(MLObject* object) {
    WmIconObject* icon = wm_icon_of(object);
    WmScreen* s = screen();
    if (!icon || !s) return 1;
    if (has_box()) {
        if (wm_icon_is_root_icon(icon)) return 1;
        if (inside(s, icon->grid_row, icon->grid_column) && cell(s, icon->grid_row, icon->grid_column) == icon)
            return 1;
    }
    int row = icon->grid_row, column = icon->grid_column;
    // With packIcons off, the icon goes back to its remembered cell if that cell is still free.
    // Otherwise wm_grid_find_free takes the first free cell in the iconPlacement order, writing it
    // into row and column.
    const bool former = !wm_resources.packIcons && inside(s, row, column) && !cell(s, row, column);
    if (!former && !wm_grid_find_free(s->grid_cells, s->grid_rows, s->grid_columns,
                                      static_cast<int>(wm_resources.iconPlacement), &row, &column))
        return 0;
    wm_icon_put_in_cell(icon, row, column, 1);
    if (icon->window) XRaiseWindow(wm_conn->display, icon->window);
    return 1;
}

// When the grid is full and an icon box is in use, the table grows by one column for a vertical
// placement order, else by one row, and placing is tried again. Without a box, or for a root icon,
// two bells sound and 0 is returned.
int wm_icon_place_or_grow(MLObject* icon) {
    if (wm_icon_place(icon)) return 1;
    WmScreen* s = screen();
    if (wm_resources.useIconBox && !wm_icon_is_root_icon(icon) && s) {
        const bool vertical = wm_grid_vertical(static_cast<int>(wm_resources.iconPlacement));
        if (!wm_icon_reshape_grid(s, s->grid_rows + (vertical ? 0 : 1), s->grid_columns + (vertical ? 1 : 0))) return 0;
        return wm_icon_place(icon);
    }
    Display* display = wm_conn->display;
    XBell(display, 0);
    XBell(display, 0);
    XFlush(display);
    return 0;
}

// Does not check that the cell is free or that the icon has left its old cell. Callers take it out
// first, as wm_icon_move_to does. Each call counts the icon once more in grid_icon_count.
void wm_icon_put_in_cell(MLObject* object, int row, int column, int reshape_box) {
    WmIconObject* icon = wm_icon_of(object);
    WmScreen* s = screen();
    if (!icon || !s || !inside(s, row, column)) return;
    cell(s, row, column) = icon;
    ++s->grid_icon_count;
    if (drop_interest(icon)) ++s->grid_drop_count;
    icon->grid_row = static_cast<int16_t>(row);
    icon->grid_column = static_cast<int16_t>(column);
    // The used extent only grows here. Example: putting an icon at (4, 2) with 3 used rows and 5
    // used columns gives 5 rows and 5 columns. Only then, and only with reshape_box and a box, is
    // the box reshaped.
    const bool grew = row >= s->grid_used_rows || column >= s->grid_used_columns;
    s->grid_used_rows = std::max(s->grid_used_rows, row + 1);
    s->grid_used_columns = std::max(s->grid_used_columns, column + 1);
    if (grew && reshape_box && has_box()) wm_iconbox_reshape(s);
    // The icon window goes to the cell's origin.
    wm_icon_move_window(icon, wm_grid_cell_x(column, s->grid_cell_width, s->grid_x),
                        wm_grid_cell_y(row, s->grid_cell_height, s->grid_y));
    if (drop_interest(icon) && wm_icon_is_box_icon(icon)) wm_iconbox_update_sun_dragdrop_interest();
}

void wm_icon_remove_from_grid(MLObject* object, int shrink) {
    WmIconObject* icon = wm_icon_of(object);
    WmScreen* s = screen();
    if (!icon || !s || !wm_icon_frame(icon)) return;
    if (has_box() && wm_icon_is_root_icon(icon)) return;
    const int row = icon->grid_row, column = icon->grid_column;
    // Nothing happens unless the icon holds its recorded cell, so a second removal cannot decrease
    // the counts twice.
    if (!inside(s, row, column) || cell(s, row, column) != icon) return;
    cell(s, row, column) = nullptr;
    --s->grid_icon_count;
    if (drop_interest(icon)) --s->grid_drop_count;
    // The extent shrinks only with a box and `shrink` set. It is walked back only when the icon
    // sat on the last used row or column, starting from the last used column of that row.
    if (has_box() && shrink) {
        if (row == s->grid_used_rows - 1) s->grid_used_rows = used_rows_from(s, row, s->grid_used_columns - 1);
        if (column == s->grid_used_columns - 1)
            s->grid_used_columns = used_columns_from(s, s->grid_used_rows - 1, column);
        wm_iconbox_reshape(s);
    }
    if (drop_interest(icon) && wm_icon_is_box_icon(icon)) wm_iconbox_update_sun_dragdrop_interest();
    // The icon keeps its cell: it is the preferred one next time.
}

// Returns 1 when the cell under (x, y) is free, or is the icon's own while the icon is mapped.
// Returns 0 when another icon holds it or there is no table. When a table exists, row and column
// are always written, even when 0 is returned.
int wm_icon_cell_of(MLObject* object, int x, int y, int* row, int* column) {
    WmIconObject* icon = wm_icon_of(object);
    WmScreen* s = screen();
    if (!icon || !s || !s->grid_cells) return 0;
    wm_grid_cell_under(x, y, icon->width, icon->height, s->grid_x, s->grid_y, s->grid_cell_width, s->grid_cell_height,
                       s->grid_rows, s->grid_columns, row, column);
    MLObject* holder = cell(s, *row, *column);
    if (!holder) return 1;
    return holder == icon && (icon->icon_flags & WM_ICON_MAPPED) ? 1 : 0;
}

void wm_icon_initial_position(MLObject* object) {
    WmIconObject* icon = wm_icon_of(object);
    WmFrame* frame = wm_icon_frame(object);
    WmScreen* s = screen();
    if (!icon || !frame || !s) return;
    int x_offset = 0, y_offset = 0;
    wm_frame_get_gravity_offsets(frame, &x_offset, &y_offset);
    // Each offset chooses an edge: negative takes the frame's left or top, 0 centres, positive
    // takes the right or bottom. Example: frame x 100, width 400, icon width 80 with offset 0
    // gives 100+(400-80)/2 = 260. Both offsets 0 are treated as -1, the frame's top-left corner.
    if (x_offset == 0 && y_offset == 0) x_offset = y_offset = -1;
    auto place = [](int offset, int start, int size, int icon_size) {
        return offset < 0 ? start : offset == 0 ? start + (size - icon_size) / 2 : start + size - icon_size;
    };
    int x = place(x_offset, frame->x, frame->width, icon->width);
    int y = place(y_offset, frame->y, frame->height, icon->height);
    // Kept on the screen: x up to the screen width less iconImageMaxWidth+20, y up to the height
    // less the icon's height.
    x = std::clamp(x, 0, std::max(0, WidthOfScreen(s->screen) - static_cast<int>(wm_resources.iconImageMaxWidth + 20)));
    y = std::clamp(y, 0, std::max(0, HeightOfScreen(s->screen) - icon->height));
    icon->x = icon->root_x = static_cast<int16_t>(x);
    icon->y = icon->root_y = static_cast<int16_t>(y);
}

void wm_icon_move_window(MLObject* object, int x, int y) {
    WmIconObject* icon = wm_icon_of(object);
    if (!icon) return;
    // A shown icon may have been dragged away from its place; a hidden one
    // stands there (a drag is put back when the icon is taken down), so one
    // that goes back to its own cell is not moved to where it already is.
    const bool moves = icon->x != x || icon->y != y || (icon->icon_flags & WM_ICON_MAPPED);
    icon->x = static_cast<int16_t>(x);
    icon->y = static_cast<int16_t>(y);
    if (icon->window && moves) XMoveWindow(wm_conn->display, icon->window, x, y);
    wm_icon_root_position(icon);
    WmScreen* s = screen();
    // A popup on this icon is taken down, then wm_icon_popup_title shows it again at the new
    // place. The same call runs for the focused icon. A name that fits the icon leaves the popup
    // down.
    if (s && icon->window && (s->icon_popup_icon == icon || s->focus_owner == icon)) {
        if (s->icon_popup_icon == icon) {
            XUnmapWindow(wm_conn->display, s->icon_popup);
            s->icon_popup_icon = nullptr;
        }
        wm_icon_popup_title(icon);
    }
}

void wm_icon_move_to(MLObject* object, int x, int y) {
    WmIconObject* icon = wm_icon_of(object);
    WmScreen* s = screen();
    if (!icon || !s) return;
    // With a box, a root icon is only bounded by the screen. With keepOnScreen k in [0, size), at
    // least k pixels stay on the screen: icon width 80, k 10, screen 1000 allows x from -70 to
    // 990. Otherwise the whole icon stays on, here 0 to 920.
    if (has_box() && wm_icon_is_root_icon(icon)) {
        const int k = static_cast<int>(wm_resources.keepOnScreen);
        const int sw = WidthOfScreen(s->screen), sh = HeightOfScreen(s->screen);
        auto limit = [k](int value, int size, int screen_size) {
            if (k >= 0 && k < size) return std::clamp(value, k - size, std::max(k - size, screen_size - k));
            return std::clamp(value, 0, std::max(0, screen_size - size));
        };
        wm_icon_move_window(icon, limit(x, icon->width, sw), limit(y, icon->height, sh));
        return;
    }
    if (has_box()) {
        // A box icon stays in the part of the box that is shown.
        const auto* pane = static_cast<const MLPane*>(s->iconbox_pane);
        // Example: pane x_offset 0, 5 box columns and x_step 90 let x run from 6 to 366.
        const int left = 6 - pane->x_offset, top = 3 - pane->y_offset;
        x = std::clamp(x, left, std::max(left, left + (s->iconbox_columns - 1) * pane->x_step));
        y = std::clamp(y, top, std::max(top, top + (s->iconbox_rows - 1) * pane->y_step));
    }
    int row = 0, column = 0;
    const int free = wm_icon_cell_of(icon, x, y, &row, &column);
    const bool own = row == icon->grid_row && column == icon->grid_column && (icon->icon_flags & WM_ICON_MAPPED);
    // A held cell, or the icon's own cell, rings the bell. With opaque moves, the window that was
    // dragged is put back at the icon's recorded place.
    if (!free || own) {
        XBell(wm_conn->display, 0);
        if (wm_resources.moveOpaque && icon->window) XMoveWindow(wm_conn->display, icon->window, icon->x, icon->y);
        return;
    }
    // No shrinking here, as the put that follows may grow the extent again and reshapes the box
    // itself.
    wm_icon_remove_from_grid(icon, 0);
    wm_icon_put_in_cell(icon, row, column, 1);
}

// The snapping callback given to wm_move_begin. With gridMoveIcons, the drag position becomes the
// origin of the cell under it, free or not. Width and height are untouched, and the result is
// always 1.
int wm_icon_gridify(MLObject* object, int16_t* x, int16_t* y, int16_t*, int16_t*) {
    WmScreen* s = screen();
    if (!wm_resources.gridMoveIcons || !s || !wm_is_icon(object)) return 1;
    if (has_box() && wm_icon_is_root_icon(object)) return 1;
    int row = 0, column = 0;
    wm_icon_cell_of(object, *x, *y, &row, &column);
    *x = static_cast<int16_t>(wm_grid_cell_x(column, s->grid_cell_width, s->grid_x));
    *y = static_cast<int16_t>(wm_grid_cell_y(row, s->grid_cell_height, s->grid_y));
    return 1;
}

// Sizes below 0 become 0. A table of that size and shape already in place means nothing is done.
int wm_icon_reshape_grid(WmScreen* s, int rows, int columns) {
    if (!s) return 0;
    rows = std::max(rows, 0);
    columns = std::max(columns, 0);
    if (s->grid_cells && rows == s->grid_rows && columns == s->grid_columns) return 1;
    const long count = static_cast<long>(rows) * columns;
    // At least one slot is allocated, so grid_cells is never null after a reshape. If allocation
    // fails, 0 is returned and the old table stays.
    auto* cells = static_cast<MLObject**>(MemCalloc(static_cast<size_t>(std::max(count, 1L)) * sizeof(MLObject*)));
    if (!cells) return 0;
    if (s->grid_cells) {
        // Only the overlap of the old used extent and the new size is copied. Example: old 3x4
        // with 2x4 used, new 3x5: rows 0 to 1 and columns 0 to 3 go to slots r*5+c.
        for (int r = 0; r < std::min(s->grid_used_rows, std::min(rows, s->grid_rows)); ++r)
            for (int c = 0; c < std::min(s->grid_used_columns, std::min(columns, s->grid_columns)); ++c)
                cells[static_cast<long>(r) * columns + c] = cell(s, r, c);
        MemFree(s->grid_cells);
    }
    s->grid_cells = cells;
    s->grid_rows = rows;
    s->grid_columns = columns;
    return 1;
}

void wm_icon_pack_grid(WmScreen* s) {
    if (!s || !has_box() || s->grid_icon_count <= 0 || !s->grid_cells) return;
    const long total = static_cast<long>(s->grid_rows) * s->grid_columns;
    // Compact in row order.
    long free_index = -1, found = 0;
    // First pass: each held cell moves into the earliest free slot, and the next free slot is
    // found from the one just filled. The second pass takes slots 0 to found-1 as the icons, in
    // row order.
    for (long i = 0; i < total; ++i) {
        if (!s->grid_cells[i]) {
            if (free_index < 0) free_index = i;
            continue;
        }
        ++found;
        if (free_index >= 0) {
            s->grid_cells[free_index] = s->grid_cells[i];
            s->grid_cells[i] = nullptr;
            free_index = wm_grid_next_free(s->grid_cells, s->grid_rows, s->grid_columns,
                                           static_cast<int>(free_index / s->grid_columns),
                                           static_cast<int>(free_index % s->grid_columns));
        }
    }
    // If the count differs, a message is printed and the compacted table is kept at its old size.
    if (found != s->grid_icon_count) {
        std::fprintf(stderr, "wm/pack:  underrun %ld < %d\n", found, s->grid_icon_count);
        return;
    }
    const int placement = static_cast<int>(wm_resources.iconPlacement);
    int rows = 0, columns = 0;
    wm_grid_pack_size(placement, static_cast<int>(found), s->iconbox_rows, s->iconbox_columns, &rows, &columns);
    auto* cells = static_cast<MLObject**>(MemCalloc(static_cast<size_t>(rows) * columns * sizeof(MLObject*)));
    if (!cells) return;
    MLObject** old = s->grid_cells;
    s->grid_cells = cells;
    s->grid_rows = rows;
    s->grid_columns = columns;
    // Everything is zeroed because wm_icon_put_in_cell counts each icon again and grows the extent
    // from zero.
    s->grid_icon_count = s->grid_drop_count = s->grid_used_rows = s->grid_used_columns = 0;
    const bool vertical = wm_grid_vertical(placement);
    for (long i = 0; i < found; ++i) {
        // A vertical order fills columns first: with 3 rows, icon 4 goes to row 1, column 1.
        // Otherwise rows come first: with 5 columns, icon 7 goes to row 1, column 2.
        const int r = vertical ? static_cast<int>(i % rows) : static_cast<int>(i / columns);
        const int c = vertical ? static_cast<int>(i / rows) : static_cast<int>(i % columns);
        // reshape_box is 0 here, so the box is reshaped once after all icons are placed.
        wm_icon_put_in_cell(old[i], r, c, 0);
    }
    MemFree(old);
    wm_iconbox_reshape(s);
}

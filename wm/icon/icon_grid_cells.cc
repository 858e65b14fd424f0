/*
 * Places icons on a grid held as a row-major table of cell pointers, where a null pointer marks a
 * free cell. wm_grid_find_free takes its starting corner from wm_grid_start_cell and walks the
 * cells in the placement's order with wm_grid_step until it meets a free one. wm_grid_next_free
 * scans plain row order instead. wm_grid_cell_under maps pixels to a clamped cell, and
 * wm_grid_pack_size sizes a packed grid through wm_grid_vertical.
 */
#include "wm/icon/icon_grid_cells.h"

#include <algorithm>

void wm_grid_start_cell(int placement, int rows, int columns, int* row, int* column) {
    const bool right = placement >= 2 && placement <= 5;  // rt, tr, rb, br
    const bool bottom = placement >= 4;                   // rb, br, lb, bl
    *row = bottom ? rows - 1 : 0;
    *column = right ? columns - 1 : 0;
}

// Each case moves one cell along the placement's first axis and, past its end, wraps to the far
// side and moves one line along the other axis, which is never bounds-checked: on 2 rows by 3
// columns, placement 0 goes from (0,2) to (1,0) and from (1,2) to (2,0), outside the grid.
void wm_grid_step(int placement, int rows, int columns, int* row, int* column) {
    int& r = *row;
    int& c = *column;
    switch (placement) {
    case 0:
        if (++c >= columns) c = 0, ++r;
        break;
    case 1:
        if (++r >= rows) r = 0, ++c;
        break;
    case 2:
        if (--c < 0) c = columns - 1, ++r;
        break;
    case 3:
        if (++r >= rows) r = 0, --c;
        break;
    case 4:
        if (--c < 0) c = columns - 1, --r;
        break;
    case 5:
        if (--r < 0) r = rows - 1, --c;
        break;
    case 6:
        if (++c >= columns) c = 0, --r;
        break;
    // Placement 7 and any value outside 0-6 step here.
    default:
        if (--r < 0) r = rows - 1, ++c;
        break;
    }
}

bool wm_grid_find_free(MLObject* const* cells, int rows, int columns, int placement, int* row, int* column) {
    if (!cells || rows <= 0 || columns <= 0) return false;
    int r, c;
    wm_grid_start_cell(placement, rows, columns, &r, &c);
    for (long looked = 0, total = static_cast<long>(rows) * columns; looked < total; ++looked) {
        // Stepping past the last line leaves the grid, and the search ends there with no free
        // cell.
        if (r < 0 || r >= rows || c < 0 || c >= columns) return false;
        if (!cells[static_cast<long>(r) * columns + c]) {
            *row = r;
            *column = c;
            return true;
        }
        wm_grid_step(placement, rows, columns, &r, &c);
    }
    return false;
}

int wm_grid_next_free(MLObject* const* cells, int rows, int columns, int row, int column) {
    const long total = static_cast<long>(rows) * columns;
    if (!cells || total <= 0) return static_cast<int>(std::max(total, 0L));
    long index = static_cast<long>(row) * columns + column;  // column == columns is the next row's start
    for (; index < total; ++index)
        if (index >= 0 && !cells[index]) return static_cast<int>(index);
    return static_cast<int>(total);
}

void wm_grid_cell_under(int x, int y, int icon_width, int icon_height, int origin_x, int origin_y, int cell_width,
                        int cell_height, int rows, int columns, int* row, int* column) {
    const int cw = std::max(cell_width, 1), ch = std::max(cell_height, 1);
    const int c = (x + (icon_width + 1) / 2 - origin_x) / cw;
    const int r = (y + (icon_height + 1) / 2 - origin_y) / ch;
    *column = std::clamp(c, 0, std::max(columns - 1, 0));
    *row = std::clamp(r, 0, std::max(rows - 1, 0));
}

void wm_grid_pack_size(int placement, int count, int visible_rows, int visible_columns, int* rows, int* columns) {
    // A viewport too small for one whole cell still holds one row and column.
    const int vr = std::max(visible_rows, 1), vc = std::max(visible_columns, 1);
    if (wm_grid_vertical(placement)) {
        *rows = vr;
        *columns = std::max((count + vr - 1) / vr, vc);
    } else {
        *columns = vc;
        *rows = std::max((count + vc - 1) / vc, vr);
    }
}

// The arithmetic of the icon grid on a bare table of cells: where each
// placement order starts and how it steps, the first free cell, the cell
// under a point, and the size a packed grid takes. No server needed.
#pragma once

struct MLObject;

// Placement orders 0-7: odd values fill columns first.
inline bool wm_grid_vertical(int placement) { return (placement & 1) != 0; }

void wm_grid_start_cell(int placement, int rows, int columns, int* row, int* column);
// The next cell in the placement's order, wrapping to the next row or column.
void wm_grid_step(int placement, int rows, int columns, int* row, int* column);
// The first free cell from the placement's corner in its order; false when
// every cell is held (or the grid has none).
bool wm_grid_find_free(MLObject* const* cells, int rows, int columns, int placement, int* row, int* column);
// Index (row x columns + column) of the first free cell at or after
// (row, column) in row order; rows x columns when none.
int wm_grid_next_free(MLObject* const* cells, int rows, int columns, int row, int column);
// The cell under the centre of an icon whose top left corner is at (x, y),
// limited to the grid. Cells of no width or height count as one pixel.
void wm_grid_cell_under(int x, int y, int icon_width, int icon_height, int origin_x, int origin_y, int cell_width,
                        int cell_height, int rows, int columns, int* row, int* column);
// Where an icon in (row, column) sits.
inline int wm_grid_cell_x(int column, int cell_width, int origin_x) { return column * cell_width + origin_x + 6; }
inline int wm_grid_cell_y(int row, int cell_height, int origin_y) { return row * cell_height + origin_y + 3; }
// Rows and columns of a packed icon box showing visible_rows x
// visible_columns cells for `count` icons; at least one of each.
void wm_grid_pack_size(int placement, int count, int visible_rows, int visible_columns, int* rows, int* columns);

// The arithmetic of resizes: where the pointer may go for each handle, the
// outline it gives, the handle a keyboard resize takes from where the
// pointer leaves the frame, and the feedback texts.
#include <algorithm>
#include <cstdio>

#include "wm/dynamics/dynamics.h"

// NorthWest 1 ... SouthEast 9: the corner or side opposite the handle.
const int16_t wm_handle_gravity[8] = {SouthEastGravity, SouthGravity, SouthWestGravity, WestGravity,
                                      NorthWestGravity, NorthGravity, NorthEastGravity, EastGravity};

// Handles 0..7 run clockwise from the top-left corner: 0 NW, 1 N, 2 NE, 3 E, 4 SE, 5 S, 6 SW, 7 W.
// The middle cell (-1) means the pointer is inside the frame.
const int16_t wm_resize_zone_table[3][3] = {
    {0, 1, 2},
    {7, -1, 3},
    {6, 5, 4},
};

// x1 and y1 are the last pixel column and row, so the opposite edge stays fixed. The pointer may
// move between the "free" limit (maximum size, held on screen) and the "min" limit (minimum size).
// Example: frame 100,50 of 200x100, minimum 50x40, maximum 400x300, screen 1024x768. Then x1=299
// and y1=149; handle 0 gets {max(299-400,0)=0, max(149-300,0)=0, 299-50=249, 149-40=109}.
WmBounds wm_resize_bounds(int handle, WmRect frame, int min_width, int min_height, int max_width, int max_height,
                          int screen_width, int screen_height) {
    const int x0 = frame.x, y0 = frame.y, x1 = frame.x + frame.width - 1, y1 = frame.y + frame.height - 1;
    const int left_free = std::max(x1 - max_width, 0), left_min = x1 - min_width;
    const int right_min = x0 + min_width, right_free = std::min(x0 + max_width, screen_width);
    const int top_free = std::max(y1 - max_height, 0), top_min = y1 - min_height;
    const int bottom_min = y0 + min_height, bottom_free = std::min(y0 + max_height, screen_height);
    switch (handle) {
    case 0: return {left_free, top_free, left_min, top_min};
    // Side handles fix the other axis at the frame's own coordinate, so the pointer can only move
    // along one direction.
    case 1: return {x0, top_free, x0, top_min};
    case 2: return {right_min, top_free, right_free, top_min};
    case 3: return {right_min, y0, right_free, y0};
    case 4: return {right_min, bottom_min, right_free, bottom_free};
    case 5: return {x0, bottom_min, x0, bottom_free};
    case 6: return {left_free, bottom_min, left_min, bottom_free};
    case 7: return {left_free, y0, left_min, y0};
    // An unknown handle pins the pointer to the frame's origin.
    default: return {x0, y0, x0, y0};
    }
}

// Left and top handles measure from the frame's fixed right and bottom edges; right and bottom
// handles measure from the outline's current origin. Example: frame 100,50 of 200x100 with handle
// 0 and pointer (80,30) gives {80, 30, 300-80=220, 150-30=120}.
WmRect wm_resize_outline(int handle, int px, int py, WmRect f, WmRect o) {
    const int right = f.x + f.width, bottom = f.y + f.height;
    switch (handle) {
    case 0: return {px, py, right - px, bottom - py};
    case 1: return {o.x, py, o.width, bottom - py};
    case 2: return {o.x, py, px - o.x, bottom - py};
    case 3: return {o.x, o.y, px - o.x, o.height};
    case 4: return {o.x, o.y, px - o.x, py - o.y};
    case 5: return {o.x, o.y, o.width, py - o.y};
    case 6: return {px, o.y, right - px, py - o.y};
    case 7: return {px, o.y, right - px, o.height};
    default: return o;
    }
}

int wm_resize_zone(int x, int y, WmRect frame, int corner, int* column_out, int* row_out) {
    int column = 1, row = 1;
    // A point inside the frame keeps column and row at 1, which the table turns into -1.
    if (!(x >= frame.x && x < frame.x + frame.width && y >= frame.y && y < frame.y + frame.height)) {
        // Within corner pixels of an end, a point counts as that end's column or row. Example:
        // frame 100,50 of 200x100 with corner 20 and point (95,100): column 0 because 95<120, row
        // 1 because 100 is neither below 70 nor at least 130; table[1][0] gives handle 7.
        column = x < frame.x + corner ? 0 : x >= frame.x + frame.width - corner ? 2 : 1;
        row = y < frame.y + corner ? 0 : y >= frame.y + frame.height - corner ? 2 : 1;
    }
    if (column_out) *column_out = column;
    if (row_out) *row_out = row;
    return wm_resize_zone_table[row][column];
}

int wm_feedback_position_text(char* out, int size, int x, int y) {
    // Each coordinate is clamped to -9999..9999 so the text has a bounded width. For example,
    // (-12345, 50) gives "( -9999 , 50 )".
    const int n = std::snprintf(out, static_cast<size_t>(size), "( %d , %d )", std::clamp(x, -9999, 9999),
                                std::clamp(y, -9999, 9999));
    // snprintf returns the length it wanted; clamping to size-1 gives the count actually written
    // on truncation, and a negative error count becomes 0.
    return std::clamp(n, 0, size - 1);
}

int wm_feedback_size_text(char* out, int size, int columns, int rows) {
    const int n = std::snprintf(out, static_cast<size_t>(size), "%d x %d", std::clamp(columns, 0, 9999),
                                std::clamp(rows, 0, 9999));
    return std::clamp(n, 0, size - 1);
}

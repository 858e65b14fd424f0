// Sizes the screen set-up derives from fonts, resources and the screen:
// the largest maximized size, the cascade of placement positions for new
// windows and the layout of the icon grid.
#include <X11/Xutil.h>
#include <algorithm>
#include <climits>

#include "toolkit/display/connection.h"
#include "toolkit/runtime/runtime.h"
#include "wm/icon/icon.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {

// Used for each of width and height when the maximumMaximumGeometry text is absent or does not
// give that part.
constexpr int kMaximizedDefault = 2000;
// Offset of every cascade position from the root's origin, so entry 0 sits at (40, 40).
constexpr int kCascadeOrigin = 40;

// A size field of the screen record holds a 16-bit value of at least 1.
int clamp_size(unsigned value) { return static_cast<int>(std::clamp<unsigned>(value, 1u, SHRT_MAX)); }

}  // namespace

// A null record, or one without a loaded font structure, counts as height 0.
int wm_font_height(const MLFontRec* font) { return font && font->font ? font->font->ascent + font->font->descent : 0; }

// Only the parts XParseGeometry reports replace the default, each clamped to 1..SHRT_MAX to fit
// the int16_t fields of the screen record: "1200x" gives 1200 x 2000, "0x500" gives 1 x 500.
void wm_max_maximized_size(const char* geometry, int* width, int* height) {
    *width = *height = kMaximizedDefault;
    if (!geometry) return;
    int x = 0, y = 0;
    unsigned given_width = 0, given_height = 0;
    int given = XParseGeometry(geometry, &x, &y, &given_width, &given_height);
    if (given & WidthValue) *width = clamp_size(given_width);
    if (given & HeightValue) *height = clamp_size(given_height);
}

// Worked example: font height 13, shadow width 2, resize border 5 gives 13 + 4 + 5 + 12 = 34
// pixels between neighbouring positions.
int wm_placement_step(int font_height, int shadow_width, int resize_border_width) {
    return font_height + 2 * shadow_width + resize_border_width + 12;
}

// The cascade spans at most a third of each dimension; on 1280x1024 with step 34 that is min(426 /
// 34, 341 / 34) = min(12, 10) = 10, so 10 x 10 positions. A non-positive step yields 0 rather than
// dividing by zero.
int wm_placement_count(int screen_width, int screen_height, int step) {
    if (step <= 0) return 0;
    return std::max(0, std::min((screen_width / 3) / step, (screen_height / 3) / step));
}

// Writes exactly n * n entries, all marked free: the diagonal first, then the diagonals to its
// right (x ahead of y by d), then those below it. For n = 3, step 34: (40,40) (74,74) (108,108),
// then (74,40) (108,74) (108,40), then (40,74) (74,108) (40,108).
void wm_placement_fill(WmCascadeEntry* entries, int n, int step) {
    int k = 0;
    auto put = [&](int i, int j) {
        entries[k].x = static_cast<int16_t>(step * i + kCascadeOrigin);
        entries[k].y = static_cast<int16_t>(step * j + kCascadeOrigin);
        entries[k].in_use = 0;
        ++k;
    };
    for (int i = 0; i < n; ++i) put(i, i);
    for (int d = 1; d < n; ++d)
        for (int j = 0; j + d < n; ++j) put(j + d, j);
    for (int d = 1; d < n; ++d)
        for (int i = 0; i + d < n; ++i) put(i, i + d);
}

void wm_init_placement_grid(WmScreen* screen) {
    int step = wm_placement_step(wm_font_height(wm_conn->common.font), wm_conn->common.shadowWidth,
                                 static_cast<int>(wm_resources.resizeBorderWidth));
    int n = wm_placement_count(WidthOfScreen(screen->screen), HeightOfScreen(screen->screen), step);
    // Cleared first so a zero count or a failed allocation leaves the screen with no cascade
    // rather than stale values.
    screen->cascade = nullptr;
    screen->cascade_count = 0;
    if (n <= 0) return;
    auto* entries = static_cast<WmCascadeEntry*>(MemCalloc(sizeof(WmCascadeEntry) * static_cast<size_t>(n * n)));
    if (!entries) return;
    wm_placement_fill(entries, n, step);
    screen->cascade = entries;
    // cascade_count is int16_t, so it is capped at SHRT_MAX; entries past the cap are filled but
    // never counted.
    screen->cascade_count = static_cast<int16_t>(std::min(n * n, SHRT_MAX));
}

WmIconGridLayout wm_icon_grid_layout(int screen_width, int screen_height, int image_width, int image_height,
                                     int font_height, int highlight_width, const char* grid_geometry, int placement) {
    WmIconGridLayout grid{};
    grid.cell_width = image_width + 26;
    // Example: 50x50 images, font height 13, highlight 1 give 76 x 91 cells; on 1280x1024 that
    // fits (1274 / 76) = 16 columns and (1021 / 91) = 11 rows.
    grid.cell_height = image_height + font_height + 3 * highlight_width + 25;
    grid.columns = grid.cell_width > 0 ? std::max(0, (screen_width - 6) / grid.cell_width) : 0;
    grid.rows = grid.cell_height > 0 ? std::max(0, (screen_height - 3) / grid.cell_height) : 0;
    if (grid_geometry) {
        int x = 0, y = 0;
        unsigned width = 0, height = 0;
        int given = XParseGeometry(grid_geometry, &x, &y, &width, &height);
        // A grid of no cells would leave icons nowhere to go: 0 is no limit.
        if ((given & WidthValue) && width > 0) grid.columns = std::min<long>(grid.columns, width);
        // The geometry text only lowers the counts: "8x4" gives 8 columns and 4 rows, while
        // "40x40" leaves 16 x 11.
        if ((given & HeightValue) && height > 0) grid.rows = std::min<long>(grid.rows, height);
    }
    // Leftover space used to push the grid to the right or bottom edge; with the example above
    // right_x = 1280 - 1216 - 6 = 58 and bottom_y = 1024 - 1001 - 3 = 20.
    int right_x = screen_width - grid.columns * grid.cell_width - 6;
    int bottom_y = screen_height - grid.rows * grid.cell_height - 3;
    // Placements 2 and 3 anchor top-right, 4 and 5 bottom-right, 6 and 7 bottom-left; 0, 1 and any
    // other value fall back to the top-left corner.
    switch (placement) {
    case 2:
    case 3:
        grid.x = right_x;
        grid.y = 0;
        break;
    case 4:
    case 5:
        grid.x = right_x;
        grid.y = bottom_y;
        break;
    case 6:
    case 7:
        grid.x = 0;
        grid.y = bottom_y;
        break;
    default:
        grid.x = 0;
        grid.y = 0;
        break;
    }
    return grid;
}

int wm_init_icon_grid(WmScreen* screen) {
    // With an icon box the grid geometry and placement are not consulted, so the computed counts
    // are the unconstrained fit.
    WmIconGridLayout grid = wm_icon_grid_layout(
        WidthOfScreen(screen->screen), HeightOfScreen(screen->screen), static_cast<int>(wm_resources.iconImageMaxWidth),
        static_cast<int>(wm_resources.iconImageMaxHeight), wm_font_height(wm_resources.iconFont),
        wm_conn->common.highlightWidth, wm_resources.useIconBox ? nullptr : wm_resources.iconGridGeometry,
        wm_resources.useIconBox ? 0 : static_cast<int>(wm_resources.iconPlacement));
    screen->grid_cell_width = grid.cell_width;
    screen->grid_cell_height = grid.cell_height;
    // Icons then live in the icon box, so only the cell size is kept and the screen grid is never
    // reshaped.
    if (wm_resources.useIconBox) return 1;
    screen->grid_x = grid.x;
    screen->grid_y = grid.y;
    // The set-up's result is the reshape's result, so a failed reshape fails wm_init_screen.
    return wm_icon_reshape_grid(screen, grid.rows, grid.columns);
}

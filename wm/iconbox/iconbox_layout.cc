// Keeping the icon box in step with its size and its grid: the pane fills
// the shell, the icon area covers the shown cells and every used one, the
// published maximum size shows the whole used part, and the drop sites of
// the box icons follow them on the box frame window.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "toolkit/display/connection.h"
#include "toolkit/object/object_private.h"
#include "toolkit/scrolling/pane.h"
#include "toolkit/widgets/stub.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/icon/icon.h"
#include "wm/iconbox/iconbox.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

namespace {

// Both margins are subtracted from the viewport when counting shown cells and added back once to
// the area size, so the area and the cell counts agree on the same grid.
constexpr int kAreaMarginX = 6;  // icons sit 6 and 3 pixels into their cells
constexpr int kAreaMarginY = 3;
// Number of longs in one drop-site record as wm_iconbox_site_record writes it: window, site,
// flags, rectangle-list type, rectangle count, then x, y, width and height.
constexpr int kSiteItems = 9;
constexpr long kSiteTakesDrops = 0x4;  // cleared: the box only forwards
constexpr long kSiteForwarded = 0x8;

bool drop_interest(const MLObject* icon) {
    const WmFrame* frame = wm_icon_frame(icon);
    return frame && (frame->frame_flags & WM_FRAME_DROP_INTEREST);
}

}  // namespace

// Counts whole cells that fit after the margin: a viewport of 200, margin 6 and cell 48 give 194 /
// 48 = 4. A viewport smaller than the margin gives 0, and a cell of zero or less gives 0 instead
// of dividing by it.
int wm_iconbox_visible_count(int viewport, int margin, int cell) {
    return cell > 0 ? std::max(0, (viewport - margin) / cell) : 0;
}

// The product is computed in long so a large count times cell cannot overflow int, then capped at
// SHRT_MAX. A negative count or cell counts as 0. For example, 5 columns of 48 with margin 6 give
// 246.
int wm_iconbox_area_size(int count, int cell, int margin) {
    const long size = static_cast<long>(std::max(count, 0)) * std::max(cell, 0) + margin;
    return static_cast<int>(std::min<long>(size, SHRT_MAX));
}

// The record must have room for kSiteItems longs starting at record[0].
void wm_iconbox_site_record(long* record, Window window, long site, long flags, int x, int y, int width, int height) {
    record[0] = static_cast<long>(window);
    record[1] = site;
    record[2] = (flags & ~kSiteTakesDrops) | kSiteForwarded;
    record[3] = 0;  // a list of rectangles
    record[4] = 1;
    record[5] = x;
    record[6] = y;
    record[7] = width;
    record[8] = height;
}

void wm_iconbox_layout(WmScreen* screen) {
    if (!screen || !screen->iconbox_shell || !screen->iconbox_pane || !screen->iconbox_stub) return;
    MLObject* shell = screen->iconbox_shell;
    MLObject* area = screen->iconbox_stub;
    // The pane is 4 pixels smaller than the shell in each dimension, and never negative.
    MLArg pane_size[] = {{MLArgWidth, std::max(shell->width - 4, 0)}, {MLArgHeight, std::max(shell->height - 4, 0)}};
    MLSetPane(screen->iconbox_pane, pane_size, 2);

    int viewport_width = 0, viewport_height = 0;
    // The viewport is read back from the pane after resizing it, and it drives both the area
    // growth and the cell counts below.
    MLGetPaneSizes(screen->iconbox_pane, &viewport_width, &viewport_height);
    // Here the area only grows, so it always covers the viewport, and it is put back at 0,0.
    // Shrinking it to the used cells is left to wm_iconbox_reshape.
    if (viewport_width > area->width || viewport_height > area->height) {
        MLArg grow[4];
        int n = 0;
        if (viewport_width > area->width) grow[n++] = {MLArgWidth, viewport_width};
        if (viewport_height > area->height) grow[n++] = {MLArgHeight, viewport_height};
        grow[n++] = {MLArgX, 0};
        grow[n++] = {MLArgY, 0};
        MLSetStub(area, grow, n);
    }
    // These are counts of fully shown cells; a 200-pixel viewport with 48-pixel cells gives 4
    // columns. They are stored before wm_iconbox_reshape, which reads them.
    screen->iconbox_columns =
        static_cast<int16_t>(wm_iconbox_visible_count(viewport_width, kAreaMarginX, screen->grid_cell_width));
    screen->iconbox_rows =
        static_cast<int16_t>(wm_iconbox_visible_count(viewport_height, kAreaMarginY, screen->grid_cell_height));
    wm_iconbox_reshape(screen);
    // The grid must hold both the shown cells and every used one; the bell rings when it cannot be
    // reshaped.
    if (!wm_icon_reshape_grid(screen, std::max<int>(screen->grid_used_rows, screen->iconbox_rows),
                              std::max<int>(screen->grid_used_columns, screen->iconbox_columns)))
        XBell(wm_conn->display, 0);
}

void wm_iconbox_reshape(WmScreen* screen) {
    if (!screen || !screen->iconbox_stub) return;
    // Taking the larger of used and shown means the area never cuts off a used cell and never
    // leaves the viewport uncovered.
    const int rows = std::max<int>(screen->grid_used_rows, screen->iconbox_rows);
    const int columns = std::max<int>(screen->grid_used_columns, screen->iconbox_columns);
    MLObject* area = screen->iconbox_stub;
    const int width = wm_iconbox_area_size(columns, screen->grid_cell_width, kAreaMarginX);
    const int height = wm_iconbox_area_size(rows, screen->grid_cell_height, kAreaMarginY);
    if (width != area->width || height != area->height) {
        // The pane keeps the area at least as large as its viewport.
        MLArg size[] = {{MLArgWidth, width}, {MLArgHeight, height}};
        MLSetStub(area, size, 2);
    }
    XSizeHints& hints = screen->iconbox_hints;
    // The maximum size is counted in resize increments: width_inc 48, base_width 20 and 5 columns
    // give 260. The stored hints are updated even when nothing is sent below.
    const int max_width = hints.width_inc * columns + hints.base_width;
    const int max_height = hints.height_inc * rows + hints.base_height;
    // The hints are sent only when the maximum was unset or has moved, which avoids a property
    // write on every layout.
    const bool changed = !(hints.flags & PMaxSize) || max_width != hints.max_width || max_height != hints.max_height;
    hints.flags |= PMaxSize;
    hints.max_width = max_width;
    hints.max_height = max_height;
    if (!screen->iconbox_frame || !changed) return;
    wm_frame_read_normal_hints(screen->iconbox_frame);
    XSetWMNormalHints(wm_conn->display, screen->iconbox_shell->window, &hints);
}

void wm_iconbox_update_sun_dragdrop_interest() {
    WmScreen* screen = wm_sinfo;
    if (!screen || !screen->iconbox_frame || !screen->iconbox_stub || !wm_conn) return;
    Display* display = wm_conn->display;
    const Window box = screen->iconbox_frame->window;
    const Atom atom = wm_atoms[WM_ATOM_SUN_DRAGDROP_INTEREST];
    // At most this many sites are published, even if more icons have drop interest.
    const int wanted = std::max(screen->grid_drop_count, 0);
    // No icon takes drops: no site to publish, and no need to ask the
    // server where the area lies (a round trip on every scroll).
    if (wanted == 0) {
        XDeleteProperty(display, box, atom);
        return;
    }
    int16_t dx = 0, dy = 0;
    // Icon positions are relative to the area; dx and dy shift them into the box frame's
    // coordinates. If the translation fails, the earlier property stays as it was.
    if (!_MLTranslateCoordinates(screen->iconbox_stub, screen->iconbox_frame, 0, 0, &dx, &dy)) return;
    std::vector<long> items;
    items.reserve(2 + static_cast<size_t>(wanted) * kSiteItems);
    items.push_back(0);  // version
    items.push_back(0);  // site count, filled below
    int written = 0;
    // Rows and columns are bounded by both the used part and the grid's size. Cells are stored
    // row-major with grid_columns per row, and the index is computed in long.
    for (int row = 0; row < screen->grid_used_rows && row < screen->grid_rows; ++row) {
        for (int column = 0; column < screen->grid_used_columns && column < screen->grid_columns; ++column) {
            MLObject* icon = screen->grid_cells[static_cast<long>(row) * screen->grid_columns + column];
            // Once wanted sites are written, the remaining cells are skipped.
            if (!icon || !drop_interest(icon) || written >= wanted) continue;
            const WmFrame* frame = wm_icon_frame(icon);
            long record[kSiteItems];
            wm_iconbox_site_record(record, frame->drop.window, frame->drop.site, frame->drop.flags, icon->x + dx,
                                   icon->y + dy, icon->width, icon->height);
            items.insert(items.end(), record, record + kSiteItems);
            ++written;
        }
    }
    // Wanted may be positive while no cell qualifies; in that case the property is removed rather
    // than written with a count of zero.
    if (!written) {
        XDeleteProperty(display, box, atom);
        return;
    }
    // The header's second long is the site count. The property holds 2 + 9 × written longs, so 3
    // sites give 29.
    items[1] = written;
    XChangeProperty(display, box, atom, atom, 32, PropModeReplace, reinterpret_cast<unsigned char*>(items.data()),
                    static_cast<int>(items.size()));
}

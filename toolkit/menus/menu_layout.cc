// Menu layout in one or several columns, and the geometric look-ups: the
// entry under a point and the cell of an entry.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/menus/menu.h"
#include "toolkit/menus/menu_look.h"

namespace {

// Height of a separator row in a single column.
constexpr int kSeparatorHeight = 6;

// A null font or null text measures 0.
int text_width(const XFontStruct* font, const char* text) {
    return font && text ? XTextWidth(const_cast<XFontStruct*>(font), text, static_cast<int>(strlen(text))) : 0;
}

// The menu's fields are 16-bit: negative values become 0 and large ones INT16_MAX; e.g. 40000
// gives 32767.
int16_t clamp16(long value) { return static_cast<int16_t>(std::clamp<long>(value, 0, INT16_MAX)); }

// Rows the hit test never returns as a choice.
bool is_row_less(const MLMenuEntry& entry) { return entry.state & (MLEntrySeparator | MLEntryTitle); }

}  // namespace

MLMenuMetrics ml_menu_metrics(const MLMenu* menu) {
    const MLConnection* conn = menu->connection;
    // The connection's menu font is preferred, then its default font. With neither, ascent and
    // descent are 0.
    const MLFontRec* record = conn->common.menuFont ? conn->common.menuFont : conn->default_font;
    MLMenuMetrics metrics{};
    metrics.font = record ? record->font : nullptr;
    metrics.ascent = metrics.font ? metrics.font->ascent : 0;
    metrics.descent = metrics.font ? metrics.font->descent : 0;
    metrics.shadow = menu->shadow_width;
    metrics.margin = menu->margin;
    metrics.indicator = menu->indicator_size;
    // Entries always have some height, so the hit test never divides by 0.
    metrics.entry_height = std::max(metrics.ascent + metrics.descent + 3 * metrics.margin, 1);
    // E.g. shadow 2, margin 2, indicator 8, ascent 10, descent 3 gives pad 2 + 4 + 8 + 6 = 20.
    metrics.pad = metrics.shadow + 2 * metrics.margin + metrics.indicator + (metrics.ascent + metrics.descent) / 2;
    return metrics;
}

int ml_menu_text_width(const MLMenuMetrics& metrics, const char* text) { return text_width(metrics.font, text); }

void ml_menu_layout(MLMenu* menu) {
    const MLMenuMetrics k = ml_menu_metrics(menu);
    MLConnection* conn = menu->connection;
    const int s = k.shadow, m = k.margin, h = k.entry_height, pad = k.pad;
    const int count = menu->entries ? menu->entry_count : 0;
    MLMenuEntry* entries = menu->entries;

    menu->title_index = menu->title_separator_index = MLMenuNoEntry;
    int right_offset = 9999;
    int width = 0;
    // The width of "M" is the gap kept between a label and its right-hand text.
    const int m_width = text_width(k.font, "M");
    for (int i = 0; i < count; i++) {
        // E.g. pad 20, a label 40 wide and right text 30 wide with "M" 9 wide, at margin 2: 4 + 80
        // + 39 = 123.
        const int label = entries[i].label ? text_width(k.font, entries[i].label) + 2 * pad : 0;
        const int right = entries[i].right_text ? text_width(k.font, entries[i].right_text) + m_width : 0;
        width = std::max(width, 2 * m + label + right);
        if (entries[i].right_text)
            right_offset = std::min(right_offset, text_width(k.font, entries[i].right_text) + pad);
    }
    menu->right_text_offset = clamp16(right_offset);

    int top = s;
    // A leading title entry, and a separator right after it, take fixed slots at the top and are
    // left out of the rows and columns.
    if (count > 0 && (entries[0].state & MLEntryTitle)) {
        menu->title_index = 0;
        entries[0].y = entries[0].column = entries[0].row = 0;
        top = h;
        if (count > 1 && (entries[1].state & MLEntrySeparator)) {
            menu->title_separator_index = 1;
            entries[1].y = clamp16(h);
            entries[1].column = entries[1].row = 0;
            top = h + kSeparatorHeight;
        }
    }
    const int entries_width = width;
    menu->entry_height = clamp16(h);

    // In title mode the title is drawn by ml_menu_redraw, so the title slots are dropped and the
    // entries start below the band.
    if (menu->mode & MLMenuModeTitle) {
        top = s + h + kSeparatorHeight;
        // The band is as wide as its title, and never narrower than the entries.
        width = std::max(width, text_width(k.font, menu->title) + 2 * pad);
        menu->title_index = menu->title_separator_index = MLMenuNoEntry;
    }

    Display* display = conn->display;
    const int screen_width = display ? DisplayWidth(display, conn->screen) : 1;
    const int screen_height = display ? DisplayHeight(display, conn->screen) : 1;
    // Columns are used once a single column of full rows would be taller than the screen; the mode
    // bit stays set afterwards.
    if (static_cast<long>(count) * h > screen_height) menu->mode |= MLMenuModeColumns;

    long window_width = 0, window_height = 0;
    if (menu->mode & MLMenuModeColumns) {
        // Column width comes from the entries alone; a wider title band does not widen it.
        const int column_width = std::max(entries_width, 1);
        int n = count - (menu->title_index != MLMenuNoEntry) - (menu->title_separator_index != MLMenuNoEntry);
        n = std::max(n, 0);
        // The aim is a grid with the screen's aspect ratio. With c columns of n/c rows, c·w /
        // ((n/c)·h) = sw/sh gives c² = n·h·sw / (w·sh). E.g. n = 100, h = 20, w = 200 on
        // 1600×1000: area 16, so 4 columns.
        const double area = static_cast<double>(n) * (static_cast<double>(h) / column_width) *
                            (static_cast<double>(screen_width) / std::max(screen_height, 1));
        const int columns = std::max(static_cast<int>(std::sqrt(static_cast<float>(area)) + 0.5), 1);
        // Rows are count / columns rounded up, and count still includes the title slots.
        int rows = std::max(static_cast<int>(static_cast<double>(count) / columns), 1);
        if (rows * columns < count) rows++;
        int column = 1, row = 1;
        for (int i = 0; i < count; i++) {
            // The title slots keep the positions set above.
            if (i == menu->title_index || i == menu->title_separator_index) continue;
            // In columns every entry, separators included, takes a full row of height h.
            entries[i].y = clamp16(top + static_cast<long>(row - 1) * h);
            entries[i].column = static_cast<int16_t>(column);
            entries[i].row = static_cast<int16_t>(row);
            if (++row > rows) {
                column++;
                row = 1;
            }
        }
        menu->columns = static_cast<int16_t>(columns);
        menu->rows_per_column = static_cast<int16_t>(rows);
        menu->column_width = clamp16(column_width);
        window_width = static_cast<long>(columns) * column_width;
        window_height = top + static_cast<long>(rows) * h + s;
    } else {
        // In a single column a separator takes kSeparatorHeight, and every other entry takes h.
        long y = (menu->mode & MLMenuModeTitle) ? s + h + kSeparatorHeight : s;
        for (int i = 0; i < count; i++) {
            entries[i].column = 1;
            entries[i].row = static_cast<int16_t>(i + 1);
            entries[i].y = clamp16(y);
            y += (entries[i].state & MLEntrySeparator) ? kSeparatorHeight : h;
        }
        menu->columns = 1;
        menu->rows_per_column = static_cast<int16_t>(std::max(count, 1));
        menu->column_width = clamp16(width);
        window_width = width;
        window_height = y + s;
    }
    // The hit test rejects any y above this line.
    menu->entry_area_top = clamp16(top);

    const int16_t new_width = clamp16(window_width), new_height = clamp16(window_height);
    // At the same size, the whole window is cleared with exposures on, so the Expose handler
    // redraws it; otherwise the window is resized.
    if (menu->window && display) {
        if (new_width == menu->width && new_height == menu->height)
            XClearArea(display, menu->window, 0, 0, 0, 0, True);
        else
            // X takes no window of size 0.
            XResizeWindow(display, menu->window, std::max<int>(new_width, 1), std::max<int>(new_height, 1));
    }
    menu->width = new_width;
    menu->height = new_height;
    // A menu laid out while posted stays posted.
    menu->state = static_cast<uint8_t>(MLMenuLaidOut | (menu->state & (MLMenuPosted | MLMenuClickPosted)));
}

// Maps a 1-based row and column to an index, column by column, then steps over the title slots.
// E.g. 10 rows per column, title at 0 and separator at 1: row 3, column 2 gives 12, then 13, then
// 14. A row or column below 1 gives 0.
int ml_menu_cell_to_index(const MLMenu* menu, int row, int column) {
    if (row <= 0 || column <= 0) return 0;
    int index = (column - 1) * menu->rows_per_column + row - 1;
    if (menu->title_index != MLMenuNoEntry && index >= menu->title_index) index++;
    if (menu->title_separator_index != MLMenuNoEntry && index >= menu->title_separator_index) index++;
    return index;
}

int ml_menu_entry_at(const MLMenu* menu, int x, int y) {
    // Nothing outside the window (a pinned copy sees releases there).
    if (x < 0 || y < 0 || x >= std::max<int>(menu->width, 1) || y >= std::max<int>(menu->height, 1))
        return MLMenuNoEntry;
    if (y < menu->entry_area_top || !menu->entries) return MLMenuNoEntry;
    const int s = menu->shadow_width;
    const int h = std::max<int>(menu->entry_height, 1);
    const int w = std::max<int>(menu->column_width, 1);
    const bool columns = menu->mode & MLMenuModeColumns;
    const int count = menu->entry_count;
    // The first guess divides by the full entry height. Separators in a single column make it
    // approximate, so the walk below corrects it.
    int index = ml_menu_cell_to_index(menu, (y - 2 * s - menu->entry_area_top) / h + 1, (x - 2 * s) / w + 1);
    // Starts at the computed cell and walks a few rows at most; the bound
    // keeps a column change from stepping back and forth for ever.
    for (int steps = 0; index < count && steps <= count; steps++) {
        // A guess below 0 starts the walk at entry 0.
        if (index < 0) index = 0;
        const MLMenuEntry& entry = menu->entries[index];
        int height = (entry.state & MLEntrySeparator) ? kSeparatorHeight : h;
        // In columns a separator fills a whole row, except the title separator.
        if ((entry.state & MLEntrySeparator) && columns && index != menu->title_separator_index) height = h;
        // Above the entry the walk steps back, within it (bottom edge included) the entry is
        // found, and below it the walk steps forward.
        if (y < entry.y) {
            if (index == 0) return MLMenuNoEntry;
            index--;
        } else if (y <= entry.y + height) {
            return is_row_less(entry) ? MLMenuNoEntry : index;
        } else {
            index++;
        }
    }
    // If the walk ends before passing the last entry, no entry matches. Past the last one, a
    // single column reports the last entry unless it is a separator or title.
    if (index < count || count == 0) return MLMenuNoEntry;
    const MLMenuEntry& last = menu->entries[count - 1];
    return is_row_less(last) || columns ? MLMenuNoEntry : count - 1;
}

// The icon grid's arithmetic on a bare table: every placement order's first
// cells, the first free cell, the cell under a dropped icon, and the size
// of a packed box.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "wm/icon/icon_grid_cells.h"

namespace {

// Any non-null pointer in `cells` marks a taken cell; `take` stores the object's own address there
// only as such a marker, indexing row by row as `r * columns + c`.
struct Cells {
    int rows, columns;
    std::vector<MLObject*> cells;
    Cells(int r, int c) : rows(r), columns(c), cells(static_cast<size_t>(r * c), nullptr) {}
    void take(int r, int c) { cells[static_cast<size_t>(r * columns + c)] = reinterpret_cast<MLObject*>(this); }
    // Turns a failed search into (-1, -1) so that every outcome compares as one pair.
    std::pair<int, int> first_free(int placement) {
        int r = -1, c = -1;
        if (!wm_grid_find_free(cells.data(), rows, columns, placement, &r, &c)) return {-1, -1};
        return {r, c};
    }
};

struct OrderCase {
    int placement;
    const char* name;
    // Each expected cell is taken before the next lookup, so the list traces the order in which
    // the cells fill.
    std::vector<std::pair<int, int>> first_cells;  // on a 3 x 4 grid, filled one after another
};

void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

class PlacementOrder : public testing::TestWithParam<OrderCase> {};

// Because each found cell is taken, the next call must move on: for "lt" on 3 x 4, after (0, 3)
// the top row is full and the search wraps to (1, 0).
TEST_P(PlacementOrder, FillsFromItsCornerInItsDirection) {
    const OrderCase& c = GetParam();
    Cells grid(3, 4);
    for (auto expected : c.first_cells) {
        auto cell = grid.first_free(c.placement);
        EXPECT_EQ(cell, expected) << c.name;
        grid.take(cell.first, cell.second);
    }
}

INSTANTIATE_TEST_SUITE_P(AllEight, PlacementOrder,
                         testing::Values(OrderCase{0, "lt", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}}},
                                         OrderCase{1, "tl", {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}}},
                                         OrderCase{2, "rt", {{0, 3}, {0, 2}, {0, 1}, {0, 0}, {1, 3}}},
                                         OrderCase{3, "tr", {{0, 3}, {1, 3}, {2, 3}, {0, 2}}},
                                         OrderCase{4, "rb", {{2, 3}, {2, 2}, {2, 1}, {2, 0}, {1, 3}}},
                                         OrderCase{5, "br", {{2, 3}, {1, 3}, {0, 3}, {2, 2}}},
                                         OrderCase{6, "lb", {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {1, 0}}},
                                         OrderCase{7, "bl", {{2, 0}, {1, 0}, {0, 0}, {2, 1}}}),
                         [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// A full grid, a grid of zero rows and a null table must all report no cell, in each of the eight
// orders.
TEST(IconGridCells, FullAndEmptyGridsHaveNoFreeCell) {
    Cells full(2, 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) full.take(r, c);
    for (int placement = 0; placement < 8; ++placement) EXPECT_EQ(full.first_free(placement), std::make_pair(-1, -1));
    Cells none(0, 5);
    EXPECT_EQ(none.first_free(0), std::make_pair(-1, -1));
    int r = 0, c = 0;
    EXPECT_FALSE(wm_grid_find_free(nullptr, 3, 3, 0, &r, &c));
}

// Only (1, 2) is left free, a cell off every corner and edge, so each order must reach it however
// far it has to scan.
TEST(IconGridCells, LastFreeCellIsFoundInEveryOrder) {
    for (int placement = 0; placement < 8; ++placement) {
        Cells grid(3, 3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (!(r == 1 && c == 2)) grid.take(r, c);
        EXPECT_EQ(grid.first_free(placement), std::make_pair(1, 2)) << placement;
    }
}

TEST(IconGridCells, NextFreeCellInRowOrder) {
    Cells grid(2, 3);
    grid.take(0, 0);
    grid.take(0, 1);
    grid.take(1, 0);
    // With (0, 0) and (0, 1) taken, the search from (0, 0) stops at the row-major index 0 * 3 + 2
    // = 2.
    EXPECT_EQ(wm_grid_next_free(grid.cells.data(), 2, 3, 0, 0), 2);
    // Index 3 is (1, 0), which is taken, so the next free cell is index 4, that is (1, 1).
    EXPECT_EQ(wm_grid_next_free(grid.cells.data(), 2, 3, 0, 3), 4);  // column == columns: the next row
    grid.take(0, 2);
    grid.take(1, 1);
    grid.take(1, 2);
    // With all six cells taken, the result is 6, one past the last index, which is rows * columns.
    EXPECT_EQ(wm_grid_next_free(grid.cells.data(), 2, 3, 0, 0), 6);
    EXPECT_EQ(wm_grid_next_free(grid.cells.data(), 0, 3, 0, 0), 0);
}

TEST(IconGridCells, CellUnderTheIconCentreIsHeldInsideTheGrid) {
    int r = -1, c = -1;
    // 60 x 70 cells from (10, 20); a 40 x 50 icon whose centre is at (10+60+5, 20+70+5).
    wm_grid_cell_under(10 + 60 + 5 - 20, 20 + 70 + 5 - 25, 40, 50, 10, 20, 60, 70, 4, 5, &r, &c);
    // The icon's corner is at (55, 70), so its centre is at (75, 95); (75 - 10) / 60 = 1 and (95 -
    // 20) / 70 = 1.
    EXPECT_EQ(std::make_pair(r, c), std::make_pair(1, 1));
    wm_grid_cell_under(-500, -500, 40, 50, 10, 20, 60, 70, 4, 5, &r, &c);
    // A centre left of or above the grid is clamped to row 0 and column 0.
    EXPECT_EQ(std::make_pair(r, c), std::make_pair(0, 0));
    wm_grid_cell_under(5000, 5000, 40, 50, 10, 20, 60, 70, 4, 5, &r, &c);
    // A centre past the grid is clamped to the last row and column, 4 - 1 = 3 and 5 - 1 = 4.
    EXPECT_EQ(std::make_pair(r, c), std::make_pair(3, 4));
    // Cells of no size do not divide by zero.
    wm_grid_cell_under(100, 100, 40, 50, 0, 0, 0, 0, 4, 5, &r, &c);
    EXPECT_EQ(std::make_pair(r, c), std::make_pair(3, 4));
    // The x is 2 * 60 + 10 + 6 = 136 and the y is 3 * 70 + 20 + 3 = 233; the 6 and 3 are the
    // margins that the black-box tests see as x 6 and y 3.
    EXPECT_EQ(wm_grid_cell_x(2, 60, 10), 2 * 60 + 10 + 6);
    EXPECT_EQ(wm_grid_cell_y(3, 70, 20), 3 * 70 + 20 + 3);
}

TEST(IconGridCells, PackedBoxSize) {
    struct Case {
        int placement, count, visible_rows, visible_columns, rows, columns;
    } cases[] = {
        {0, 3, 3, 3, 3, 3},   // fits: the visible size
        {0, 10, 3, 3, 4, 3},  // rows grow for horizontal orders
        {1, 10, 3, 3, 3, 4},  // columns grow for vertical orders
        {0, 5, 0, 0, 5, 1},   // a box too small for one cell still gets a row and a column
        {1, 5, 0, 0, 1, 5},
    };
    // For 10 icons, horizontal order 0 keeps the 3 columns and needs ceil(10 / 3) = 4 rows, while
    // vertical order 1 keeps the rows and grows to 4 columns.
    for (const Case& c : cases) {
        int rows = 0, columns = 0;
        wm_grid_pack_size(c.placement, c.count, c.visible_rows, c.visible_columns, &rows, &columns);
        EXPECT_EQ(rows, c.rows) << c.placement << " " << c.count;
        EXPECT_EQ(columns, c.columns) << c.placement << " " << c.count;
    }
}

}  // namespace

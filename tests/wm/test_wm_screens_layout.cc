// Sizes and orders the screen set-up derives without a server: the cascade
// of placement positions, the largest maximized size, the icon grid, the
// glyph shapes and the choices of adoption.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <set>
#include <utility>
#include <vector>

#include "wm/screen/looks.h"
#include "wm/screen/screen.h"

namespace {

// Entries are prefilled with -1, -1 and in_use 7, so every in_use being 0 afterwards shows that
// the fill wrote each entry; positions become cell indices by removing the origin of 40 and
// dividing by the step.
std::vector<std::pair<int, int>> cascade(int n, int step) {
    std::vector<WmCascadeEntry> entries(static_cast<size_t>(n * n), WmCascadeEntry{-1, -1, 7});
    wm_placement_fill(entries.data(), n, step);
    std::vector<std::pair<int, int>> cells;
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.in_use, 0);
        cells.emplace_back((entry.x - 40) / step, (entry.y - 40) / step);
    }
    return cells;
}

TEST(WmPlacementCascade, ThreeByThreeVisitsDiagonalsInOrder) {
    // Index pairs with the first minus the second equal to 0, then 1, then 2, then -1, then -2,
    // each diagonal walked from its top-left end.
    std::vector<std::pair<int, int>> expected = {{0, 0}, {1, 1}, {2, 2}, {1, 0}, {2, 1},
                                                 {2, 0}, {0, 1}, {1, 2}, {0, 2}};
    EXPECT_EQ(cascade(3, 10), expected);
}

TEST(WmPlacementCascade, EveryCellOnceForLargerGrids) {
    // A 1×1 grid is included, so the single-entry case is covered too.
    for (int n : {1, 2, 5, 7, 12}) {
        auto cells = cascade(n, 38);
        std::set<std::pair<int, int>> distinct(cells.begin(), cells.end());
        EXPECT_EQ(distinct.size(), cells.size()) << n;
        for (auto [i, j] : cells) {
            EXPECT_LT(i, n);
            EXPECT_LT(j, n);
        }
    }
}

TEST(WmPlacementCascade, StepAndCountOnA1152By900Screen) {
    // Consecutive entries advance by the step of 38 on both axes along the main diagonal, starting
    // at 40, 40.
    int step = wm_placement_step(13, 2, 9);
    EXPECT_EQ(step, 38);
    int n = wm_placement_count(1152, 900, step);
    EXPECT_EQ(n, 7);
    std::vector<WmCascadeEntry> entries(static_cast<size_t>(n * n));
    wm_placement_fill(entries.data(), n, step);
    EXPECT_EQ(entries[0].x, 40);
    EXPECT_EQ(entries[0].y, 40);
    EXPECT_EQ(entries[1].x, 78);
    EXPECT_EQ(entries[1].y, 78);
    EXPECT_EQ(entries[2].x, 116);
    EXPECT_EQ(entries[2].y, 116);
}

TEST(WmPlacementCascade, NoEntriesWhenTheScreenIsTooSmall) {
    // A screen narrower than the cascade, or a zero step, yields no entries.
    EXPECT_EQ(wm_placement_count(100, 900, 38), 0);
    EXPECT_EQ(wm_placement_count(1152, 900, 0), 0);
}

struct MaxCase {
    const char* geometry;
    int width, height;
};

class WmMaxMaximized : public testing::TestWithParam<MaxCase> {};

// A missing width or height each becomes 2000 on its own; a position-only or unparsable geometry
// gives 2000×2000.
TEST_P(WmMaxMaximized, MissingPartsAre2000) {
    int width = 0, height = 0;
    wm_max_maximized_size(GetParam().geometry, &width, &height);
    EXPECT_EQ(width, GetParam().width);
    EXPECT_EQ(height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Geometries, WmMaxMaximized,
                         testing::Values(MaxCase{nullptr, 2000, 2000}, MaxCase{"1280", 1280, 2000},
                                         MaxCase{"x900", 2000, 900}, MaxCase{"1600x1200", 1600, 1200},
                                         MaxCase{"+10+20", 2000, 2000}, MaxCase{"junk", 2000, 2000},
                                         // The record holds 16-bit sizes of at least one pixel.
                                         MaxCase{"99999x0", 32767, 1}));

struct GridCase {
    const char* name;
    const char* geometry;
    int placement;
    int rows, columns, x, y;
};

class WmIconGrid : public testing::TestWithParam<GridCase> {};

// 1152 x 900 screen, 50 x 50 images, a 13-pixel font, highlight 2:
// cells 76 x 94, 15 columns, 9 rows.
TEST_P(WmIconGrid, LayoutOnTheScreen) {
    const GridCase& c = GetParam();
    // Rows and columns follow from the cells: 900 / 94 = 9 rows and 1152 / 76 = 15 columns, whole
    // cells only.
    WmIconGridLayout grid = wm_icon_grid_layout(1152, 900, 50, 50, 13, 2, c.geometry, c.placement);
    EXPECT_EQ(grid.cell_width, 76);
    EXPECT_EQ(grid.cell_height, 94);
    EXPECT_EQ(grid.rows, c.rows);
    EXPECT_EQ(grid.columns, c.columns);
    EXPECT_EQ(grid.x, c.x);
    EXPECT_EQ(grid.y, c.y);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, WmIconGrid,
    testing::Values(GridCase{"TopLeft", nullptr, 0, 9, 15, 0, 0}, GridCase{"TopLeftOther", nullptr, 1, 9, 15, 0, 0},
                    GridCase{"TopRight", nullptr, 2, 9, 15, 1152 - 15 * 76 - 6, 0},
                    GridCase{"BottomRight", nullptr, 5, 9, 15, 1152 - 15 * 76 - 6, 900 - 9 * 94 - 3},
                    GridCase{"BottomLeft", nullptr, 6, 9, 15, 0, 900 - 9 * 94 - 3},
                    GridCase{"GeometryLowers", "4x3", 4, 3, 4, 1152 - 4 * 76 - 6, 900 - 3 * 94 - 3},
                    GridCase{"GeometryNeverRaises", "40x30", 0, 9, 15, 0, 0}, GridCase{"OnlyWidth", "5", 0, 9, 5, 0, 0},
                    GridCase{"ZeroIsNoLimit", "0x0", 0, 9, 15, 0, 0}),
    [](const testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

TEST(WmGlyphShapes, MenuBarIsInsetAndCentred) {
    // Traced for size 17, shadow 2: x = 2 + 2 = 4, width 17 − 8 = 9, height 2 × 2 + 2 = 6, y = (17
    // − 6 + 1) / 2 = 6; shadow 5 gives x 7.
    WmGlyphBox bar = wm_glyph_menu_bar(17, 2);
    EXPECT_EQ(bar.x, 4);
    EXPECT_EQ(bar.width, 17 - 8);
    EXPECT_EQ(bar.height, 6);
    EXPECT_EQ(bar.y, (17 - 6 + 1) / 2);
    EXPECT_EQ(wm_glyph_menu_bar(17, 1).x, 4);  // never closer to the edge than 4
    EXPECT_EQ(wm_glyph_menu_bar(30, 5).x, 7);
}

TEST(WmGlyphShapes, MinimizeSquareHasAFloor) {
    struct {
        int size, shadow, side;
    } cases[] = {{30, 2, 16}, {18, 2, 4}, {17, 2, 5}, {16, 2, 4}, {13, 2, 5}};
    for (auto c : cases) {
        WmGlyphBox box = wm_glyph_minimize_square(c.size, c.shadow);
        EXPECT_EQ(box.width, c.side) << c.size;
        EXPECT_EQ(box.height, c.side) << c.size;
        EXPECT_EQ(box.x, (c.size - c.side) / 2) << c.size;
        EXPECT_EQ(box.y, box.x);
    }
}

TEST(WmGlyphShapes, MaximizeSquareIsInsetByTheShadow) {
    // Inset by shadow 2 plus 2 on each side: x 4 and width 17 − 8 = 9.
    WmGlyphBox box = wm_glyph_maximize_square(17, 2);
    EXPECT_EQ(box.x, 4);
    EXPECT_EQ(box.width, 9);
}

// ---- adoption ----------------------------------------------------------------

struct Child {
    Window window;
    bool hints;
    Window icon_window;      // with IconWindowHint when not 0
    bool icon_none = false;  // IconWindowHint with None
    // False stands for a child whose attributes could not be read.
    bool readable = true;
    int map_state = IsViewable;
    bool override_redirect = false;
};

struct AdoptCase {
    const char* name;
    std::vector<Child> children;
    // Ids in the order the children are listed, which is the order the checks collect them.
    std::vector<int> framed, unmapped;  // window ids
};

class WmAdoptPlan : public testing::TestWithParam<AdoptCase> {};

TEST_P(WmAdoptPlan, FramesAndUnmaps) {
    const AdoptCase& c = GetParam();
    // Sized up front and never grown, so the pointers stored in children stay valid.
    std::vector<XWMHints> hints(c.children.size());
    std::vector<WmAdoptChild> children;
    for (size_t i = 0; i < c.children.size(); ++i) {
        const Child& child = c.children[i];
        hints[i] = XWMHints{};
        if (child.icon_window || child.icon_none) {
            hints[i].flags = IconWindowHint;
            hints[i].icon_window = child.icon_window;
        }
        children.push_back(WmAdoptChild{child.window, child.hints ? &hints[i] : nullptr, child.readable,
                                        child.map_state, child.override_redirect, 9, 9});
    }
    // The plan marks frame and unmap on each entry in place.
    wm_adopt_plan(children.data(), static_cast<int>(children.size()));
    std::vector<int> framed, unmapped;
    for (const auto& child : children) {
        if (child.frame) framed.push_back(static_cast<int>(child.window));
        if (child.unmap) unmapped.push_back(static_cast<int>(child.window));
        // No child may be both framed and unmapped.
        EXPECT_FALSE(child.frame && child.unmap);
    }
    EXPECT_EQ(framed, c.framed);
    EXPECT_EQ(unmapped, c.unmapped);
    for (size_t i = 0; i < c.children.size(); ++i) {
        if (c.children[i].icon_none) {
            // A hint naming None as its icon window must have IconWindowHint cleared by the plan.
            EXPECT_EQ(hints[i].flags & IconWindowHint, 0) << "None icon window keeps the flag";
        }
    }
}

// Notable cases: an unmapped client is not framed yet still has its icon window unmapped; an icon
// window outside the list or naming the client itself is ignored; two clients naming the same icon
// window leave it unmapped once while both are framed; unreadable attributes mean neither framed
// nor unmapped.
INSTANTIATE_TEST_SUITE_P(
    Children, WmAdoptPlan,
    testing::Values(
        AdoptCase{"PlainWindowsInStackingOrder", {{1, true, 0}, {2, false, 0}, {3, true, 0}}, {1, 2, 3}, {}},
        AdoptCase{"IconWindowMappedBesideItsClientIsUnmapped", {{1, true, 0}, {2, true, 1}}, {2}, {1}},
        AdoptCase{"IconWindowAboveItsClient", {{1, true, 2}, {2, true, 0}}, {1}, {2}},
        AdoptCase{"OverrideRedirectAndUnmappedAreLeftAlone",
                  {{1, true, 0, false, true, IsViewable, true}, {2, true, 0, false, true, IsUnmapped}, {3, true, 0}},
                  {3},
                  {}},
        AdoptCase{"UnreadableAttributesCountAsUnmapped", {{1, true, 0, false, false}}, {}, {}},
        AdoptCase{"WithoutHintsStillFramed", {{1, false, 0}}, {1}, {}},
        AdoptCase{"NoneIconWindowLosesTheFlag", {{1, true, 0, true}}, {1}, {}},
        AdoptCase{"IconWindowOutsideTheRootList", {{1, true, 99}}, {1}, {}},
        AdoptCase{"WindowIsNotItsOwnIcon", {{1, true, 1}}, {1}, {}},
        AdoptCase{
            "UnmappedClientStillDropsItsIconWindow", {{1, true, 2, false, true, IsUnmapped}, {2, true, 0}}, {}, {2}},
        AdoptCase{
            "AnIconWindowDroppedEarlierIsNotMatchedAgain", {{1, true, 3}, {2, true, 3}, {3, true, 0}}, {1, 2}, {3}}),
    [](const testing::TestParamInfo<AdoptCase>& info) { return std::string(info.param.name); });

}  // namespace

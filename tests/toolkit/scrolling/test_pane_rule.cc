// The pane's placement rule on plain numbers: sizes fitted to the viewport,
// offsets kept inside the range and rounded to the steps.
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/scrolling/pane.h"

namespace {

MLPanePlacement placement(int viewport_width, int viewport_height, int width, int height) {
    MLPanePlacement p{};
    p.viewport_width = viewport_width;
    p.viewport_height = viewport_height;
    p.wanted_width = p.width = width;
    p.wanted_height = p.height = height;
    p.x_step = p.y_step = 1;
    return p;
}

// A scroll step of 10, a child 95 high in a viewport 40 high.
TEST(PaneRule, VerticalOffsetsRoundToTheStepOrTheBottom) {
    struct Case {
        int offset, stepped, unstepped;
    };
    for (const Case c : std::vector<Case>{{-52, -55, -52},
                                          {-47, -50, -47},
                                          {-44, -40, -44},
                                          {0, 0, 0},
                                          {-5, -10, -5},
                                          {-70, -55, -55},
                                          {12, 0, 0}}) {
        for (bool unstepped : {false, true}) {
            MLPanePlacement p = placement(50, 40, 50, 95);
            p.y_step = 10;
            p.unstepped_y = unstepped;
            p.y_offset = c.offset;
            ml_pane_apply_rule(&p);
            EXPECT_EQ(p.y_offset, unstepped ? c.unstepped : c.stepped)
                << "offset " << c.offset << (unstepped ? " unstepped" : "");
            EXPECT_EQ(p.height, 95);
        }
    }
}

TEST(PaneRule, HorizontalOffsetsAlwaysRound) {
    MLPanePlacement p = placement(40, 50, 95, 50);
    p.x_step = 10;
    p.unstepped_y = true;
    p.x_offset = -52;
    ml_pane_apply_rule(&p);
    EXPECT_EQ(p.x_offset, -55);
    p.x_offset = -44;
    ml_pane_apply_rule(&p);
    EXPECT_EQ(p.x_offset, -40);
}

TEST(PaneRule, SmallChildIsStretchedToTheViewportAtOffsetZero) {
    MLPanePlacement p = placement(200, 150, 60, 30);
    p.x_offset = -20;
    p.y_offset = -20;
    ml_pane_apply_rule(&p);
    EXPECT_EQ(p.width, 200);
    EXPECT_EQ(p.height, 150);
    EXPECT_EQ(p.x_offset, 0);
    EXPECT_EQ(p.y_offset, 0);
}

TEST(PaneRule, StretchedChildShrinksBackToItsRequestNotBelow) {
    // Once stretched to a 300-pixel viewport, a child that asked for 95
    // goes back to 95 in a 40-pixel viewport (not to 40, which would hide
    // the rest of it for good), and to the viewport when that is larger.
    MLPanePlacement p = placement(50, 40, 50, 300);
    p.wanted_height = 95;
    ml_pane_apply_rule(&p);
    EXPECT_EQ(p.height, 95);
    p = placement(50, 120, 50, 300);
    p.wanted_height = 95;
    ml_pane_apply_rule(&p);
    EXPECT_EQ(p.height, 120);
}

TEST(PaneRule, StepsOfZeroOrLessCountAsOne) {
    for (int step : {0, -4}) {
        EXPECT_EQ(ml_pane_round_offset(-52, 40, 95, step), -52);
        MLPanePlacement p = placement(40, 40, 95, 95);
        p.x_step = p.y_step = step;
        p.x_offset = p.y_offset = -13;
        ml_pane_apply_rule(&p);
        EXPECT_EQ(p.x_offset, -13);
        EXPECT_EQ(p.y_offset, -13);
    }
}

}  // namespace

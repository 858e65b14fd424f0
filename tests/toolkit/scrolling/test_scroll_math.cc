// The scroll bar's arithmetic on bare records: derived lengths, the thumb's
// position for a value, values from pointer positions, the guards that keep
// every division defined, and the arrow polygons.
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/scrolling/arrow_geometry.h"
#include "toolkit/scrolling/scroll_bar.h"
#include "toolkit/scrolling/scroll_math.h"

namespace {

struct BarSpec {
    int width, height, shadow;
    int minimum, maximum, shown;
    int min_thumb = 5;
    int orientation = MLOrientVertical;
    int label_width = 0;
};

MLScrollBar bar_of(const BarSpec& s) {
    MLScrollBar bar{};
    bar.width = static_cast<int16_t>(s.width);
    bar.height = static_cast<int16_t>(s.height);
    bar.shadow_width = static_cast<int16_t>(s.shadow);
    bar.minimum = static_cast<int16_t>(s.minimum);
    bar.maximum = static_cast<int16_t>(s.maximum);
    bar.shown = static_cast<int16_t>(s.shown);
    bar.min_thumb = static_cast<int16_t>(s.min_thumb);
    bar.orientation = static_cast<int16_t>(s.orientation);
    bar.label_width = static_cast<int16_t>(s.label_width);
    ml_scroll_derive(&bar);
    return bar;
}

// A vertical bar 15 wide with shadow 2: arrows of 13, so a height of 226
// leaves a track of 200 pixels.
const BarSpec kHundred{15, 226, 2, 0, 100, 10};

TEST(ScrollMath, DerivedLengthsOfBothOrientations) {
    const MLScrollBar vertical = bar_of(kHundred);
    EXPECT_EQ(vertical.arrow_length, 13);
    EXPECT_EQ(vertical.track, 200);
    EXPECT_EQ(vertical.range, 100);
    EXPECT_EQ(vertical.thumb_length, 20);
    EXPECT_EQ(vertical.arrows[0].direction, MLArrowUp);
    EXPECT_EQ(vertical.arrows[1].direction, MLArrowDown);

    // Label 30, height 15, shadow 2: arrow 30 + 15 - 2 = 43; track
    // 300 - 30 - 2 x 13 = 244.
    const MLScrollBar horizontal = bar_of({300, 15, 2, 0, 100, 10, 5, MLOrientHorizontal, 30});
    EXPECT_EQ(horizontal.arrow_length, 43);
    EXPECT_EQ(horizontal.track, 244);
    EXPECT_EQ(horizontal.arrows[0].direction, MLArrowLeft);
    EXPECT_EQ(horizontal.arrows[1].direction, MLArrowRight);
}

TEST(ScrollMath, ThumbPositionFollowsTheValue) {
    MLScrollBar bar = bar_of(kHundred);
    struct Case {
        int value, position;
    };
    for (const Case c : std::vector<Case>{{0, 0}, {45, 90}, {1, 2}, {90, 180}}) {
        bar.value = static_cast<int16_t>(c.value);
        EXPECT_EQ(ml_scroll_thumb_position(&bar), c.position) << "value " << c.value;
    }
}

TEST(ScrollMath, ValuesAreKeptBetweenZeroAndRangeLessShown) {
    MLScrollBar bar = bar_of(kHundred);
    EXPECT_EQ(ml_scroll_max_value(&bar), 90);
    EXPECT_EQ(ml_scroll_clamp_value(&bar, 95), 90);
    EXPECT_EQ(ml_scroll_clamp_value(&bar, -3), 0);
    // A shown size beyond the range leaves only 0.
    MLScrollBar wide = bar_of({15, 226, 2, 0, 100, 150});
    EXPECT_EQ(ml_scroll_max_value(&wide), 0);
    EXPECT_EQ(ml_scroll_clamp_value(&wide, 20), 0);
}

TEST(ScrollMath, PointerPositionsGiveValues) {
    const MLScrollBar bar = bar_of(kHundred);
    // (q x range + track / 2) / track
    EXPECT_EQ(ml_scroll_value_at(&bar, 110), 55);
    EXPECT_EQ(ml_scroll_value_at(&bar, 1), 1);
    EXPECT_EQ(ml_scroll_value_at(&bar, 0), 0);
    EXPECT_EQ(ml_scroll_value_at(&bar, -40), 0);
    EXPECT_EQ(ml_scroll_value_at(&bar, 199), 90);
    // Centring the 20-pixel thumb on pixel 150 starts it at 140.
    EXPECT_EQ(ml_scroll_centred_value(&bar, 150), 70);
}

TEST(ScrollMath, ShortThumbIsDrawnAtTheMinimumAndConvertsOverTheRest) {
    // Track 100, range 1000, shown 20: the thumb would be 2 pixels.
    MLScrollBar bar = bar_of({15, 126, 2, 0, 1000, 20});
    EXPECT_EQ(bar.track, 100);
    EXPECT_EQ(bar.thumb_length, 2);
    EXPECT_EQ(ml_scroll_drawn_thumb(&bar), 5);
    bar.value = 980;
    EXPECT_EQ(ml_scroll_thumb_position(&bar), 95);
    bar.value = 490;
    EXPECT_EQ(ml_scroll_thumb_position(&bar), 48);
    // (q x (range - shown + 1) + (track - 5) / 2) / (track - 5)
    EXPECT_EQ(ml_scroll_value_at(&bar, 48), 496);
    EXPECT_EQ(ml_scroll_value_at(&bar, 95), 980);
}

TEST(ScrollMath, DegenerateBarsDrawTheWholeTrackAndConvertToZero) {
    struct Case {
        const char* what;
        BarSpec spec;
    };
    const std::vector<Case> cases = {
        {"empty range", {15, 226, 2, 7, 7, 1}},
        {"shown beyond the range", {15, 226, 2, 0, 100, 150}},
        // Track 5 and a minimum thumb of 5: the short-thumb conversion would
        // divide by zero.
        {"track as long as the minimum thumb", {15, 31, 2, 0, 1000, 1}},
        {"track shorter than the minimum thumb", {15, 20, 2, 0, 1000, 1}},
    };
    for (const Case& c : cases) {
        MLScrollBar bar = bar_of(c.spec);
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(ml_scroll_thumb_moves(&bar));
        EXPECT_EQ(ml_scroll_drawn_thumb(&bar), bar.track);
        bar.value = 3;
        EXPECT_EQ(ml_scroll_thumb_position(&bar), 0);
        EXPECT_EQ(ml_scroll_value_at(&bar, bar.track / 2), 0);
        EXPECT_EQ(ml_scroll_centred_value(&bar, bar.track), 0);
    }
}

TEST(ScrollMath, LimitsOfZeroTakeTheTrackAndWideRangesStayIn16Bits) {
    const MLScrollBar unset = bar_of({15, 226, 2, 0, 0, 40});
    EXPECT_EQ(unset.maximum, 200);
    EXPECT_EQ(unset.shown, 1);
    EXPECT_EQ(unset.thumb_length, 1);

    const MLScrollBar wide = bar_of({15, 226, 2, -30000, 30000, 100});
    EXPECT_EQ(wide.range, 32767);
    const MLScrollBar reversed = bar_of({15, 226, 2, 100, 0, 10});
    EXPECT_EQ(reversed.range, 100);
    EXPECT_EQ(reversed.thumb_length, 20);

    // A track too short for its arrows is one pixel long.
    EXPECT_EQ(bar_of({15, 20, 2, 0, 100, 10}).track, 1);
}

// Polygons of arrows in 15 x 14 boxes with shadow 2: bevel 4, base 11,
// height 10; M = 3, O = 2, P = 6.
TEST(ScrollMath, ArrowPolygonsInEveryDirection) {
    auto points = [](const XPoint* p, int n) {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < n; i++) out.emplace_back(p[i].x, p[i].y);
        return out;
    };
    using Points = std::vector<std::pair<int, int>>;

    MLScrollArrow up{};
    up.direction = MLArrowUp;
    ml_scroll_arrow_geometry(&up, 0, 0, 15, 14, 2);
    EXPECT_EQ(points(up.face, 3), (Points{{1, 12}, {7, 1}, {13, 12}}));
    EXPECT_EQ(points(up.band4, 4), (Points{{1, 12}, {7, 1}, {7, 5}, {5, 10}}));
    EXPECT_EQ(points(up.band6, 6), (Points{{1, 12}, {5, 10}, {10, 10}, {7, 5}, {7, 1}, {13, 12}}));
    EXPECT_EQ(up.box_width, 15);
    EXPECT_EQ(up.box_height, 14);

    MLScrollArrow down{};
    down.direction = MLArrowDown;
    ml_scroll_arrow_geometry(&down, 0, 212, 15, 14, 2);
    EXPECT_EQ(points(down.face, 3), (Points{{12, 214}, {7, 224}, {2, 214}}));
    EXPECT_EQ(points(down.band6, 6), (Points{{12, 214}, {8, 216}, {5, 216}, {7, 220}, {7, 224}, {2, 214}}));

    MLScrollArrow left{};
    left.direction = MLArrowLeft;
    ml_scroll_arrow_geometry(&left, 0, 0, 14, 15, 2);
    EXPECT_EQ(points(left.face, 3), (Points{{12, 1}, {1, 7}, {12, 13}}));
    EXPECT_EQ(points(left.band4, 4), (Points{{12, 1}, {1, 7}, {6, 7}, {10, 5}}));

    // Right: the up triangle with Q1.x + 1, P2.x and Q2.x + 1, Q3.x + 2,
    // P3.x + 1, turned into the box: (x, y) -> (2X + W - y, 2Y + H - x).
    MLScrollArrow right{};
    right.direction = MLArrowRight;
    ml_scroll_arrow_geometry(&right, 100, 0, 14, 15, 2);
    EXPECT_EQ(points(right.face, 3), (Points{{102, 13}, {112, 7}, {102, 1}}));
}

}  // namespace

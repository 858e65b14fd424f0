// Frame geometry arithmetic: client sizes bent to size hints, gravity
// offsets, the keep-on-screen and confine rules, and position fixing that
// keeps the edge a gravity names. No server: the screen is a bare record.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <climits>
#include <ostream>
#include <string>

#include "wm/frame/frame.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {

// Every test here rewrites the process-wide globals wm_resources and wm_sinfo. SetUp saves them
// and TearDown puts them back, so one test's settings never reach the next.
class FrameGeometry : public testing::Test {
protected:
    void SetUp() override {
        saved_resources = wm_resources;
        saved_screen = wm_sinfo;
        // Zeroing every resource and then turning on only limitResize means keepOnScreen is 0 in
        // any test that does not set it.
        wm_resources = {};
        wm_resources.limitResize = 1;
        x_screen.width = 1000;
        x_screen.height = 800;
        // wm_sinfo points at a screen whose X record has only width and height set, so every
        // screen-size rule below works against 1000 x 800.
        screen.screen = &x_screen;
        wm_sinfo = &screen;
        frame.cascade_slot = -1;
        // The maximum of 32767 and increments of 1 let a size through unchanged until a test
        // narrows them. flags stays 0, so PResizeInc and PAspect are off unless a test sets them.
        hints().max_width = 32767;
        hints().max_height = 32767;
        hints().width_inc = 1;
        hints().height_inc = 1;
        hints().win_gravity = NorthWestGravity;
    }
    void TearDown() override {
        wm_resources = saved_resources;
        wm_sinfo = saved_screen;
    }

    // This returns the frame's own hints, so writes through it change the frame under test
    // directly.
    XSizeHints& hints() { return frame.size_hints; }

    // Title 20 becomes a vertical offset of 22 in the expectations below, because the title bar is
    // followed by a 2-pixel rule.
    void decorate(int border, int title, int footer) {
        frame.border_width = static_cast<int16_t>(border);
        frame.title_height = static_cast<int16_t>(title);
        frame.footer_height = static_cast<int16_t>(footer);
    }

    WmResourceValues saved_resources{};
    WmScreen* saved_screen = nullptr;
    Screen x_screen{};
    WmScreen screen{};
    WmFrame frame{};
};

// ---- fix_client_size ---------------------------------------------------------

struct SizeCase {
    std::string name;
    int min_w, min_h, max_w, max_h, base_w, base_h, inc_w, inc_h;
    // A nonzero term sets PAspect with min_aspect from the first pair and max_aspect from the
    // second.
    int aspect[4];  // min x, min y, max x, max y; all 0: no PAspect
    int limit_resize;
    // This is passed as the last argument of wm_frame_fix_client_size. With 0, only the minimum
    // and maximum apply: no increments and no aspect.
    int increments;
    int ask_w, ask_h;
    int want_w, want_h;
};
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

constexpr int kBig = 32767;

// First case traced: base 4 and increments 10 x 20 take 133 to 4 + 10 * 12 = 124 and 99 to 4 + 20
// * 4 = 84. For the aspect cases, 1:1 on 200 x 100 raises the height to 200, but with a maximum
// height of 150 it narrows to 100 instead. With the INT_MAX terms, a wrapped product would skew
// the comparison, yet 200 x 100 still grows to 200 x 200. With limitResize off, 100000 x -5 is
// still held to 32767 x 1, so the floor is 1 even with a minimum of 0.
const SizeCase kSizeCases[] = {
    {"IncrementsRoundDownFromTheBase", 100, 50, kBig, kBig, 4, 4, 10, 20, {}, 1, 1, 133, 99, 124, 84},
    {"WithoutTheIncrementsFlagOnlyMinimumAndMaximum", 100, 50, kBig, kBig, 4, 4, 10, 20, {}, 1, 0, 133, 99, 133, 99},
    {"MinimumRaisesASmallRequest", 100, 50, kBig, kBig, 0, 0, 1, 1, {}, 1, 1, 20, 10, 100, 50},
    {"MaximumLowersALargeRequest", 1, 1, 300, 200, 0, 0, 1, 1, {}, 1, 1, 500, 500, 300, 200},
    {"LimitResizeOffPassesTheMaximum", 1, 1, 300, 200, 0, 0, 1, 1, {}, 0, 1, 500, 500, 500, 500},
    {"TooWideGrowsTheHeight", 1, 1, kBig, kBig, 0, 0, 1, 1, {1, 1, 1, 1}, 1, 1, 200, 100, 200, 200},
    {"TooWideOverTheMaximumHeightNarrowsInstead", 1, 1, kBig, 150, 0, 0, 1, 1, {1, 1, 1, 1}, 1, 1, 200, 100, 100, 100},
    {"TooWideNarrowsOnlyDownToTheMinimumWidth", 150, 1, kBig, 150, 0, 0, 1, 1, {1, 1, 1, 1}, 1, 1, 200, 100, 200, 100},
    {"TooNarrowGrowsTheWidth", 1, 1, kBig, kBig, 0, 0, 1, 1, {1, 1, 1, 1}, 1, 1, 100, 200, 200, 200},
    {"TooNarrowOverTheMaximumWidthLowersInstead", 1, 1, 150, kBig, 0, 0, 1, 1, {1, 1, 1, 1}, 1, 1, 100, 200, 100, 100},
    {"AspectGrowthStaysOnTheIncrements", 1, 1, kBig, kBig, 0, 0, 10, 10, {1, 1, 1, 1}, 1, 1, 95, 205, 200, 200},
    {"AspectNeedsTheIncrementsFlag", 1, 1, kBig, kBig, 0, 0, 1, 1, {1, 1, 1, 1}, 1, 0, 200, 100, 200, 100},
    {"AspectWithAZeroTermIsNoAspect", 1, 1, kBig, kBig, 0, 0, 1, 1, {1, 0, 0, 1}, 1, 1, 200, 100, 200, 100},
    {"HugeAspectTermsDoNotWrap",
     1,
     1,
     400,
     400,
     0,
     0,
     1,
     1,
     {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
     1,
     1,
     200,
     100,
     200,
     200},
    {"IncrementsBelowOneCountAsOne", 1, 1, kBig, kBig, 0, 0, 0, -3, {}, 1, 1, 133, 99, 133, 99},
    {"RequestsOutsideTheWindowSizeRangeAreHeldInIt", 0, 0, kBig, kBig, 0, 0, 1, 1, {}, 0, 1, 100000, -5, 32767, 1},
};

class FixClientSize : public FrameGeometry, public testing::WithParamInterface<SizeCase> {};

// Increments apply here without PResizeInc in flags; only the increments argument switches them,
// as the second case shows.
TEST_P(FixClientSize, BendsTheRequestToTheHints) {
    const SizeCase& c = GetParam();
    hints().min_width = c.min_w;
    hints().min_height = c.min_h;
    hints().max_width = c.max_w;
    hints().max_height = c.max_h;
    hints().base_width = c.base_w;
    hints().base_height = c.base_h;
    hints().width_inc = c.inc_w;
    hints().height_inc = c.inc_h;
    // {1, 0, 0, 1} still sets PAspect. The result left at 200 x 100 shows that the function itself
    // ignores an aspect with a zero term.
    if (c.aspect[0] || c.aspect[1] || c.aspect[2] || c.aspect[3]) {
        hints().flags |= PAspect;
        hints().min_aspect = {c.aspect[0], c.aspect[1]};
        hints().max_aspect = {c.aspect[2], c.aspect[3]};
    }
    wm_resources.limitResize = c.limit_resize;
    // The outputs start at 0, so a path that left them unwritten would fail every expectation.
    int w = 0, h = 0;
    wm_frame_fix_client_size(&frame, c.ask_w, c.ask_h, &w, &h, c.increments);
    EXPECT_EQ(w, c.want_w);
    EXPECT_EQ(h, c.want_h);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixClientSize, testing::ValuesIn(kSizeCases),
                         [](const testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

// The icon box frame is chosen by pointer identity on the screen: the copy carries identical hints
// and is still held to 300 x 200.
TEST_F(FrameGeometry, TheIconBoxFrameIsNeverLimitedByItsMaximum) {
    hints().max_width = 300;
    hints().max_height = 200;
    WmFrame other = frame;
    screen.iconbox_frame = &frame;
    int w = 0, h = 0;
    wm_frame_fix_client_size(&frame, 500, 500, &w, &h, 1);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 500);
    wm_frame_fix_client_size(&other, 500, 500, &w, &h, 1);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
}

// ---- gravity offsets -----------------------------------------------------------

TEST_F(FrameGeometry, GravityOffsetsNameTheEdgeThatStays) {
    // West and north edges give -1, east and south give +1, and the middle gives 0. Forget, Static
    // and any value outside the gravity range, such as -1, 11 and 1000, also give 0.
    const struct {
        int gravity, x, y;
    } cases[] = {
        {ForgetGravity, 0, 0},
        {NorthWestGravity, -1, -1},
        {NorthGravity, 0, -1},
        {NorthEastGravity, 1, -1},
        {WestGravity, -1, 0},
        {CenterGravity, 0, 0},
        {EastGravity, 1, 0},
        {SouthWestGravity, -1, 1},
        {SouthGravity, 0, 1},
        {SouthEastGravity, 1, 1},
        {StaticGravity, 0, 0},
        {-1, 0, 0},
        {11, 0, 0},
        {1000, 0, 0},
    };
    for (const auto& c : cases) {
        // Starting from 7 proves that both outputs are written even when the answer is 0.
        int x = 7, y = 7;
        wm_gravity_offsets(c.gravity, &x, &y);
        EXPECT_EQ(x, c.x) << "gravity " << c.gravity;
        EXPECT_EQ(y, c.y) << "gravity " << c.gravity;
        // The frame variant reads win_gravity from the size hints, and must agree with the plain
        // function for every value.
        hints().win_gravity = c.gravity;
        x = y = 7;
        wm_frame_get_gravity_offsets(&frame, &x, &y);
        EXPECT_EQ(x, c.x) << "frame gravity " << c.gravity;
        EXPECT_EQ(y, c.y) << "frame gravity " << c.gravity;
    }
}

// ---- keep on screen and confine ---------------------------------------------------

struct PlaceCase {
    std::string name;
    // This is a long, matching wm_resources.keepOnScreen. A negative value or one at least the
    // client width keeps the whole frame on screen.
    long keep;
    int x, y, w, h;
    int want_x, want_y;
};
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

// Screen 1000 x 800; border 5, title 20 (offset 22), footer 8.
const PlaceCase kKeepCases[] = {
    {"InsideTheScreenStays", 10, 300, 200, 200, 150, 300, 200},
    {"OffTheTopLeftKeepsTenPixelsOfClient", 10, -500, -500, 200, 150, 5 + 10 - 200, 22 + 5 + 10 - 150},
    {"OffTheBottomRightKeepsTenPixelsOfClient", 10, 2000, 2000, 200, 150, 1000 - 5 - 10, 800 - 22 - 5 - 10},
    {"KeepWiderThanTheClientHoldsTheWholeFrame", 300, -500, 2000, 200, 150, 0, 800 - 150},
    {"KeepEqualToTheClientHoldsTheWholeFrame", 190, 2000, -500, 200, 150, 1000 - 200, 0},
    {"NegativeKeepHoldsTheWholeFrame", -1, 950, 790, 200, 150, 800, 650},
    {"AFrameLargerThanTheScreenStartsAtItsCorner", -1, 40, 40, 1200, 900, 0, 0},
};

// The bottom-right case traced: x 2000 becomes 1000 - 5 - 10 = 985, which leaves the left border
// and 10 client pixels showing. y becomes 800 - 22 - 5 - 10 = 763, which leaves border, title and
// 10 pixels. Keep 190 equals the client width 200 - 2 * 5, so the whole frame is held, e.g. x 2000
// goes to 800.
class KeepOnScreen : public FrameGeometry, public testing::WithParamInterface<PlaceCase> {};

TEST_P(KeepOnScreen, ClampsThePosition) {
    const PlaceCase& c = GetParam();
    decorate(5, 20, 8);
    wm_resources.keepOnScreen = c.keep;
    int x = c.x, y = c.y, w = c.w, h = c.h;
    // Only the position may change: the size outputs must come back as given, even for a frame
    // larger than the screen.
    wm_frame_keep_on_screen(&frame, &x, &y, &w, &h);
    EXPECT_EQ(x, c.want_x);
    EXPECT_EQ(y, c.want_y);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepOnScreen, testing::ValuesIn(kKeepCases),
                         [](const testing::TestParamInfo<PlaceCase>& info) { return info.param.name; });

// No decoration is set here. The frame is moved onto the screen and, when larger than it, cut to
// the screen size, so 1200 x 900 becomes 1000 x 800 at the origin.
TEST_F(FrameGeometry, ConfineHoldsTheWholeFrameOnTheScreen) {
    const struct {
        int x, y, w, h;
        int want_x, want_y, want_w, want_h;
    } cases[] = {
        {100, 100, 200, 100, 100, 100, 200, 100},
        {-5, -7, 200, 100, 0, 0, 200, 100},
        {900, 750, 200, 100, 800, 700, 200, 100},
        {10, 10, 1200, 900, 0, 0, 1000, 800},
    };
    for (const auto& c : cases) {
        int x = c.x, y = c.y, w = c.w, h = c.h;
        wm_frame_confine_to_screen(&frame, &x, &y, &w, &h);
        EXPECT_EQ(x, c.want_x) << c.x << "," << c.y;
        EXPECT_EQ(y, c.want_y) << c.x << "," << c.y;
        EXPECT_EQ(w, c.want_w) << c.x << "," << c.y;
        EXPECT_EQ(h, c.want_h) << c.x << "," << c.y;
    }
}

// ---- fix position and size -----------------------------------------------------------

struct GravityCase {
    std::string name;
    int gravity;
    long keep;
    int x, y;
    int want_x, want_y;
    // False means the size is expected back unchanged, as the gravity -1 cases show even with the
    // increments flag on.
    bool fixed;  // the size is bent to the hints
};
void PrintTo(const GravityCase& c, std::ostream* out) { *out << c.name; }

// Hints of the increments case; the frame asks for a 133 x 99 client, which
// becomes 124 x 84 (9 narrower, 15 lower).
const GravityCase kGravityCases[] = {
    {"NorthWestKeepsTheTopLeft", NorthWestGravity, 0, 100, 100, 100, 100, true},
    {"SouthEastKeepsTheBottomRight", SouthEastGravity, 0, 100, 100, 109, 115, true},
    {"EastKeepsTheRightEdge", EastGravity, 0, 100, 100, 109, 100, true},
    {"SouthKeepsTheBottomEdge", SouthGravity, 0, 100, 100, 100, 115, true},
    {"CenterMovesNothing", CenterGravity, 0, 100, 100, 100, 100, true},
    {"KeepOnScreenOnlyLeavesTheSize", -1, 0, 100, 100, 100, 100, false},
    {"KeepOnScreenOnlyStillClamps", -1, 10, -900, 100, 5 + 10 - 143, 100, false},
    {"SouthEastThenKeptOnScreen", SouthEastGravity, 10, 2000, 100, 1000 - 5 - 10, 115, true},
};

// Trace of the SouthEast case: the client loses 9 in width and 15 in height, so x moves from 100
// to 109 and y from 100 to 115, keeping the right and bottom edges where they were.
class FixPositionAndSize : public FrameGeometry, public testing::WithParamInterface<GravityCase> {};

// In SouthEastThenKeptOnScreen, gravity first moves x to 2009, and keep-on-screen then pulls it to
// 1000 - 5 - 10 = 985. Gravity is applied before the clamp.
TEST_P(FixPositionAndSize, KeepsTheEdgeTheGravityNames) {
    const GravityCase& c = GetParam();
    decorate(5, 20, 0);
    hints().min_width = 100;
    hints().min_height = 50;
    hints().base_width = hints().base_height = 4;
    hints().width_inc = 10;
    hints().height_inc = 20;
    wm_resources.keepOnScreen = c.keep;
    // The frame sizes add the decoration to the client: 10 for two borders of 5, and 22 for the
    // title of 20 plus its rule. The footer is 0 here.
    const int ask_w = 133 + 10, ask_h = 99 + 10 + 22;
    int x = c.x, y = c.y, w = ask_w, h = ask_h;
    // The last argument 1 turns the increments on, as in fix_client_size.
    wm_frame_fix_position_and_size(&frame, c.gravity, &x, &y, &w, &h, 1);
    EXPECT_EQ(x, c.want_x);
    EXPECT_EQ(y, c.want_y);
    EXPECT_EQ(w, c.fixed ? 124 + 10 : ask_w);
    EXPECT_EQ(h, c.fixed ? 84 + 10 + 22 : ask_h);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixPositionAndSize, testing::ValuesIn(kGravityCases),
                         [](const testing::TestParamInfo<GravityCase>& info) { return info.param.name; });

// ---- client units -----------------------------------------------------------------------

TEST_F(FrameGeometry, ClientUnitsCountIncrementsAboveTheBase) {
    decorate(5, 20, 8);
    hints().min_width = 100;
    hints().min_height = 50;
    hints().base_width = hints().base_height = 4;
    hints().width_inc = 10;
    hints().height_inc = 20;
    // The height decoration is two borders, the title with its rule, and the footer: 10 + 22 + 8 =
    // 40.
    const int decoration_w = 10, decoration_h = 10 + 22 + 8;
    int w = 0, h = 0;
    wm_frame_to_client_units(&frame, 133 + decoration_w, 99 + decoration_h, &w, &h);
    // Without PResizeInc the result is the client size in pixels, already bent to the increments:
    // 133 to 124 and 99 to 84.
    EXPECT_EQ(w, 124) << "pixels without PResizeInc";
    EXPECT_EQ(h, 84);
    hints().flags |= PResizeInc;
    wm_frame_to_client_units(&frame, 133 + decoration_w, 99 + decoration_h, &w, &h);
    // With PResizeInc the result counts increments above the base: (124 - 4) / 10 = 12 and (84 -
    // 4) / 20 = 4.
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 4);
}

}  // namespace

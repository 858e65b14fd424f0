// Scroll bars on a real server, driven through XTest: arrows and the track
// step and page the value, a held press repeats on the timer, the thumb
// drags, button 2 centres it, and every change reaches the callback with
// its reason; the thumb, arrows and border are read back pixel by pixel.
#include "tests/toolkit/scrolling/scrolling_fixture.h"

#include <string>

namespace {

using namespace scrolltest;

// A vertical bar 15 x 226 at (kX, kY) with shadow 2: arrows of 13 pixels,
// a track of 200 from y 13 to 213; limits 0 and 100, 10 shown, so the
// thumb is 20 pixels long and value v puts it at 2v.
constexpr int kX = 100, kY = 50;

class ScrollBars : public ScrollServer {
protected:
    MLScrollBar* make_vertical(int value = 45, std::vector<MLArg> extra = {}) {
        std::vector<MLArg> args = {{MLArgX, kX},        {MLArgY, kY},
                                   {MLArgWidth, 15},    {MLArgHeight, 226},
                                   {MLArgMaximum, 100}, {MLArgShown, 10},
                                   {MLArgValue, value}, {MLArgCallback, reinterpret_cast<intptr_t>(record)}};
        args.insert(args.end(), extra.begin(), extra.end());
        auto* bar = keep(static_cast<MLScrollBar*>(
            MLCreateScrollBar(conn.get(), nullptr, args.data(), static_cast<int>(args.size()))));
        return show(bar);
    }
    void set_value(MLScrollBar* bar, int value) {
        MLArg args[] = {{MLArgValue, value}};
        MLSetScrollBar(bar, args, 1);
        reports.clear();
    }
    // Column 7 of the bar (the middle), from the server.
    unsigned long at(MLScrollBar* bar, int x, int y) { return pixels(bar->window, x, y, 1, 1).at(0, 0); }
};

TEST_F(ScrollBars, ClicksOnArrowsAndTrackStepAndPage) {
    MLScrollBar* bar = make_vertical();
    struct Case {
        const char* what;
        int y;
        long reason;
        int value;
    };
    const std::vector<Case> cases = {
        {"first arrow", 5, MLScrollStepBack, 44},
        {"second arrow", 220, MLScrollStepForward, 46},
        {"track before the thumb", 50, MLScrollPageBack, 35},
        {"track after the thumb", 180, MLScrollPageForward, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_value(bar, 45);
        click(kX + 7, kY + c.y);
        ASSERT_TRUE(run_until([&] { return reports.size() >= 2; }));
        settle();
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[0].event_type, ButtonPress);
        EXPECT_EQ(reports[0].reason, c.reason);
        EXPECT_EQ(reports[0].value, c.value);
        EXPECT_EQ(reports[1].event_type, ButtonRelease);
        EXPECT_EQ(reports[1].reason, c.reason);
        EXPECT_EQ(bar->value, c.value);
        EXPECT_EQ(bar->reason, MLScrollNone);
        EXPECT_EQ(bar->repeat_timer, nullptr);
    }
}

TEST_F(ScrollBars, HeldArrowRepeatsOnTheTimerUntilReleased) {
    MLScrollBar* bar = make_vertical(0);
    input->move_pointer(kX + 7, kY + 220);
    input->press_button(1);
    // Twelve repeats: after 200 ms, then 180, 160 ... 20, then every 10.
    ASSERT_TRUE(run_until([&] { return count_reason(MLScrollStepForward, 0) >= 12; }));
    EXPECT_EQ(bar->repeat_delay, 10);
    EXPECT_TRUE(bar->arrows[1].pressed);
    input->release_button(1);
    ASSERT_TRUE(run_until([&] { return count_reason(MLScrollStepForward, ButtonRelease) == 1; }));
    settle();

    ASSERT_GE(reports.size(), 14u);
    EXPECT_EQ(reports.front().event_type, ButtonPress);
    EXPECT_EQ(reports.front().value, 1);
    for (size_t i = 1; i + 1 < reports.size(); i++) {
        EXPECT_EQ(reports[i].event_type, 0);
        EXPECT_EQ(reports[i].reason, MLScrollStepForward);
        EXPECT_EQ(reports[i].value, reports[i - 1].value + 1) << "one step per repeat";
    }
    EXPECT_EQ(reports.back().event_type, ButtonRelease);
    EXPECT_EQ(bar->repeat_timer, nullptr);
    EXPECT_FALSE(bar->arrows[1].pressed);
}

TEST_F(ScrollBars, ArrowAtItsEndReportsButStartsNoTimer) {
    MLScrollBar* bar = make_vertical(90);
    struct Case {
        int start, y;
        long reason;
    };
    for (const Case c : std::vector<Case>{{90, 220, MLScrollStepForward}, {0, 5, MLScrollStepBack}}) {
        set_value(bar, c.start);
        input->move_pointer(kX + 7, kY + c.y);
        input->press_button(1);
        ASSERT_TRUE(run_until([&] { return reports.size() == 1; }));
        EXPECT_EQ(reports[0].reason, c.reason);
        EXPECT_EQ(reports[0].value, c.start);
        EXPECT_EQ(bar->repeat_timer, nullptr);
        input->release_button(1);
        ASSERT_TRUE(run_until([&] { return reports.size() == 2; }));
    }
}

TEST_F(ScrollBars, DraggingTheThumbSetsTheValue) {
    MLScrollBar* bar = make_vertical(45);
    // The thumb covers y 103-122; a press 10 pixels into it starts a drag
    // with no callback.
    input->move_pointer(kX + 7, kY + 113);
    input->press_button(1);
    ASSERT_TRUE(run_until([&] { return bar->reason == MLScrollDrag; }));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(bar->drag_offset, 10);

    // 20 pixels down: the thumb starts at 110, value (110 x 100 + 100) / 200.
    input->move_pointer(kX + 7, kY + 133);
    ASSERT_TRUE(run_until([&] { return !reports.empty(); }));
    EXPECT_EQ(reports.back().event_type, MotionNotify);
    EXPECT_EQ(reports.back().reason, MLScrollDrag);
    EXPECT_EQ(bar->value, 55);
    // Far past the end the value stops at range - shown.
    input->move_pointer(kX + 7, kY + 400);
    ASSERT_TRUE(run_until([&] { return bar->value == 90; }));
    input->release_button(1);
    ASSERT_TRUE(run_until([&] { return reports.back().event_type == ButtonRelease; }));
    EXPECT_EQ(reports.back().reason, MLScrollDrag);
    EXPECT_EQ(bar->reason, MLScrollNone);
    EXPECT_EQ(bar->drag_offset, 0);
}

TEST_F(ScrollBars, ButtonTwoCentresTheThumbOrDragsIt) {
    MLScrollBar* bar = make_vertical(45);
    // Pixel 150 of the track: the thumb starts at 140, value 70.
    click(kX + 7, kY + 13 + 150, 2);
    ASSERT_TRUE(run_until([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports[0].event_type, ButtonPress);
    EXPECT_EQ(reports[0].reason, MLScrollDrag);
    EXPECT_EQ(reports[0].value, 70);
    EXPECT_EQ(reports[1].event_type, ButtonRelease);

    // On the thumb (now 140-159): no callback until the pointer moves.
    set_value(bar, 70);
    input->move_pointer(kX + 7, kY + 13 + 145);
    input->press_button(2);
    ASSERT_TRUE(run_until([&] { return bar->reason == MLScrollDrag; }));
    settle();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(bar->value, 70);
    input->move_pointer(kX + 7, kY + 13 + 125);
    ASSERT_TRUE(run_until([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].event_type, MotionNotify);
    EXPECT_EQ(bar->value, 60);
    input->release_button(2);
    ASSERT_TRUE(run_until([&] { return bar->reason == MLScrollNone; }));

    // Outside the track button 2 is left to others.
    reports.clear();
    click(kX + 7, kY + 5, 2);
    settle();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(bar->value, 60);
}

TEST_F(ScrollBars, LabelsBelongToHorizontalBarsAndIgnorePresses) {
    const char* label = "Icons";
    MLArg vertical_label[] = {{MLArgLabel, reinterpret_cast<intptr_t>(label)}};
    MLScrollBar* vertical = make_vertical(45, {vertical_label[0]});
    EXPECT_EQ(vertical->label, nullptr);
    EXPECT_EQ(vertical->label_width, 0);

    std::vector<MLArg> args = {{MLArgX, kX},
                               {MLArgY, 300},
                               {MLArgWidth, 300},
                               {MLArgHeight, 15},
                               {MLArgOrientation, MLOrientHorizontal},
                               {MLArgLabel, reinterpret_cast<intptr_t>(label)},
                               {MLArgMaximum, 100},
                               {MLArgShown, 10},
                               {MLArgValue, 45},
                               {MLArgCallback, reinterpret_cast<intptr_t>(record)}};
    auto* bar = show(keep(
        static_cast<MLScrollBar*>(MLCreateScrollBar(conn.get(), nullptr, args.data(), static_cast<int>(args.size())))));
    ASSERT_STREQ(bar->label, label);
    // The label's width in the pinned "fixed" (5 characters of 6) and 12 pixels beside it.
    EXPECT_EQ(bar->label_width, 42);
    click(kX + 3, 300 + 7);
    settle();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(bar->value, 45);
    // The first arrow begins right after the label.
    click(kX + bar->label_width + 5, 300 + 7);
    ASSERT_TRUE(run_until([&] { return reports.size() == 2; }));
    EXPECT_EQ(reports[0].reason, MLScrollStepBack);
    EXPECT_EQ(bar->value, 44);
}

// The look: thumb, track, bevels and arrows read back on colour screens of
// depth 24 and 8.
class ScrollBarLook : public ScrollBars, public ::testing::WithParamInterface<int> {
protected:
    static void SetUpTestSuite() {}
    void SetUp() override {
        start(GetParam());
        ScrollBars::SetUp();
    }
    void TearDown() override {
        ScrollBars::TearDown();
        TearDownTestSuite();
    }
    unsigned long colour_of(MLGCRec* gc) {
        XGCValues values{};
        XGetGCValues(display(), gc->gc, GCForeground, &values);
        return values.foreground;
    }
    unsigned long raw(MLScrollBar* bar, int x, int y) {
        XSync(display(), False);
        XImage* image = XGetImage(display(), bar->window, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = image ? XGetPixel(image, 0, 0) : ~0UL;
        if (image) XDestroyImage(image);
        return pixel;
    }
};

TEST_P(ScrollBarLook, ThumbTrackBevelsAndArrowsInTheirColours) {
    MLScrollBar* bar = make_vertical(45);
    const unsigned long thumb = colour_of(bar->select_gc), top = colour_of(bar->top_gc),
                        bottom = colour_of(bar->bottom_gc), track = conn->normal_colors.select;
    ASSERT_NE(thumb, track);
    ASSERT_NE(top, bottom);
    // Value 45: the thumb box spans y 103-122 (track start 13 + 90), its
    // bevel two rows at each end, its inside 105-120.
    EXPECT_EQ(raw(bar, 7, 60), track);
    EXPECT_EQ(raw(bar, 7, 103), top);
    EXPECT_EQ(raw(bar, 7, 105), thumb);
    EXPECT_EQ(raw(bar, 7, 120), thumb);
    EXPECT_EQ(raw(bar, 7, 122), bottom);
    EXPECT_EQ(raw(bar, 7, 123), track);
    // The sunken outer border: dark on top, light at the bottom.
    EXPECT_EQ(raw(bar, 7, 0), bottom);
    EXPECT_EQ(raw(bar, 7, 225), top);

    // Value 0 moves the thumb to the track's start and the track fills in.
    MLArg args[] = {{MLArgValue, 0}};
    MLSetScrollBar(bar, args, 1);
    EXPECT_EQ(raw(bar, 7, 13 + 2), thumb);
    EXPECT_EQ(raw(bar, 7, 13 + 17), thumb);
    EXPECT_EQ(raw(bar, 7, 105), track);

    // The left band of the up arrow is lit when released, dark when pressed.
    EXPECT_EQ(raw(bar, 4, 8), top);
    input->move_pointer(kX + 7, kY + 5);
    input->press_button(1);
    ASSERT_TRUE(run_until([&] { return bar->arrows[0].pressed != 0; }));
    EXPECT_EQ(raw(bar, 4, 8), bottom);
    input->release_button(1);
    ASSERT_TRUE(run_until([&] { return bar->arrows[0].pressed == 0; }));
    EXPECT_EQ(raw(bar, 4, 8), top);
}

INSTANTIATE_TEST_SUITE_P(Depths, ScrollBarLook, ::testing::Values(24, 8));

TEST_F(ScrollBars, MonochromeThumbUsesTheBackgroundFill) {
    ml_forced_colour_screen = 0;
    MLScrollBar* bar = make_vertical(45);
    EXPECT_EQ(bar->select_gc, conn->background_fill_gc);
    ml_forced_colour_screen = 1;
    MLScrollBar* colour = make_vertical(45);
    EXPECT_EQ(colour->select_gc, conn->highlight_text_gc);
}

}  // namespace

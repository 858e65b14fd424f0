// Panes on a real server: the layout of clip window and bars with and
// without scroll bars, a content child kept inside the viewport, the bars
// following the child, scrolling through the bars by XTest, geometry asked
// for by the child, a shell resize laying the pane out again, and the
// sunken border and viewport background read back.
#include "tests/toolkit/scrolling/scrolling_fixture.h"

#include "tests/support/display.h"
#include "toolkit/object/object_private.h"
#include "toolkit/shell/shell.h"
#include "toolkit/scrolling/pane.h"
#include "toolkit/widgets/stub.h"

namespace {

using namespace scrolltest;

// A pane 200 x 150 at (kX, kY); shadow 2 with the pane's double border is
// a border of 4, bars of 15 take 15 + 2 + 1 = 18 off the viewport: with
// both bars the viewport is 174 x 124.
constexpr int kX = 50, kY = 40;

// A window's position in its parent and its size as XGetGeometry reports them; the defaulted
// equality lets EXPECT_EQ compare whole rectangles in one check.
struct Rect {
    int x, y, width, height;
    bool operator==(const Rect&) const = default;
};

// Prints "x,y WxH" so a failed geometry check shows both rectangles readably.
std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

// Test fixture for panes: builds panes and content children, and reads window geometry and map
// state back from the server.
class Panes : public ScrollServer {
protected:
    // The fixed position, the 200 x 150 size and the bar mask come first and the extra arguments
    // are appended after them. Only a pane made without a parent is passed to keep.
    MLPane* make_pane(int bars, std::vector<MLArg> extra = {}, MLObject* parent = nullptr, int x = kX, int y = kY) {
        std::vector<MLArg> args = {
            {MLArgX, x}, {MLArgY, y}, {MLArgWidth, 200}, {MLArgHeight, 150}, {MLArgScrollBars, bars}};
        args.insert(args.end(), extra.begin(), extra.end());
        auto* pane = static_cast<MLPane*>(MLCreatePane(conn.get(), parent, args.data(), static_cast<int>(args.size())));
        EXPECT_NE(pane, nullptr);
        if (!parent) keep(pane);
        return pane;
    }
    // A stub child of the pane asking for the given size, standing in for scrolled content.
    MLObject* make_content(MLPane* pane, int width, int height) {
        MLArg args[] = {{MLArgWidth, width}, {MLArgHeight, height}};
        return MLCreateStub(conn.get(), pane, args, 2);
    }
    // XSync first so that every request the toolkit has queued reaches the server before the read;
    // the border width is dropped and x, y are relative to the parent window.
    Rect geometry(Window window) {
        XSync(display(), False);
        Window root = 0;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        XGetGeometry(display(), window, &root, &x, &y, &width, &height, &border, &depth);
        return {x, y, static_cast<int>(width), static_cast<int>(height)};
    }
    // Also syncs first, so the map state reflects the toolkit's latest map or unmap.
    int map_state(Window window) {
        XSync(display(), False);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display(), window, &attributes);
        return attributes.map_state;
    }
    MLScrollBar* vbar(MLPane* pane) { return static_cast<MLScrollBar*>(pane->vertical_bar); }
    MLScrollBar* hbar(MLPane* pane) { return static_cast<MLScrollBar*>(pane->horizontal_bar); }
    // Calls the object's class set method directly with the argument list, as a set-values call
    // would.
    void set(MLObject* object, std::vector<MLArg> args) {
        object->class_rec->set(object, args.data(), static_cast<int>(args.size()));
    }
};

TEST_F(Panes, LayoutWithAndWithoutScrollBars) {
    MLPane* pane = make_pane(3);
    MLObject* content = make_content(pane, 400, 300);
    show(pane);
    // The content child's window lives in the clip window.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // The content window's parent must be the pane's clip window, not the pane's own window, for
    // scrolling to move it under the clip.
    XQueryTree(display(), content->window, &root, &parent, &children, &count);
    if (children) XFree(children);
    EXPECT_EQ(parent, pane->clip_window);

    // Each case lists the clip window and bar rectangles for one bar mask. With both bars the clip
    // is 200 - 8 - 18 = 174 by 150 - 8 - 18 = 124, the vertical bar sits at x 200 - 15 = 185 and
    // is 150 - 18 = 132 high. With the vertical bar alone, the clip keeps 150 - 8 = 142 of height
    // and the bar runs the full 150. The last case turns both bars back on to check that the
    // layout comes back.
    struct Case {
        int bars;
        Rect clip, vertical, horizontal;
    };
    const std::vector<Case> cases = {
        {3, {4, 4, 174, 124}, {185, 0, 15, 132}, {0, 135, 182, 15}},
        {1, {4, 4, 174, 142}, {185, 0, 15, 150}, {}},
        {2, {4, 4, 192, 124}, {}, {0, 135, 200, 15}},
        {0, {4, 4, 192, 142}, {}, {}},
        {3, {4, 4, 174, 124}, {185, 0, 15, 132}, {0, 135, 182, 15}},
    };
    for (const Case& c : cases) {
        // Bit 1 of the mask is the vertical bar and bit 2 the horizontal one; both bar objects
        // exist for every mask, and a bar left out is only unmapped.
        SCOPED_TRACE(c.bars);
        set(pane, {{MLArgScrollBars, c.bars}});
        EXPECT_EQ(geometry(pane->clip_window), c.clip);
        int width = 0, height = 0;
        MLGetPaneSizes(pane, &width, &height);
        EXPECT_EQ(width, c.clip.width);
        EXPECT_EQ(height, c.clip.height);
        ASSERT_NE(pane->vertical_bar, nullptr);
        ASSERT_NE(pane->horizontal_bar, nullptr);
        EXPECT_EQ(map_state(pane->vertical_bar->window), c.bars & 1 ? IsViewable : IsUnmapped);
        EXPECT_EQ(map_state(pane->horizontal_bar->window), c.bars & 2 ? IsViewable : IsUnmapped);
        if (c.bars & 1) {
            EXPECT_EQ(geometry(pane->vertical_bar->window), c.vertical);
        }
        if (c.bars & 2) {
            EXPECT_EQ(geometry(pane->horizontal_bar->window), c.horizontal);
        }
        // A child larger than the viewport keeps its size.
        EXPECT_EQ(geometry(content->window), (Rect{0, 0, 400, 300}));
    }
}

TEST_F(Panes, SmallContentIsStretchedAndBarsShowItAll) {
    MLPane* pane = make_pane(3);
    MLObject* content = make_content(pane, 60, 30);
    show(pane);
    // A 60 x 30 child grows to the whole 174 x 124 viewport, so the vertical bar's maximum equals
    // what it shows and the whole range is visible.
    EXPECT_EQ(geometry(content->window), (Rect{0, 0, 174, 124}));
    EXPECT_EQ(vbar(pane)->value, 0);
    EXPECT_EQ(vbar(pane)->shown, 124);
    EXPECT_EQ(vbar(pane)->maximum, 124);
    EXPECT_EQ(hbar(pane)->value, 0);
    EXPECT_EQ(hbar(pane)->shown, 174);
}

TEST_F(Panes, BarsFollowTheContentAndScrollPaneKeepsItInRange) {
    MLPane* pane = make_pane(3, {{MLArgYStep, 10}, {MLArgXStep, 0}});
    MLObject* content = make_content(pane, 400, 300);
    show(pane);
    // An x step of 0 is stored as 1, while the y step of 10 reaches the vertical bar as its step.
    EXPECT_EQ(pane->x_step, 1);  // a step of 0 counts as 1
    EXPECT_EQ(vbar(pane)->maximum, 300);
    EXPECT_EQ(vbar(pane)->shown, 124);
    EXPECT_EQ(vbar(pane)->step, 10);
    EXPECT_EQ(hbar(pane)->maximum, 400);
    EXPECT_EQ(hbar(pane)->shown, 174);

    struct Case {
        int y, offset;
    };
    // Steps of 10 with a bottom at 124 - 300 = -176.
    for (const Case c : std::vector<Case>{{-50, -50}, {-52, -50}, {25, 0}, {-1000, -176}, {-172, -176}}) {
        MLScrollPane(pane, c.y);
        EXPECT_EQ(content->y, c.offset) << "y " << c.y;
        EXPECT_EQ(geometry(content->window).y, c.offset);
        EXPECT_EQ(vbar(pane)->value, -c.offset);
    }
}

TEST_F(Panes, ArrowClickMovesTheChildOneStepAndTheReleaseNoFurther) {
    MLPane* pane = make_pane(3, {{MLArgYStep, 10}});
    MLObject* content = make_content(pane, 400, 300);
    show(pane);
    ASSERT_TRUE(run_until([&] { return (vbar(pane)->flags & MLObjectExposed) != 0; }));
    // The vertical bar's second arrow: its last 13 pixels (bar height 132).
    input->move_pointer(kX + 185 + 7, kY + 125);
    input->press_button(1);
    ASSERT_TRUE(run_until([&] { return content->y == -10; }));
    input->release_button(1);
    // Waiting for the bar to drop back to MLScrollNone shows the release has been handled, so the
    // checks below prove the release added no second step.
    ASSERT_TRUE(run_until([&] { return vbar(pane)->reason == MLScrollNone; }));
    EXPECT_EQ(content->y, -10);
    EXPECT_EQ(geometry(content->window).y, -10);
    EXPECT_EQ(vbar(pane)->value, 10);
}

TEST_F(Panes, DraggingEitherThumbScrollsTheChild) {
    MLPane* pane = make_pane(3);
    MLObject* content = make_content(pane, 400, 300);
    show(pane);
    ASSERT_TRUE(run_until([&] { return (hbar(pane)->flags & MLObjectExposed) != 0; }));
    // Vertical: track 132 - 26 = 106, thumb (106 x 124 + 299) / 300 = 44.
    // 30 pixels down: value (30 x 300 + 53) / 106 = 85, offset -85.
    EXPECT_EQ(vbar(pane)->thumb_length, 44);
    // Value 0 puts the 44-pixel thumb at the track's start, row 13, so row 18 is inside it.
    input->move_pointer(kX + 185 + 7, kY + 13 + 5);
    input->press_button(1);
    input->move_pointer(kX + 185 + 7, kY + 13 + 35);
    ASSERT_TRUE(run_until([&] { return content->y == -85; }));
    input->release_button(1);
    ASSERT_TRUE(run_until([&] { return vbar(pane)->reason == MLScrollNone; }));
    EXPECT_EQ(content->y, -85);
    EXPECT_EQ(pane->y_offset, -85);

    // Horizontal: track 182 - 26 = 156, thumb (156 x 174 + 399) / 400 = 68.
    // 20 pixels right: value (20 x 400 + 78) / 156 = 51, offset -51.
    EXPECT_EQ(hbar(pane)->thumb_length, 68);
    // The horizontal bar's middle row is 135 + 7, and its thumb starts at column 13 after the
    // first arrow.
    input->move_pointer(kX + 13 + 5, kY + 135 + 7);
    input->press_button(1);
    input->move_pointer(kX + 13 + 25, kY + 135 + 7);
    ASSERT_TRUE(run_until([&] { return content->x == -51; }));
    input->release_button(1);
    ASSERT_TRUE(run_until([&] { return hbar(pane)->reason == MLScrollNone; }));
    EXPECT_EQ(geometry(content->window), (Rect{-51, -85, 400, 300}));
}

TEST_F(Panes, GeometryAskedByTheChildIsFittedAndTheBarsFollow) {
    MLPane* pane = make_pane(3);
    MLObject* content = make_content(pane, 400, 300);
    show(pane);
    // Scrolled to -100 first so the next steps show whether a size request keeps or resets the
    // offset.
    MLScrollPane(pane, -100);

    // Taller: kept where it is, the bar's range grows.
    set(content, {{MLArgHeight, 500}});
    // The pane records the child's requested height in wanted_height; the child is not moved, and
    // the bar's maximum follows the new height.
    EXPECT_EQ(pane->wanted_height, 500);
    EXPECT_EQ(geometry(content->window), (Rect{0, -100, 400, 500}));
    EXPECT_EQ(vbar(pane)->maximum, 500);
    EXPECT_EQ(vbar(pane)->value, 100);

    // Shorter than the viewport: stretched to it at offset 0.
    set(content, {{MLArgHeight, 50}});
    // A height of 50 is below the 124 viewport, so the child is stretched to 124 and the offset
    // goes back to 0.
    EXPECT_EQ(geometry(content->window), (Rect{0, 0, 400, 124}));
    EXPECT_EQ(vbar(pane)->maximum, 124);
    EXPECT_EQ(vbar(pane)->value, 0);
    EXPECT_EQ(vbar(pane)->shown, 124);

    // A move out of the viewport's corner is put back.
    set(content, {{MLArgX, 30}, {MLArgY, 30}});
    EXPECT_EQ(content->x, 0);
    EXPECT_EQ(content->y, 0);
}

TEST_F(Panes, ShellResizeLaysThePaneOut) {
    MLArg shell_args[] = {
        {MLArgX, 20}, {MLArgY, 20}, {MLArgWidth, 300}, {MLArgHeight, 200}, {MLArgReconfigureChildren, 1}};
    auto* shell = keep(MLCreateShell(conn.get(), nullptr, shell_args, 5));
    ASSERT_NE(shell, nullptr);
    MLLayoutRec layout{};
    layout.ratios[MLRatioWidth] = {1, 1};
    layout.ratios[MLRatioHeight] = {1, 1};
    MLPane* pane = make_pane(3, {{MLArgLayout, reinterpret_cast<intptr_t>(&layout)}}, shell, 10, 10);
    make_content(pane, 400, 300);
    show(shell);
    ASSERT_TRUE(run_until([&] { return (pane->flags & MLObjectExposed) != 0; }));
    EXPECT_EQ(geometry(pane->clip_window), (Rect{4, 4, 174, 124}));

    qortest::DisplayPtr peer = server->open();
    // The resize comes from a second connection and is synced there, so the toolkit learns of it
    // only through events that run_until dispatches.
    XResizeWindow(peer.get(), shell->window, 400, 300);
    XSync(peer.get(), False);
    // Growing the shell by 100 x 100 grows the pane from 200 x 150 to 300 x 250, giving a clip of
    // 300 - 26 = 274 by 250 - 26 = 224.
    ASSERT_TRUE(run_until([&] { return pane->width == 300 && pane->height == 250; }));
    EXPECT_EQ(geometry(pane->window), (Rect{10, 10, 300, 250}));
    EXPECT_EQ(geometry(pane->clip_window), (Rect{4, 4, 274, 224}));
    EXPECT_EQ(geometry(pane->vertical_bar->window), (Rect{285, 0, 15, 232}));
    EXPECT_EQ(geometry(pane->horizontal_bar->window), (Rect{0, 235, 282, 15}));
    EXPECT_EQ(vbar(pane)->shown, 224);
}

TEST_F(Panes, TinyPaneSendsNoEmptyWindows) {
    qortest::ErrorTrap trap(display());
    // A 20 x 20 pane has 20 - 26 = -6 pixels left for the viewport.
    MLPane* pane = make_pane(3, {{MLArgWidth, 20}, {MLArgHeight, 20}});
    make_content(pane, 5, 5);
    show(pane);
    int width = -1, height = -1;
    MLGetPaneSizes(pane, &width, &height);
    // The reported viewport size stops at 0.
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // The clip window stays 1 x 1 because the X server rejects windows of zero width or height;
    // the trap checks that no such error came back, even after the pane itself is set to 0 x 0 and
    // scrolled.
    EXPECT_EQ(geometry(pane->clip_window), (Rect{4, 4, 1, 1}));
    set(pane, {{MLArgWidth, 0}, {MLArgHeight, 0}});
    MLScrollPane(pane, -40);
    EXPECT_EQ(trap.sync(), 0);
}

TEST_F(Panes, ContentThatGoesLeavesAWorkingPane) {
    MLPane* pane = make_pane(3);
    MLObject* content = make_content(pane, 400, 300);
    show(pane);
    _MLDestroyObject(content, 1);
    // Destroying the child clears the pane's content pointer. The resize and scroll after it must
    // still work: the clip becomes 180 - 26 = 154 high.
    EXPECT_EQ(pane->content, nullptr);
    set(pane, {{MLArgHeight, 180}});
    MLScrollPane(pane, -20);
    EXPECT_EQ(geometry(pane->clip_window), (Rect{4, 4, 174, 154}));
}

// The sunken double border and the viewport's background in every look.
class PaneLook : public Panes, public ::testing::WithParamInterface<int> {
protected:
    // The empty suite setup hides the base class's one, so SetUp starts a server at the
    // parameter's depth for each test and TearDown stops it.
    static void SetUpTestSuite() {}
    void SetUp() override {
        start(GetParam());
        Panes::SetUp();
    }
    void TearDown() override {
        Panes::TearDown();
        TearDownTestSuite();
    }
    // Reads the GC's foreground pixel back from the server, so the checks compare pixels rather
    // than colour names.
    unsigned long colour_of(MLGCRec* gc) {
        XGCValues values{};
        XGetGCValues(display(), gc->gc, GCForeground, &values);
        return values.foreground;
    }
    unsigned long raw(Window window, int x, int y) {
        XSync(display(), False);
        XImage* image = XGetImage(display(), window, x, y, 1, 1, AllPlanes, ZPixmap);
        // ~0UL marks a pixel that could not be read.
        const unsigned long pixel = image ? XGetPixel(image, 0, 0) : ~0UL;
        if (image) XDestroyImage(image);
        return pixel;
    }
};

TEST_P(PaneLook, SunkenDoubleBorderAroundTheViewport) {
    MLPane* pane = show(make_pane(3));
    const unsigned long dark = colour_of(conn->bottom_shadow_gc), light = colour_of(conn->top_shadow_gc);
    ASSERT_NE(dark, light);
    // Thickness 4 around 182 x 132: the outer two pixels dark top-left and
    // light bottom-right, the inner two the other way round.
    EXPECT_EQ(raw(pane->window, 90, 0), dark);
    EXPECT_EQ(raw(pane->window, 90, 2), light);
    EXPECT_EQ(raw(pane->window, 0, 60), dark);
    EXPECT_EQ(raw(pane->window, 90, 131), light);
    EXPECT_EQ(raw(pane->window, 90, 129), dark);
    EXPECT_EQ(raw(pane->window, 181, 60), light);
}

TEST_P(PaneLook, SolidViewportOnMonochromeAndOnRequest) {
    // A value of 0 makes the toolkit treat the screen as monochrome, so the pane picks a solid
    // viewport background.
    ml_forced_colour_screen = 0;
    MLPane* mono = show(make_pane(0));
    EXPECT_TRUE(mono->pane_flags & MLPaneSolidBackground);
    EXPECT_EQ(raw(mono->clip_window, 50, 50), conn->solid_background_pixel);
    ml_forced_colour_screen = 1;
    // Placed at x 300 so it does not cover the first pane; on a colour screen the solid background
    // appears only after MLArgSolidBackground is set.
    MLPane* colour = show(make_pane(0, {}, nullptr, 300, 40));
    EXPECT_FALSE(colour->pane_flags & MLPaneSolidBackground);
    set(colour, {{MLArgSolidBackground, 1}});
    EXPECT_EQ(raw(colour->clip_window, 50, 50), conn->solid_background_pixel);
}

// Each PaneLook test runs on a 24-bit server and an 8-bit server.
INSTANTIATE_TEST_SUITE_P(Depths, PaneLook, ::testing::Values(24, 8));

}  // namespace

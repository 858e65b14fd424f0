// A frame's resize handles and border against a private server: where the
// eight handle windows go for frames of every size, that they are found in
// the window table and show their cursors, and the border's pixels read
// back after drawing.
#include "tests/wm/frame_handles_fixture.h"

#include <X11/Xutil.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/probes.h"
#include "tests/support/wait.h"
#include "toolkit/display/connection.h"
#include "wm/frame/frame.h"

namespace {

using namespace wm_in_process;
using namespace std::chrono_literals;

// The exact event mask each handle window must carry; the geometry test compares it with
// your_event_mask, so any extra or missing bit fails.
constexpr long kHandleEvents =
    KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionHintMask | ButtonMotionMask;
// The frame window's background pixel, so any pixel that no drawing touched reads back as this
// grey.
constexpr unsigned long kBackground = 0x808080;
// Four distinct solid colours, one per look and GC, so a pixel read back tells exactly which GC
// drew it.
constexpr unsigned long kUnfocusedTop = 0xff0000, kUnfocusedBottom = 0x00ff00;
constexpr unsigned long kFocusedTop = 0x0000ff, kFocusedBottom = 0xffff00;
// Where each frame sits on the root; pointer warps add this to handle boxes, which are relative to
// the frame.
constexpr int kFrameX = 10, kFrameY = 10;

using qortest::Box;

// Where the handles of a w x h frame with border bw and corner e belong,
// north-west first and clockwise; a side too short still gets one pixel.
std::vector<Box> expected_handles(int w, int h, int bw, int e) {
    // A side shorter than two corners is clamped to one pixel: w=3, e=2 gives 3-4=-1, so across is
    // 1.
    const int across = std::max(w - 2 * e, 1), down = std::max(h - 2 * e, 1);
    // For 300x200 with bw 6 and e 23 the north side is {23,0,254,6} and the east side
    // {294,23,6,154}.
    return {{0, 0, e, e},         {e, 0, across, bw},      {w - e, 0, e, e}, {w - bw, e, bw, down},
            {w - e, h - e, e, e}, {e, h - bw, across, bw}, {0, h - e, e, e}, {0, e, bw, down}};
}

// Fixture that swaps the screen's four look GCs for solid colours, hands out calloc'd frames with
// real server windows, and destroys every frame it made in TearDown.
class FrameBorder : public frame_handles_test::BorderFixture {
protected:
    void SetUp() override {
        BorderFixture::SetUp();
        // A fatal failure in the base SetUp may leave screen or wm_conn unusable, so no GCs are
        // made.
        if (HasFatalFailure()) return;
        screen->unfocused.top_gc = solid_gc(kUnfocusedTop);
        screen->unfocused.bottom_gc = solid_gc(kUnfocusedBottom);
        screen->focused.top_gc = solid_gc(kFocusedTop);
        screen->focused.bottom_gc = solid_gc(kFocusedBottom);
    }

    void TearDown() override {
        // Each handle's window-table entry points at the frame freed below, so entries are removed
        // first; zero slots never got an entry.
        for (WmFrame* frame : frames) {
            for (Window handle : frame->handles)
                if (handle) MLRemoveHashTable(wm_conn->window_table, handle);
            XDestroyWindow(display, frame->window);
            // Frames come from calloc in make_frame, so free matches.
            std::free(frame);
        }
        // Frees the GCs made in SetUp before the base fixture tears the connection down.
        for (WmLook* look : {&screen->unfocused, &screen->focused}) {
            MLFreeGC(look->top_gc);
            MLFreeGC(look->bottom_gc);
        }
        BorderFixture::TearDown();
    }

    // Builds a GC on the root whose only set value is the foreground pixel, so every fill draws
    // that one colour.
    MLGCRec* solid_gc(unsigned long pixel) {
        XGCValues values{};
        values.foreground = pixel;
        return MLCreateGC(wm_conn, screen->root, GCForeground, &values, MLGCPrivate);
    }

    // calloc zeroes every field, so all handle slots start as None and footer_height starts at 0;
    // the window selects Exposure for the queued-exposure test.
    WmFrame* make_frame(int width, int height, int border, int title = 0) {
        auto* frame = static_cast<WmFrame*>(std::calloc(1, sizeof(WmFrame)));
        frame->connection = wm_conn;
        frame->window = XCreateSimpleWindow(display, screen->root, kFrameX, kFrameY, static_cast<unsigned>(width),
                                            static_cast<unsigned>(height), 0, 0, kBackground);
        XSelectInput(display, frame->window, ExposureMask);
        frame->width = static_cast<int16_t>(width);
        frame->height = static_cast<int16_t>(height);
        frame->border_width = static_cast<int16_t>(border);
        frame->title_height = static_cast<int16_t>(title);
        frames.push_back(frame);
        return frame;
    }

    // Corner size of a roomy frame: a title-bar button's height (one line of
    // "fixed", 13, and two shadows of 2) plus the border.
    static int roomy_corner(int border) { return 17 + border; }

    // Maps the frame with its handles and waits until it can be drawn on.
    void show(WmFrame* frame) {
        // Subwindows are mapped first so the handles are already up when the frame becomes
        // viewable.
        XMapSubwindows(display, frame->window);
        XMapWindow(display, frame->window);
        // Polls for up to five seconds until the server reports the frame viewable; drawing before
        // then could be lost.
        ASSERT_TRUE(qortest::wait_until(
            [&] {
                XWindowAttributes attributes{};
                return XGetWindowAttributes(display, frame->window, &attributes) && attributes.map_state == IsViewable;
            },
            5s));
        XSync(display, False);
    }

    // One box per handle slot in slot order; a None slot or failed lookup gives {-1,-1,0,0}, so a
    // gap fails the comparison in place instead of shifting later boxes.
    std::vector<Box> handle_boxes(const WmFrame* frame) {
        std::vector<Box> boxes;
        const Box missing{-1, -1, 0, 0};
        for (Window handle : frame->handles)
            boxes.push_back(handle ? qortest::geometry_of(display, handle).value_or(missing) : missing);
        return boxes;
    }

    // Returns the window's children, or an empty list if XQueryTree fails; the server-allocated
    // list is freed here.
    std::vector<Window> children(Window window) {
        Window root, parent, *list = nullptr;
        unsigned count = 0;
        std::vector<Window> result;
        if (XQueryTree(display, window, &root, &parent, &list, &count)) result.assign(list, list + count);
        if (list) XFree(list);
        return result;
    }

    // XSync first so all drawing has reached the server before the read; the caller owns the image
    // and must XDestroyImage it.
    XImage* snapshot(const WmFrame* frame) {
        XSync(display, False);
        return XGetImage(display, frame->window, 0, 0, static_cast<unsigned>(frame->width),
                         static_cast<unsigned>(frame->height), AllPlanes, ZPixmap);
    }

    // Every frame made by make_frame, owned by the fixture until TearDown.
    std::vector<WmFrame*> frames;
};

// ---- handle windows ----------------------------------------------------------

struct HandleCase {
    const char* name;
    int width, height, border;
    // Passed as the force argument of wm_resize_configure_handles.
    int force;
    // Expected corner_size; -1 means roomy_corner(border), e.g. border 6 gives 23.
    int corner;  // -1: the roomy rule
    // Whether the handle windows should exist afterwards.
    bool made;
};

// Lets gtest print a case by its name rather than its bytes.
void PrintTo(const HandleCase& c, std::ostream* out) { *out << c.name; }

class HandleGeometry : public FrameBorder, public testing::WithParamInterface<HandleCase> {};

TEST_P(HandleGeometry, CornerSizeAndHandleWindows) {
    const HandleCase& c = GetParam();
    WmFrame* frame = make_frame(c.width, c.height, c.border);
    wm_resize_configure_handles(frame, c.force);
    XSync(display, False);
    // For "Roomy" with border 6 this resolves to 17 + 6 = 23.
    const int corner = c.corner < 0 ? roomy_corner(c.border) : c.corner;
    EXPECT_EQ(frame->corner_size, corner);
    // Without handles every slot must be None and the frame must have no child windows at all.
    if (!c.made) {
        for (Window handle : frame->handles) EXPECT_EQ(handle, None);
        EXPECT_TRUE(children(frame->window).empty());
        return;
    }
    EXPECT_EQ(handle_boxes(frame), expected_handles(c.width, c.height, c.border, corner));
    // Exactly WM_HANDLE_COUNT children, so configuring made no stray windows.
    EXPECT_EQ(children(frame->window).size(), static_cast<size_t>(WM_HANDLE_COUNT));
    for (Window handle : frame->handles) {
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(display, handle, &attributes));
        EXPECT_EQ(attributes.c_class, InputOnly);
        EXPECT_EQ(attributes.your_event_mask, kHandleEvents);
        EXPECT_EQ(attributes.border_width, 0);
        // Starts at -1 so a lookup that never writes the tag cannot pass.
        int tag = -1;
        EXPECT_EQ(MLLookupHashTable(wm_conn->window_table, handle, &tag), frame);
        EXPECT_EQ(tag, WmHashTypeResizeHandle);
    }
}

// In the last case, 3x3 with border 2 and corner 2 gives sides of max(3-4,1)=1 pixel.
INSTANTIATE_TEST_SUITE_P(Frames, HandleGeometry,
                         testing::Values(HandleCase{"Roomy", 300, 200, 6, 1, -1, true},
                                         HandleCase{"SmallFrameCornersAreAFifthOfItsShorterSide", 40, 30, 4, 1, 6,
                                                    true},
                                         HandleCase{"TinyFrameCornersAreTheBorderWidth", 20, 12, 4, 1, 4, true},
                                         HandleCase{"CornersAreNeverEmpty", 9, 4, 1, 1, 1, true},
                                         HandleCase{"SidesShorterThanTwoCornersStillGetAWindow", 3, 3, 2, 1, 2, true},
                                         HandleCase{"NoBorderNoHandles", 300, 200, 0, 1, -1, false},
                                         HandleCase{"UnforcedFrameWithoutHandlesGetsNone", 300, 200, 6, 0, -1, false}),
                         [](const testing::TestParamInfo<HandleCase>& info) { return std::string(info.param.name); });

TEST_F(FrameBorder, ExistingHandlesFollowTheFrameSize) {
    WmFrame* frame = make_frame(300, 200, 6);
    wm_resize_configure_handles(frame, 1);
    // Keeps the window ids so the second configure can be shown to reuse them.
    std::vector<Window> made(std::begin(frame->handles), std::end(frame->handles));

    frame->width = 40;
    frame->height = 30;
    // Both the frame fields and the server window are resized so the two agree before
    // reconfiguring.
    XResizeWindow(display, frame->window, 40, 30);
    // force is 0 here, yet the existing handles must still be moved and resized.
    wm_resize_configure_handles(frame, 0);
    XSync(display, False);

    EXPECT_EQ(std::vector<Window>(std::begin(frame->handles), std::end(frame->handles)), made);
    // Same corner as the 40x30 small-frame case, showing the corner is recomputed from the new
    // size.
    EXPECT_EQ(frame->corner_size, 6);
    EXPECT_EQ(handle_boxes(frame), expected_handles(40, 30, 6, 6));
    EXPECT_EQ(children(frame->window).size(), static_cast<size_t>(WM_HANDLE_COUNT));
}

TEST_F(FrameBorder, EachHandleShowsItsOwnCursor) {
    const int w = 300, h = 200, bw = 10;
    WmFrame* frame = make_frame(w, h, bw);
    wm_resize_configure_handles(frame, 1);
    ASSERT_NO_FATAL_FAILURE(show(frame));
    std::vector<Box> boxes = handle_boxes(frame);
    for (int i = 0; i < WM_HANDLE_COUNT; i++) {
        SCOPED_TRACE("handle " + std::to_string(i));
        // cursors is indexed in the same order as the handle slots.
        ASSERT_NE(screen->cursors[i], None);
        // The pointer goes into a reference window showing the wanted cursor to learn that
        // cursor's serial; a zero serial means the server does not report it, so the test skips.
        Window reference = shown_cursor::reference_window(display, 600, 600, screen->cursors[i]);
        XWarpPointer(display, None, screen->root, 0, 0, 0, 0, 610, 610);
        XSync(display, False);
        const unsigned long wanted = shown_cursor::serial(display);
        if (!wanted) GTEST_SKIP() << "the server does not tell its cursor";
        const Box& box = boxes[static_cast<size_t>(i)];
        // Warps to the handle's centre in root coordinates; the north side {e,0,300-2e,10} has
        // centre y 5, so root y 15.
        XWarpPointer(display, None, screen->root, 0, 0, 0, 0, kFrameX + box.x + box.width / 2,
                     kFrameY + box.y + box.height / 2);
        EXPECT_TRUE(qortest::wait_until([&] { return shown_cursor::serial(display) == wanted; }, 5s));
        // Each iteration makes its own reference window, so each is destroyed before the next.
        XDestroyWindow(display, reference);
    }
}

// ---- border drawing ----------------------------------------------------------

enum Shade { Background, Light, Dark };

struct Spot {
    const char* what;
    int x, y;
    Shade shade;
};

// light and dark are the colours of the look's top and bottom GCs.
struct LookCase {
    const char* name;
    bool focused;
    unsigned long light, dark;
};

void PrintTo(const LookCase& c, std::ostream* out) { *out << c.name; }

class BorderLook : public FrameBorder, public testing::WithParamInterface<LookCase> {};

// One frame with border 6, highlight width 2 and a title: the bevel is two
// pixels thick, notches mark the corner handles, sunken lines run around
// the title and the client, and the look follows the focus.
TEST_P(BorderLook, BevelNotchesAndInnerLines) {
    const int w = 200, h = 150, bw = 6, th = 15;
    WmFrame* frame = make_frame(w, h, bw, th);
    wm_resize_configure_handles(frame, 1);
    ASSERT_NO_FATAL_FAILURE(show(frame));
    // focus_owner is set before drawing so wm_resize_draw_handles picks the focused look.
    if (GetParam().focused) screen->focus_owner = frame;
    wm_resize_draw_handles(frame);
    // Read back rather than computed, so the notch spots follow whatever corner rule configure
    // applied.
    const int e = frame->corner_size;
    // Row and column 3 lie past the two-pixel bevel but inside the border of 6, where each corner
    // ends with a dark pixel at e-1 and the next side starts with a light one at e.
    const Spot spots[] = {
        {"bevel, top", w / 2, 0, Light},
        {"bevel, second row", w / 2, 1, Light},
        {"border past the bevel", w / 2, 2, Background},
        {"bevel, left", 0, h / 2, Light},
        {"bevel, right", w - 1, h / 2, Dark},
        {"bevel, bottom", w / 2, h - 1, Dark},
        {"bevel, bottom second row", w / 2, h - 2, Dark},
        {"inner line, top", w / 2, bw - 1, Dark},
        {"inner line, left", bw - 1, h / 2, Dark},
        {"inner line, right", w - bw, h / 2, Light},
        {"inner line, bottom", w / 2, h - bw, Light},
        {"title's bottom edge", w / 2, bw + th, Light},
        {"client's top edge", w / 2, bw + th + 1, Dark},
        {"title area", w / 2, bw + th / 2, Background},
        {"client area", w / 2, h / 2, Background},
        {"north-west corner ends", e - 1, 3, Dark},
        {"north side begins", e, 3, Light},
        {"north side ends", w - e - 1, 3, Dark},
        {"north-east corner begins", w - e, 3, Light},
        {"south-west corner ends", e - 1, h - 4, Dark},
        {"south side begins", e, h - 4, Light},
        {"west: north-west corner ends", 3, e - 1, Dark},
        {"west side begins", 3, e, Light},
        {"east side ends", w - 4, h - e - 1, Dark},
        {"south-east corner begins", w - 4, h - e, Light},
    };
    XImage* image = snapshot(frame);
    ASSERT_NE(image, nullptr);
    for (const Spot& spot : spots) {
        // Maps each spot's shade to this look's top colour, bottom colour or the background grey.
        const unsigned long wanted = spot.shade == Light  ? GetParam().light
                                     : spot.shade == Dark ? GetParam().dark
                                                          : kBackground;
        EXPECT_EQ(XGetPixel(image, spot.x, spot.y), wanted) << spot.what << " at " << spot.x << "," << spot.y;
    }
    XDestroyImage(image);
}

INSTANTIATE_TEST_SUITE_P(Frames, BorderLook,
                         testing::Values(LookCase{"Unfocused", false, kUnfocusedTop, kUnfocusedBottom},
                                         LookCase{"Focused", true, kFocusedTop, kFocusedBottom}),
                         [](const testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

struct BevelCase {
    int border, highlight;
    int thickness;  // of the outer bevel
};

// {8,3,3} becomes "Border8Highlight3", used both as test name and printed value.
std::string bevel_name(const BevelCase& c) {
    return "Border" + std::to_string(c.border) + "Highlight" + std::to_string(c.highlight);
}

void PrintTo(const BevelCase& c, std::ostream* out) { *out << bevel_name(c); }

class BevelThickness : public FrameBorder, public testing::WithParamInterface<BevelCase> {};

// The bevel is as thick as the highlight when that leaves a pixel of border
// inside it, else two pixels on borders wider than two, else none; inner
// lines need a border wider than two.
TEST_P(BevelThickness, FollowsBorderAndHighlightWidths) {
    const BevelCase& c = GetParam();
    // Set before drawing; no handles are configured here, so only the bevel and inner lines are
    // checked.
    wm_conn->common.highlightWidth = c.highlight;
    const int w = 120, h = 90;
    WmFrame* frame = make_frame(w, h, c.border);
    ASSERT_NO_FATAL_FAILURE(show(frame));
    wm_resize_draw_handles(frame);
    XImage* image = snapshot(frame);
    ASSERT_NE(image, nullptr);
    // The top rows must be light and the rightmost columns dark for exactly thickness pixels.
    for (int row = 0; row < c.thickness; row++) {
        EXPECT_EQ(XGetPixel(image, w / 2, row), kUnfocusedTop) << "row " << row;
        EXPECT_EQ(XGetPixel(image, w - 1 - row, h / 2), kUnfocusedBottom) << "column " << w - 1 - row;
    }
    // The row just past the bevel must not be light, so the bevel is no thicker than expected.
    EXPECT_NE(XGetPixel(image, w / 2, c.thickness), kUnfocusedTop);
    // The inner sunken line sits at row border-1 and appears only on borders wider than two.
    EXPECT_EQ(XGetPixel(image, w / 2, c.border - 1), c.border > 2 ? kUnfocusedBottom : kBackground);
    EXPECT_EQ(XGetPixel(image, w / 2, h / 2), kBackground);
    XDestroyImage(image);
}

INSTANTIATE_TEST_SUITE_P(Frames, BevelThickness,
                         testing::Values(BevelCase{1, 2, 0}, BevelCase{2, 1, 0}, BevelCase{3, 2, 2}, BevelCase{5, 4, 2},
                                         BevelCase{6, 2, 2}, BevelCase{8, 3, 3}),
                         [](const testing::TestParamInfo<BevelCase>& info) { return bevel_name(info.param); });

// A frame without a border: a title gets a groove between it and the client,
// and nothing else is drawn.
TEST_F(FrameBorder, BorderlessFrameDrawsOnlyTheTitleGroove) {
    // Runs once without a title and once with a 15-pixel title, each on a new frame.
    const int w = 120, h = 90;
    for (int title : {0, 15}) {
        SCOPED_TRACE("title height " + std::to_string(title));
        WmFrame* frame = make_frame(w, h, 0, title);
        ASSERT_NO_FATAL_FAILURE(show(frame));
        wm_resize_draw_handles(frame);
        XImage* image = snapshot(frame);
        ASSERT_NE(image, nullptr);
        for (int x : {0, w / 2, w - 1}) {
            EXPECT_EQ(XGetPixel(image, x, 0), kBackground);
            // The groove is a dark row at the title height, 15, then a light row under it; without
            // a title both stay grey.
            EXPECT_EQ(XGetPixel(image, x, 15), title ? kUnfocusedBottom : kBackground) << x;
            EXPECT_EQ(XGetPixel(image, x, 16), title ? kUnfocusedTop : kBackground) << x;
            EXPECT_EQ(XGetPixel(image, x, h - 1), kBackground);
        }
        XDestroyImage(image);
    }
}

// The drawing answers the exposures already queued, and repaints the footer
// of a frame that has one.
TEST_F(FrameBorder, DrawingTakesQueuedExposuresAndDrawsTheFooter) {
    const int w = 160, h = 120, bw = 4, footer = 12;
    WmFrame* frame = make_frame(w, h, bw);
    // Set directly because calloc left it 0.
    frame->footer_height = footer;
    ASSERT_NO_FATAL_FAILURE(show(frame));
    // Clearing with exposures queues Expose events; the sync and XPending check make sure they are
    // waiting before drawing.
    XClearArea(display, frame->window, 0, 0, 10, 10, True);
    XClearArea(display, frame->window, 20, 20, 10, 10, True);
    XSync(display, False);
    ASSERT_GT(XPending(display), 0);

    wm_resize_draw_handles(frame);
    XSync(display, False);
    XEvent event;
    // No Expose may remain for the frame after drawing.
    EXPECT_FALSE(XCheckTypedWindowEvent(display, frame->window, Expose, &event));
    XImage* image = snapshot(frame);
    ASSERT_NE(image, nullptr);
    // Row h - bw - footer = 120 - 4 - 12 = 104 must have been drawn, showing the footer was
    // painted.
    EXPECT_NE(XGetPixel(image, w / 2, h - bw - footer), kBackground);
    EXPECT_EQ(XGetPixel(image, w / 2, h / 2), kBackground);
    XDestroyImage(image);
}

}  // namespace

// What a framed client's own requests do to its frame under the real qorwm:
// unmapping and destroying itself, moving and resizing, leaders going away
// under transients, and shape changes.
#include "tests/wm/frames_session.h"
// After gtest (in the session header): Xlib's None macro would clash with it.
#include <X11/extensions/shape.h>

namespace {

using namespace frames_blackbox;

// Helpers for tests that drive a client window of the test's own connection and watch what the
// window manager does to its frame.
class FrameEvents : public FramedClients {
protected:
    // A top-level window of the test's own connection, with USPosition so
    // that it stays where it is asked to be.
    Window make_client(int x, int y, int width, int height, int border = 0) {
        // The border width given here is the one the client gets back when it is withdrawn.
        Window window =
            XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), x, y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), static_cast<unsigned>(border), 0, 1);
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = x;
        hints.y = y;
        hints.width = width;
        hints.height = height;
        XSetWMNormalHints(display.get(), window, &hints);
        XStoreName(display.get(), window, "events");
        return window;
    }

    // Flushes so that the map request leaves the client before the wait. The result is empty if no
    // frame shows up.
    std::optional<FramedView> map_and_wait(Window window) {
        XMapWindow(display.get(), window);
        XFlush(display.get());
        return wait_framed(window);
    }

    // True once the window has been reparented back under the root. It is also false when the
    // parent cannot be read.
    bool is_root_child(Window window) {
        auto parent = parent_of(display.get(), window);
        return parent && *parent == DefaultRootWindow(display.get());
    }

    // A failing geometry query is taken to mean that the window no longer exists.
    bool window_gone(Window window) { return !geometry_of(display.get(), window); }

    // -1 stands for no WM_STATE property, which keeps it apart from WithdrawnState and
    // NormalState.
    long wm_state_of(Window window) {
        auto state = probe.wm_state(window);
        return state ? state->state : -1;
    }
};

// When the client unmaps itself it is taken out of its frame: it goes back under the root, the
// frame is destroyed and WM_STATE turns Withdrawn.
TEST_F(FrameEvents, ClientUnmappingItselfIsWithdrawnWhereItStood) {
    start_wm();
    Window window = make_client(120, 90, 200, 100, 3);
    auto view = map_and_wait(window);
    ASSERT_TRUE(view);
    XUnmapWindow(display.get(), window);
    XFlush(display.get());
    EXPECT_TRUE(qortest::wait_until([&] { return is_root_child(window); }, 20s));
    EXPECT_TRUE(qortest::wait_until([&] { return window_gone(view->frame); }, 20s));
    EXPECT_EQ(wm_state_of(window), WithdrawnState);
    int border = 0;
    // The window goes back to its own asked position and border, not to the frame's corner.
    EXPECT_EQ(geometry_of(display.get(), window, &border), (Box{120, 90, 200, 100}));
    EXPECT_EQ(border, 3);
    EXPECT_FALSE(viewable(display.get(), window));
    // Mapped again, it is framed again.
    EXPECT_TRUE(map_and_wait(window));
}

// Once the client window is destroyed, its frame is destroyed too.
TEST_F(FrameEvents, ClientDestroyingItselfTakesTheFrameAlong) {
    start_wm();
    Window window = make_client(50, 60, 150, 80);
    auto view = map_and_wait(window);
    ASSERT_TRUE(view);
    XDestroyWindow(display.get(), window);
    XFlush(display.get());
    EXPECT_TRUE(qortest::wait_until([&] { return window_gone(view->frame); }, 20s));
    expect_frames_a_new_client();
}

struct MoveCase {
    const char* name;
    bool reconfigure_lenience;
    int asked_y;
    // Where the client's inside ends up: asked y plus this many title offsets
    // (its top edge goes to the asked y when lenient, the frame's when not).
    int title_offsets;
};

class FrameMoves : public FrameEvents, public testing::WithParamInterface<MoveCase> {};

TEST_P(FrameMoves, ClientMoveRequestPlacesTheFrame) {
    const MoveCase& c = GetParam();
    // reconfigureLenience is set on the manager's command line through an -xrm resource row.
    start_wm({"-xrm", std::string("*reconfigureLenience: ") + (c.reconfigure_lenience ? "on" : "off")});
    Window window = make_client(40, 40, 200, 100);
    ASSERT_TRUE(map_and_wait(window));
    XMoveWindow(display.get(), window, 300, c.asked_y);
    XFlush(display.get());
    std::optional<FramedView> view;
    // For Strict, an asked y of 200 and one title offset give 200 + title_offset(). For Lenient,
    // no offsets give exactly 200.
    const int expected_y = c.asked_y + c.title_offsets * title_offset();
    // The move is handled asynchronously, so the view is read again on each poll until the
    // client's inside reaches x 300 and the expected y.
    EXPECT_TRUE(qortest::wait_until(
        [&] {
            view = framed_view(display.get(), window);
            return view && view->client_box.x == 300 && view->client_box.y == expected_y;
        },
        20s))
        << (view ? ::testing::PrintToString(view->client_box) : "not framed") << " expected y " << expected_y;
    // Read again now that the client is in place: the frame and the client
    // are read one after the other, and the frame may move between the two.
    view = framed_view(display.get(), window);
    if (view) {
        // In both modes x gets no title adjustment: the client's inside is at 300 and the frame's
        // left edge lies one resize border further left. A move leaves the width unchanged.
        EXPECT_EQ(view->frame_box.x, 300 - kResizeBorder);
        EXPECT_EQ(view->client_box.width, 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Lenience, FrameMoves,
                         testing::Values(MoveCase{"Strict", false, 200, 1}, MoveCase{"Lenient", true, 200, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A resize grows the frame around the client by a resize border on each side, plus the title
// offset in height, so it becomes 260 + 2 * kResizeBorder wide. The frame keeps its top-left
// corner.
TEST_F(FrameEvents, ClientResizeRequestResizesFrameAndClient) {
    start_wm();
    Window window = make_client(40, 40, 200, 100);
    auto before = map_and_wait(window);
    ASSERT_TRUE(before);
    XResizeWindow(display.get(), window, 260, 130);
    XFlush(display.get());
    std::optional<FramedView> view;
    EXPECT_TRUE(qortest::wait_until(
        [&] {
            view = framed_view(display.get(), window);
            return view && view->client_box.width == 260 && view->client_box.height == 130;
        },
        20s));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame_box.width, 260 + 2 * kResizeBorder);
    EXPECT_EQ(view->frame_box.height, 130 + 2 * kResizeBorder + title_offset());
    EXPECT_EQ(view->frame_box.x, before->frame_box.x);
    EXPECT_EQ(view->frame_box.y, before->frame_box.y);
}

class FrameTransients : public FrameEvents, public testing::WithParamInterface<bool> {};

// Without transientLenience the transient is withdrawn along with its destroyed leader. With it,
// the transient keeps its frame and stays in NormalState.
TEST_P(FrameTransients, LeaderGoingAwayTakesItsTransientUnlessLenient) {
    const bool lenient = GetParam();
    start_wm({"-xrm", std::string("*transientLenience: ") + (lenient ? "on" : "off")});
    Window leader = make_client(40, 40, 200, 100);
    ASSERT_TRUE(map_and_wait(leader));
    Window transient = make_client(80, 80, 120, 60);
    XSetTransientForHint(display.get(), transient, leader);
    auto transient_view = map_and_wait(transient);
    ASSERT_TRUE(transient_view);
    XDestroyWindow(display.get(), leader);
    XFlush(display.get());
    if (lenient) {
        ASSERT_TRUE(map_request_served(display.get()));  // qorwm has handled the destruction
        EXPECT_TRUE(framed_view(display.get(), transient));
        EXPECT_EQ(wm_state_of(transient), NormalState);
    } else {
        // Withdrawn like an unmapped client: it is back under the root, its frame is destroyed,
        // WM_STATE is Withdrawn and it is not viewable.
        EXPECT_TRUE(qortest::wait_until([&] { return is_root_child(transient); }, 20s));
        EXPECT_TRUE(qortest::wait_until([&] { return window_gone(transient_view->frame); }, 20s));
        EXPECT_EQ(wm_state_of(transient), WithdrawnState);
        EXPECT_FALSE(viewable(display.get(), transient));
    }
}

INSTANTIATE_TEST_SUITE_P(Lenience, FrameTransients, testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Lenient" : "Strict"); });

// A shaped client gets neither border nor title, so its frame is exactly the client's 120x120. The
// frame takes the client's bounding shape, here one rectangle 60 wide.
TEST_F(FrameEvents, ClientThatStopsBeingShapedKeepsAFrameWithoutTitle) {
    start_wm();
    Window window = make_client(100, 100, 120, 120);
    XRectangle half{0, 0, 60, 120};
    XShapeCombineRectangles(display.get(), window, ShapeBounding, 0, 0, &half, 1, ShapeSet, Unsorted);
    auto view = map_and_wait(window);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame_box.width, 120);  // no border, no title
    EXPECT_EQ(view->frame_box.height, 120);
    int count = 0, ordering = 0;
    XRectangle* shape = XShapeGetRectangles(display.get(), view->frame, ShapeBounding, &count, &ordering);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(shape[0].width, 60);
    XFree(shape);

    // Setting a None mask removes the client's bounding shape. The frame follows with one
    // rectangle covering the whole 120x120.
    XShapeCombineMask(display.get(), window, ShapeBounding, 0, 0, None, ShapeSet);
    XFlush(display.get());
    EXPECT_TRUE(qortest::wait_until(
        [&] {
            int n = 0, order = 0;
            XRectangle* now = XShapeGetRectangles(display.get(), view->frame, ShapeBounding, &n, &order);
            const bool whole = n == 1 && now[0].width == 120 && now[0].height == 120;
            // The rectangle list is freed only when one was returned.
            if (now) XFree(now);
            return whole;
        },
        20s));
    auto after = framed_view(display.get(), window);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->frame_box.height, 120) << "the title bar does not come back";
}

}  // namespace

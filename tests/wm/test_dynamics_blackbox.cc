// Moving and resizing frames with the pointer, against the real qorwm and
// real clients: title-bar drags, the threshold, Escape, opaque moves, and
// the eight resize handles with the clients' size hints; keyboard moves and
// resizes from the hot keys and the rc file, and the keys typed during a
// drag or before it starts.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/wm/dynamics_session.h"

namespace dynamics_blackbox {
namespace {

TEST_F(Dynamics, TitleBarDragMovesTheFrameAndTellsTheClientOnce) {
    start_dynamics_wm();
    auto [client, window, view] = framed_at("200x100+100+100");
    ASSERT_TRUE(view) << wm->stderr_text();
    auto [x, y] = title_point(*view);
    drag(x, y, 60, 40);
    Box moved = view->frame_box;
    moved.x += 60;
    moved.y += 40;
    auto after = wait_frame_at(window, moved);
    ASSERT_TRUE(after && after->frame_box == moved) << wm->stderr_text();
    ASSERT_TRUE(still_managing(display.get()));
    // One synthetic configure tells the client its new root position.
    const int cx = after->client_box.x, cy = after->client_box.y;
    EXPECT_TRUE(qortest::wait_until([&] { return synthetic_configures_at(*client, cx, cy) > 0; }, 20s))
        << client->stdout_text();
    EXPECT_EQ(synthetic_configures_at(*client, cx, cy), 1);
    EXPECT_EQ(last_synthetic_position(*client), std::make_pair(cx, cy));
}

TEST_F(Dynamics, ClickWithinTheThresholdDoesNotMove) {
    start_dynamics_wm({"-xrm", "*moveThreshold: 6"});
    auto [client, window, view] = framed_at("200x100+100+100");
    ASSERT_TRUE(view) << wm->stderr_text();
    auto [x, y] = title_point(*view);
    drag(x, y, 6, -6, 3);
    ASSERT_TRUE(still_managing(display.get()));
    EXPECT_EQ(framed_view(display.get(), window)->frame_box, view->frame_box);
    // One pixel more is a move.
    drag(x, y, 7, 0, 3);
    Box moved = view->frame_box;
    moved.x += 7;
    EXPECT_TRUE(wait_frame_at(window, moved)) << wm->stderr_text();
}

TEST_F(Dynamics, OpaqueMoveFollowsThePointer) {
    start_dynamics_wm({"-xrm", "*moveOpaque: true"});
    auto [client, window, view] = framed_at("200x100+100+100");
    ASSERT_TRUE(view) << wm->stderr_text();
    const int cx = view->client_box.x, cy = view->client_box.y;
    auto [x, y] = title_point(*view);
    drag(x, y, 50, 30, 5, false);
    // Still pressed: the frame is already where the pointer took it.
    Box midway = view->frame_box;
    midway.x += 50;
    midway.y += 30;
    EXPECT_TRUE(wait_frame_at(window, midway)) << wm->stderr_text();
    EXPECT_EQ(synthetic_configures_at(*client, cx + 50, cy + 30), 0);
    input.move_pointer(x + 70, y + 30);
    input.release_button(1);
    Box moved = view->frame_box;
    moved.x += 70;
    moved.y += 30;
    EXPECT_TRUE(wait_frame_at(window, moved)) << wm->stderr_text();
    ASSERT_TRUE(still_managing(display.get()));
    // The client hears of the move once, at its end.
    EXPECT_TRUE(qortest::wait_until([&] { return synthetic_configures_at(*client, cx + 70, cy + 30) > 0; }, 20s));
    EXPECT_EQ(synthetic_configures_at(*client, cx + 70, cy + 30), 1);
    EXPECT_EQ(synthetic_configures_at(*client, cx + 50, cy + 30), 0);
}

TEST_F(Dynamics, XtermResizesByWholeCharacterCells) {
    start_dynamics_wm();
    qortest::SpawnOptions spawn;
    spawn.argv = {"xterm", "-title", "xterm", "-fn", "fixed", "-geometry", "40x10+200+200", "-e", "sleep", "600"};
    spawn.env = {server.display_env(), "HOME=/nonexistent"};
    auto xterm = qortest::Process::start(spawn);
    std::optional<Window> window;
    ASSERT_TRUE(qortest::wait_until([&] { return (window = probe.find_named("xterm", 2)).has_value(); }, 20s));
    auto view = wait_framed(*window);
    ASSERT_TRUE(view) << wm->stderr_text();
    XFontStruct* font = XLoadQueryFont(display.get(), "fixed");
    ASSERT_NE(font, nullptr);
    const int cell_w = font->max_bounds.width, cell_h = font->ascent + font->descent;
    XFreeFont(display.get(), font);
    const Box f = view->frame_box;
    // SE handle dragged by 3.5 cells across and 2.5 down: whole cells only.
    drag(f.x + f.width - 1, f.y + f.height - 1, cell_w * 7 / 2, cell_h * 5 / 2);
    std::optional<FramedView> after;
    ASSERT_TRUE(qortest::wait_until(
        [&] {
            after = framed_view(display.get(), *window);
            return after && after->frame_box != f;
        },
        20s))
        << wm->stderr_text();
    const int grew_w = after->client_box.width - view->client_box.width;
    const int grew_h = after->client_box.height - view->client_box.height;
    EXPECT_EQ(grew_w % cell_w, 0) << grew_w;
    EXPECT_EQ(grew_h % cell_h, 0) << grew_h;
    EXPECT_GE(grew_w, 3 * cell_w);
    EXPECT_GE(grew_h, 2 * cell_h);
    EXPECT_EQ(after->frame_box.x, f.x);
    EXPECT_EQ(after->frame_box.y, f.y);
}

// Keyboard Move (Alt+F7) and Size (Alt+F8) on the focused frame: the
// pointer moves the outline (or, for Size, leaves the frame by the side to
// drag) and a click ends the drag. Keys do nothing meanwhile, but Escape,
// which aborts it.
class KeyboardDrag : public Dynamics {
protected:
    std::optional<FramedView> focused_client(Window* window, std::unique_ptr<qortest::Process>* client,
                                             std::vector<std::string> options = {}) {
        start_dynamics_wm(options);
        *client = start_client({"--geometry", "200x100+100+100", "--normal-hints", "us_position,us_size"}, window);
        auto view = wait_framed(*window);
        if (!view) return view;
        auto [x, y] = title_point(*view);
        input.move_pointer(x, y);
        input.click(1);
        return focus_is(*window) ? view : std::nullopt;
    }
};

struct KeyboardDragCase {
    const char* name;
    KeySym key;            // with Alt: F7 moves, F8 sizes
    bool typed_ahead;      // the window manager is stopped while the keys, the motion and the click are made
    bool escape;           // Escape before the click
    bool read_while_held;  // the window manager, stopped as above, reads the motion while the button is down
};

void PrintTo(const KeyboardDragCase& c, std::ostream* out) { *out << c.name; }

class KeyboardDragKeys : public KeyboardDrag, public testing::WithParamInterface<KeyboardDragCase> {};

TEST_P(KeyboardDragKeys, ArrowsAndReturnDoNothingThePointerDragsAndEscapeAborts) {
    const KeyboardDragCase& c = GetParam();
    const bool move = c.key == XK_F7;
    Window window = None;
    std::unique_ptr<qortest::Process> client;
    auto view = focused_client(&window, &client);
    ASSERT_TRUE(view) << wm->stderr_text();
    const Box f = view->frame_box;
    auto [tx, ty] = title_point(*view);  // where the pointer is: a move drags from there
    auto watch = watch_feedback();
    input.tap_key(c.key, {XK_Alt_L});
    ASSERT_TRUE(watch->wait_shown()) << wm->stderr_text();
    if (c.typed_ahead) wm->send_signal(SIGSTOP);
    for (int i = 0; i < 3; ++i) input.tap_key(XK_Right, {XK_Control_L});
    for (int i = 0; i < 2; ++i) input.tap_key(XK_Down, {XK_Control_L});
    input.tap_key(XK_Return);
    // A move takes the frame 40 right and 25 down; a resize leaves through
    // the right side and goes 40 past it.
    if (move)
        input.move_pointer(tx + 40, ty + 25);
    else
        input.move_pointer(f.x + f.width + 40, f.y + f.height / 2);
    if (c.escape) input.tap_key(XK_Escape);
    if (c.read_while_held) {
        // The motion is read after the press, so it moves nothing; the
        // release alone ends the drag where the pointer is. The barrier goes
        // through the input driver's connection, which the drag's server
        // grab does not hold up.
        input.press_button(1);
        wm->send_signal(SIGCONT);
        ASSERT_TRUE(qorwm_test::configure_request_served(input.display())) << wm->stderr_text();
        input.release_button(1);
    } else {
        input.click(1);
        if (c.typed_ahead) wm->send_signal(SIGCONT);
    }
    Box expected = f;
    if (c.escape) {
        // The drag is over and left everything as it was: a title-bar drag
        // after it moves the frame from where it stood.
        ASSERT_TRUE(wait_pointer_released()) << wm->stderr_text();
        drag(tx, ty, 30, 0);
        expected.x += 30;
    } else if (move) {
        expected.x += 40;
        expected.y += 25;
    } else {
        expected.width += 40;
    }
    auto after = wait_frame_at(window, expected);
    EXPECT_TRUE(after && after->frame_box == expected)
        << "got " << (after ? after->frame_box : Box{}) << " want " << expected << "\n"
        << wm->stderr_text();
    ASSERT_TRUE(still_managing(display.get()));
}

INSTANTIATE_TEST_SUITE_P(AltF7AndAltF8, KeyboardDragKeys,
                         testing::Values(KeyboardDragCase{"Move", XK_F7, false, false, false},
                                         KeyboardDragCase{"Size", XK_F8, false, false, false},
                                         KeyboardDragCase{"SizeTypedAhead", XK_F8, true, false, false},
                                         KeyboardDragCase{"SizeReadWhileHeld", XK_F8, true, false, true},
                                         KeyboardDragCase{"MoveReadWhileHeld", XK_F7, true, false, true},
                                         KeyboardDragCase{"MoveEscape", XK_F7, false, true, false},
                                         KeyboardDragCase{"SizeEscape", XK_F8, false, true, false}),
                         [](const testing::TestParamInfo<KeyboardDragCase>& info) {
                             return std::string(info.param.name);
                         });

// A press on a title bar or an icon that has not moved past the threshold
// starts no drag yet: hot keys typed meanwhile act as usual.
struct ArmedKeyCase {
    const char* name;
    bool on_icon;  // the press is on the minimized window's icon, else on the title bar
    KeySym key;    // typed with Alt while the button is down
    long state;    // the client's WM_STATE afterwards
};

void PrintTo(const ArmedKeyCase& c, std::ostream* out) { *out << c.name; }

class ArmedKeys : public Dynamics, public testing::WithParamInterface<ArmedKeyCase> {};

TEST_P(ArmedKeys, HotKeysActWhileAPressWaitsForTheThreshold) {
    const ArmedKeyCase& c = GetParam();
    start_dynamics_wm();
    auto [client, window, view] = framed_at("200x100+300+300");
    ASSERT_TRUE(view) << wm->stderr_text();
    std::pair<int, int> at = title_point(*view);
    if (c.on_icon) {
        auto icon = minimize(*view, window);
        ASSERT_TRUE(icon) << wm->stderr_text() << icons_shown();
        at = {icon->first + kIconWidth / 2, icon->second + 20};
    }
    input.move_pointer(at.first, at.second);
    input.press_button(1);
    input.tap_key(c.key, {XK_Alt_L});
    EXPECT_TRUE(wait_state(window, c.state)) << wm->stderr_text();
    input.release_button(1);
    ASSERT_TRUE(still_managing(display.get()));
}

INSTANTIATE_TEST_SUITE_P(TitleBarAndIcon, ArmedKeys,
                         testing::Values(ArmedKeyCase{"TitleBarAltF9Minimizes", false, XK_F9, IconicState},
                                         ArmedKeyCase{"IconAltF5Restores", true, XK_F5, NormalState}),
                         [](const testing::TestParamInfo<ArmedKeyCase>& info) { return std::string(info.param.name); });

// f.resize from the rc file: a key binding starts a keyboard resize of the
// focused frame; the item of a root menu posted by a press on the bare root
// does nothing (a root menu only quits, restarts and starts commands).
struct RcResizeCase {
    const char* name;
    const char* rc;
    bool by_menu;
};

class RcResize : public KeyboardDrag, public testing::WithParamInterface<RcResizeCase> {};

TEST_P(RcResize, ResizesTheFocusedFrameFromAKeyOnly) {
    qortest::TempDir dir;
    const std::string rc = dir.write_file("rc", GetParam().rc).string();
    Window window = None;
    std::unique_ptr<qortest::Process> client;
    auto view = focused_client(&window, &client, {"-f", rc});
    ASSERT_TRUE(view) << wm->stderr_text();
    auto watch = watch_feedback();
    if (GetParam().by_menu) {
        std::vector<Window> before;
        for (const qortest::WindowNode& child : probe.tree(1))
            if (child.map_state == IsViewable) before.push_back(child.id);
        input.move_pointer(700, 600);
        input.press_button(1);
        std::optional<qortest::WindowNode> menu;
        ASSERT_TRUE(qortest::wait_until(
            [&] {
                for (const qortest::WindowNode& child : probe.tree(1))
                    if (child.override_redirect && child.map_state == IsViewable &&
                        std::find(before.begin(), before.end(), child.id) == before.end())
                        menu = child;
                return menu.has_value();
            },
            20s))
            << wm->stderr_text();
        input.move_pointer(menu->x + menu->width / 2, menu->y + menu->height / 2);
        input.release_button(1);
        ASSERT_TRUE(qorwm_test::configure_request_served(display.get()));
        EXPECT_FALSE(watch->shown());
        return;
    }
    input.tap_key(XK_F12, {XK_Alt_L});
    // The resize is under way once its size feedback is up; Escape ends it.
    EXPECT_TRUE(watch->wait_shown()) << wm->stderr_text();
    input.tap_key(XK_Escape);
}

INSTANTIATE_TEST_SUITE_P(
    Bindings, RcResize,
    testing::Values(RcResizeCase{"Key", "Keys DefaultKeyBindings\n{\n    Alt<Key>F12  root  f.resize\n}\n", false},
                    RcResizeCase{"RootMenuItem",
                                 "Buttons DefaultButtonBindings\n{\n    <Btn1Down>  root  f.menu Sizes\n}\n"
                                 "Menu Sizes\n{\n    \"Size\"  f.resize\n}\n",
                                 true}),
    [](const testing::TestParamInfo<RcResizeCase>& info) { return std::string(info.param.name); });

class EscapeDrag : public Dynamics, public testing::WithParamInterface<const char*> {};

TEST_P(EscapeDrag, LeavesTheGeometry) {
    start_dynamics_wm({"-xrm", std::string("*moveOpaque: ") + GetParam()});
    auto [client, window, view] = framed_at("200x100+100+100");
    ASSERT_TRUE(view) << wm->stderr_text();
    const int cx = view->client_box.x, cy = view->client_box.y;
    auto [x, y] = title_point(*view);
    auto watch = watch_feedback();
    drag(x, y, 80, 50, 10, false);
    ASSERT_TRUE(watch->wait_shown()) << wm->stderr_text();
    input.tap_key(XK_Escape);
    input.release_button(1);
    ASSERT_TRUE(still_managing(display.get())) << wm->stderr_text();
    EXPECT_EQ(framed_view(display.get(), window)->frame_box, view->frame_box);
    // The next drag works as usual; the client heard of it and never of the
    // cancelled one.
    drag(x, y, 30, 0);
    Box moved = view->frame_box;
    moved.x += 30;
    EXPECT_TRUE(wait_frame_at(window, moved)) << wm->stderr_text();
    EXPECT_TRUE(qortest::wait_until([&] { return synthetic_configures_at(*client, cx + 30, cy) > 0; }, 20s));
    EXPECT_EQ(synthetic_configures_at(*client, cx + 80, cy + 50), 0);
}

INSTANTIATE_TEST_SUITE_P(OutlineAndOpaque, EscapeDrag, testing::Values("false", "true"));

struct HandleCase {
    const char* name;
    double fx, fy;                 // where on the frame, as fractions of its size (0 left/top, 1 right/bottom)
    int dx, dy;                    // the drag
    int left, top, right, bottom;  // how much each edge moves
};

void PrintTo(const HandleCase& c, std::ostream* out) { *out << c.name; }

class HandleDrag : public Dynamics, public testing::WithParamInterface<HandleCase> {};

// Increments of 10 x 10 and drags of whole multiples: every edge the handle
// holds moves by exactly the drag, the opposite ones stay. A right or
// bottom edge follows the pointer as the first pixel past the frame, so
// drags from the last pixel there go one pixel further.
TEST_P(HandleDrag, ResizesFromItsSideAndKeepsTheOpposite) {
    const HandleCase& c = GetParam();
    start_dynamics_wm();
    auto [client, window, view] = framed_at("200x100+300+300", "us_position,us_size,base=0x0,inc=10x10,min=20x20");
    ASSERT_TRUE(view) << wm->stderr_text();
    const Box f = view->frame_box;
    auto at = [](int start, int size, double fraction) {
        return fraction <= 0 ? start : fraction >= 1 ? start + size - 1 : start + static_cast<int>(size * fraction);
    };
    drag(at(f.x, f.width, c.fx), at(f.y, f.height, c.fy), c.dx + (c.fx >= 1 ? 1 : 0), c.dy + (c.fy >= 1 ? 1 : 0));
    Box expected{f.x + c.left, f.y + c.top, f.width - c.left + c.right, f.height - c.top + c.bottom};
    auto after = wait_frame_at(window, expected);
    EXPECT_TRUE(after && after->frame_box == expected)
        << "got " << (after ? after->frame_box : Box{}) << " want " << expected << "\n"
        << wm->stderr_text();
    ASSERT_TRUE(still_managing(display.get()));
}

INSTANTIATE_TEST_SUITE_P(
    EightHandles, HandleDrag,
    testing::Values(HandleCase{"NW", 0, 0, -30, -20, -30, -20, 0, 0}, HandleCase{"N", 0.5, 0, 0, 40, 0, 40, 0, 0},
                    HandleCase{"NE", 1, 0, 30, -20, 0, -20, 30, 0}, HandleCase{"E", 1, 0.5, -50, 0, 0, 0, -50, 0},
                    HandleCase{"SE", 1, 1, 40, 30, 0, 0, 40, 30}, HandleCase{"S", 0.5, 1, 0, -30, 0, 0, 0, -30},
                    HandleCase{"SW", 0, 1, 20, 20, 20, 0, 0, 20}, HandleCase{"W", 0, 0.5, -60, 0, -60, 0, 0, 0},
                    // The S handle cannot be dragged sideways.
                    HandleCase{"SSideways", 0.5, 1, 70, 20, 0, 0, 0, 20}),
    [](const testing::TestParamInfo<HandleCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dynamics_blackbox

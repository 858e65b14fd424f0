// Moving and resizing frames with the pointer, against the real qorwm and
// real clients: title-bar drags, the threshold, Escape, opaque moves, and
// the eight resize handles with the clients' size hints.
#include <gtest/gtest.h>

#include "tests/wm/test_dynamics_session.h"

namespace dynamics_blackbox {
namespace {

TEST_F(Dynamics, TitleBarDragMovesTheFrameAndTellsTheClientOnce)
{
    start_dynamics_wm();
    Window window = None;
    auto client = start_client({"--geometry", "200x100+100+100", "--normal-hints", "us_position,us_size"}, &window);
    auto view = wait_framed(window);
    ASSERT_TRUE(view) << wm->stderr_text();
    const int before = synthetic_configures(*client);
    auto [x, y] = title_point(*view);
    drag(x, y, 60, 40);
    Box moved = view->frame_box;
    moved.x += 60;
    moved.y += 40;
    auto after = wait_frame_at(window, moved);
    ASSERT_TRUE(after && after->frame_box == moved) << wm->stderr_text();
    ASSERT_TRUE(still_managing(display.get()));
    EXPECT_EQ(synthetic_configures(*client), before + 1);
    EXPECT_EQ(last_synthetic_position(*client), std::make_pair(after->client_box.x, after->client_box.y));
}

TEST_F(Dynamics, ClickWithinTheThresholdDoesNotMove)
{
    start_dynamics_wm({"-xrm", "*moveThreshold: 6"});
    Window window = None;
    auto client = start_client({"--geometry", "200x100+100+100", "--normal-hints", "us_position,us_size"}, &window);
    auto view = wait_framed(window);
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

TEST_F(Dynamics, OpaqueMoveFollowsThePointer)
{
    start_dynamics_wm({"-xrm", "*moveOpaque: true"});
    Window window = None;
    auto client = start_client({"--geometry", "200x100+100+100", "--normal-hints", "us_position,us_size"}, &window);
    auto view = wait_framed(window);
    ASSERT_TRUE(view) << wm->stderr_text();
    const int before = synthetic_configures(*client);
    auto [x, y] = title_point(*view);
    drag(x, y, 50, 30, 5, false);
    // Still pressed: the frame is already where the pointer took it.
    Box midway = view->frame_box;
    midway.x += 50;
    midway.y += 30;
    EXPECT_TRUE(wait_frame_at(window, midway)) << wm->stderr_text();
    EXPECT_EQ(synthetic_configures(*client), before);
    input.move_pointer(x + 70, y + 30);
    input.release_button(1);
    Box moved = view->frame_box;
    moved.x += 70;
    moved.y += 30;
    EXPECT_TRUE(wait_frame_at(window, moved)) << wm->stderr_text();
    ASSERT_TRUE(still_managing(display.get()));
    EXPECT_EQ(synthetic_configures(*client), before + 1);
}

TEST_F(Dynamics, XtermResizesByWholeCharacterCells)
{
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

}  // namespace
}  // namespace dynamics_blackbox

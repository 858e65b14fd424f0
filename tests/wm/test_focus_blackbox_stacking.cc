// The real qorwm stacking transient trees together (or frames alone with
// transientLenience), keeping modal dialogues in front of what they block,
// and maximizing and restoring frames from the title bar.
#include <gtest/gtest.h>
// After gtest: Xlib's None macro would clash with its names.
#include "tests/wm/focus_session.h"

#include <cstdio>

namespace focus_blackbox {
namespace {

std::string hex(Window window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

std::vector<std::string> transient_of(const Client& leader, std::vector<std::string> args) {
    args.insert(args.end(), {"--prop", "WM_TRANSIENT_FOR:WINDOW:32:" + hex(leader.window)});
    return args;
}

// Motif hints asking for an input mode (flags: input mode only).
std::vector<std::string> modal(int input_mode, std::vector<std::string> args) {
    args.insert(args.end(),
                {"--prop", "_MOTIF_WM_HINTS:_MOTIF_WM_HINTS:32:4,0,0," + std::to_string(input_mode) + ",0"});
    return args;
}

class Transients : public FocusSession {
protected:
    void start_tree(std::vector<std::string> wm_options = {}) {
        start_wm(std::move(wm_options));
        leader = framed_client({"--name", "leader", "--geometry", "300x200+10+10"});
        first = framed_client(transient_of(leader, {"--name", "t1", "--geometry", "100x50+60+100"}));
        second = framed_client(transient_of(leader, {"--name", "t2", "--geometry", "100x50+160+120"}));
        other = framed_client({"--name", "other", "--geometry", "200x100+700+400"});
        click_client(other);
        // The window manager holds the click under its focus grab until it
        // lets it go on to the client, just before it sets the focus. A
        // second click sent while the first is still held was seen to lose
        // the first's release, so the next click waits for the focus.
        ASSERT_TRUE(focus_becomes(other.window)) << wm->stderr_text();
        ASSERT_TRUE(qortest::wait_until([&] { return on_top(other.view.frame); }, 10s)) << wm->stderr_text();
    }

    Client leader, first, second, other;
};

TEST_F(Transients, RaisingTheLeaderBringsItsTransientsAboveItInListOrder) {
    start_tree();
    // The newest transient is first in the list, so highest.
    click_title(leader);
    EXPECT_TRUE(qortest::wait_until(
        [&] {
            return stacked_bottom_to_top({other.view.frame, leader.view.frame, first.view.frame, second.view.frame});
        },
        10s))
        << wm->stderr_text();
}

TEST_F(Transients, RaisingATransientBringsTheWholeTreeWithItFirst) {
    start_tree();
    click_title(first);
    EXPECT_TRUE(qortest::wait_until(
        [&] {
            return stacked_bottom_to_top({other.view.frame, leader.view.frame, second.view.frame, first.view.frame});
        },
        10s));
}

TEST_F(Transients, LoweringSendsTheTreeToTheBottom) {
    start_tree();
    click_title(leader);
    ASSERT_TRUE(qortest::wait_until([&] { return on_top(second.view.frame); }, 10s));
    click_title(leader, 0, Button3);
    EXPECT_TRUE(qortest::wait_until(
        [&] {
            return stacked_bottom_to_top({leader.view.frame, first.view.frame, second.view.frame, other.view.frame});
        },
        10s));
}

TEST_F(Transients, WithTransientLenienceAFrameMovesAlone) {
    start_tree({"-xrm", "*transientLenience: on"});
    click_title(leader);
    EXPECT_TRUE(qortest::wait_until([&] { return on_top(leader.view.frame); }, 10s));
    EXPECT_TRUE(stacked_bottom_to_top({first.view.frame, other.view.frame, leader.view.frame}));
    EXPECT_TRUE(stacked_bottom_to_top({second.view.frame, other.view.frame, leader.view.frame}));
}

class Modal : public FocusSession {};

TEST_F(Modal, APrimaryModalDialogueBlocksItsLeader) {
    start_wm();
    Client leader = framed_client({"--name", "leader", "--geometry", "300x200+10+10"});
    click_client(leader);
    ASSERT_TRUE(focus_becomes(leader.window));
    Client dialogue = framed_client(modal(1, transient_of(leader, {"--name", "d", "--geometry", "100x50+400+300"})));
    ASSERT_TRUE(focus_becomes(dialogue.window)) << wm->stderr_text();
    qortest::BellCounter bells(server.display_name());
    click_client(leader);
    EXPECT_TRUE(bells.wait_for(1, 10s));
    click_title(leader);
    barrier();
    EXPECT_EQ(input_focus(), dialogue.window);
    // Closing the dialogue sets the leader free.
    dialogue.process.reset();
    ASSERT_TRUE(qortest::wait_until([&] { return !viewable(display.get(), dialogue.view.frame); }, 10s));
    click_client(leader);
    EXPECT_TRUE(focus_becomes(leader.window));
}

TEST_F(Modal, ASystemModalDialogueBlocksEveryOtherFrameAndLiesAboveTheBlocker) {
    start_wm();
    Client a = framed_client({"--name", "a", "--geometry", "300x200+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "300x200+500+10"});
    Client dialogue = framed_client(modal(2, {"--name", "d", "--geometry", "100x50+400+400"}));
    ASSERT_TRUE(focus_becomes(dialogue.window));
    // Highest is the dialogue; right under it a mapped full-screen input-only window.
    std::vector<Window> mapped;
    for (Window window : stacking())
        if (viewable(display.get(), window)) mapped.push_back(window);
    ASSERT_GE(mapped.size(), 2u);
    EXPECT_EQ(mapped.back(), dialogue.view.frame);
    XWindowAttributes blocker{};
    ASSERT_TRUE(XGetWindowAttributes(display.get(), mapped[mapped.size() - 2], &blocker));
    EXPECT_EQ(blocker.c_class, InputOnly);
    EXPECT_EQ(blocker.width, 1280);
    EXPECT_EQ(blocker.height, 1024);

    qortest::BellCounter bells(server.display_name());
    click_client(a);
    EXPECT_TRUE(bells.wait_for(1, 10s));
    click_client(b);
    EXPECT_TRUE(bells.wait_for(2, 10s));
    barrier();
    EXPECT_EQ(input_focus(), dialogue.window);
    EXPECT_TRUE(wm->running());
}

class Maximize : public FocusSession {
protected:
    // The maximize button is the rightmost square of the title bar.
    void click_maximize(const Client& client) { click_title(client, title_height() / 2); }

    std::string maximize_button_pixels(const Client& client) {
        const int inset = client.view.client_in_frame.x;
        const int side = title_height();
        std::string pixels;
        XImage* image = XGetImage(display.get(), client.view.frame, client.view.frame_box.width - inset - side, inset,
                                  static_cast<unsigned>(side), static_cast<unsigned>(side), AllPlanes, ZPixmap);
        if (image) {
            for (int y = 0; y < image->height; ++y)
                for (int x = 0; x < image->width; ++x) pixels += std::to_string(XGetPixel(image, x, y)) + ",";
            XDestroyImage(image);
        }
        return pixels;
    }

    bool frame_becomes(Client& client, const Box& box) {
        return qortest::wait_until([&] { return refresh(client) && client.view.frame_box == box; }, 10s);
    }
};

TEST_F(Maximize, TheButtonFillsTheScreenShowsRestoreAndRestores) {
    start_wm();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+100+100"});
    click_client(a);
    ASSERT_TRUE(focus_becomes(a.window));
    const Box before = a.view.frame_box;
    const std::string maximize_glyph = maximize_button_pixels(a);
    click_maximize(a);
    ASSERT_TRUE(frame_becomes(a, Box{0, 0, 1280, 1024})) << a.view.frame_box;
    EXPECT_TRUE(qortest::wait_until([&] { return maximize_button_pixels(a) != maximize_glyph; }, 10s));
    click_maximize(a);
    EXPECT_TRUE(frame_becomes(a, before)) << a.view.frame_box;
    EXPECT_TRUE(qortest::wait_until([&] { return maximize_button_pixels(a) == maximize_glyph; }, 10s));
}

TEST_F(Maximize, AClientWithAMaximumSizeGetsThatSizePlusDecoration) {
    start_wm();
    Client a = framed_client(
        {"--name", "a", "--geometry", "200x100+100+100", "--normal-hints", "us_position,us_size,max=300x200"});
    click_maximize(a);
    EXPECT_TRUE(frame_becomes(a, Box{0, 0, 300 + 2 * kResizeBorder, 200 + 2 * kResizeBorder + title_offset()}))
        << a.view.frame_box;
}

TEST_F(Maximize, AFrameWiderThanTheScreenKeepsItsWidth) {
    start_wm();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+0+100"});
    // The client asks for more than the screen's width, hanging off its left
    // edge so that the maximize button stays on the screen.
    XMoveResizeWindow(display.get(), a.window, -60, 100, 1300, 100);
    ASSERT_TRUE(qortest::wait_until([&] { return refresh(a) && a.view.frame_box.width > 1280; }, 10s))
        << a.view.frame_box;
    const int width = a.view.frame_box.width;
    ASSERT_LT(a.view.frame_box.x + width - title_height(), 1280) << a.view.frame_box;
    click_maximize(a);
    EXPECT_TRUE(qortest::wait_until([&] { return refresh(a) && a.view.frame_box.height == 1024; }, 10s))
        << a.view.frame_box;
    EXPECT_EQ(a.view.frame_box.width, width);
}

TEST_F(Maximize, MaximizedMovedRestoredMaximizedReturnsWhereItWasRestored) {
    start_wm();
    Client a = framed_client(
        {"--name", "a", "--geometry", "200x100+100+100", "--normal-hints", "us_position,us_size,max=300x200"});
    const Box normal = a.view.frame_box;
    click_maximize(a);
    const Box maximized{0, 0, 300 + 2 * kResizeBorder, 200 + 2 * kResizeBorder + title_offset()};
    ASSERT_TRUE(frame_becomes(a, maximized));
    // The client moves its maximized window itself.
    XMoveWindow(display.get(), a.window, 500, 400);
    ASSERT_TRUE(qortest::wait_until([&] { return refresh(a) && a.view.frame_box.x != 0; }, 10s));
    const Box moved = a.view.frame_box;
    click_maximize(a);  // restores
    ASSERT_TRUE(frame_becomes(a, normal)) << a.view.frame_box;
    click_maximize(a);
    EXPECT_TRUE(frame_becomes(a, Box{moved.x, moved.y, maximized.width, maximized.height})) << a.view.frame_box;
}

}  // namespace
}  // namespace focus_blackbox

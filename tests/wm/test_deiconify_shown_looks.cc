// Two ways back from "iconic" never unmap the frame: an iconify that finds
// no free icon cell (the window stays as it was) and Maximize chosen in the
// menu of a box icon whose frame is shown. Under the click policy the frame
// takes the focus as it comes back, and its whole decoration must show the
// focused look exactly as a plain click into it draws it. Looked at from
// outside: the pixels of the frame around the client.
#include <gtest/gtest.h>
// After gtest: Xlib's None macro would clash with its names.
#include "tests/wm/iconbox_session.h"

namespace dynamics_blackbox {
namespace {

class ShownLooks : public IconBox {
protected:
    // Every pixel of the frame outside the client's inside, once qorwm has
    // drawn everything asked of it so far.
    std::string decoration(Window client) {
        if (!configure_request_served(display.get())) return {};
        auto view = framed_view(display.get(), client);
        if (!view) return {};
        return window_pixels(view->frame, {0, 0, view->frame_box.width, view->frame_box.height}, view->client_in_frame);
    }

    // A client framed at the place its geometry gives.
    Window framed_window(const char* geometry, const char* hints = "us_position,us_size") {
        Framed framed = framed_at(geometry, hints);
        EXPECT_TRUE(framed.view) << wm->stderr_text();
        clients.push_back(std::move(framed.client));
        return framed.window;
    }

    // A click into the client's inside, which focuses it by the policy.
    void focus_by_click(Window client) {
        auto view = framed_view(display.get(), client);
        ASSERT_TRUE(view);
        input.move_pointer(view->client_box.x + 20, view->client_box.y + 20);
        input.click(1);
        ASSERT_TRUE(focus_is(client)) << wm->stderr_text();
    }
};

// Before the iconify that finds no cell, the frame had the focus or
// another frame had it.
struct NoCellCase {
    const char* name;
    bool focused_before;
};

class NoFreeIconCell : public ShownLooks, public testing::WithParamInterface<NoCellCase> {};

TEST_P(NoFreeIconCell, TheFrameShowsTheFocusedLookAfterwards) {
    // One icon cell, taken by b's icon.
    start_dynamics_wm({"-xrm", "*iconGridGeometry: 1x1"});
    const Window a = framed_window("200x100+100+100");
    const Window b = framed_window("200x100+400+100");
    const Window c = framed_window("200x100+700+100");
    ASSERT_NO_FATAL_FAILURE(iconify_by_button(b));
    ASSERT_NO_FATAL_FAILURE(focus_by_click(a));
    const std::string focused = decoration(a);
    ASSERT_FALSE(focused.empty());
    if (!GetParam().focused_before) {
        ASSERT_NO_FATAL_FAILURE(focus_by_click(c));
        ASSERT_NE(decoration(a), focused);
    }

    qortest::BellCounter bells(server.display_name());
    XIconifyWindow(display.get(), a, DefaultScreen(display.get()));
    XFlush(display.get());
    // Nowhere to put the icon: two bells, and the window stays.
    ASSERT_TRUE(bells.wait_for(2, 10s));
    ASSERT_TRUE(focus_is(a)) << wm->stderr_text();
    EXPECT_TRUE(viewable(display.get(), a));
    EXPECT_EQ(decoration(a), focused);
}

INSTANTIATE_TEST_SUITE_P(Focus, NoFreeIconCell,
                         testing::Values(NoCellCase{"FocusedBefore", true}, NoCellCase{"UnfocusedBefore", false}),
                         [](const testing::TestParamInfo<NoCellCase>& info) { return std::string(info.param.name); });

// The icon's menu is the frame's window menu (Restore, Move, Size,
// Minimize, Maximize, ...), each row one line of the pinned "fixed" (13)
// and three highlight widths.
TEST_F(ShownLooks, MaximizeFromTheBoxIconOfAShownFrameDrawsTheFocusedLook) {
    constexpr int kMenuShadow = 2, kRowHeight = 13 + 3 * 2, kMaximizeRow = 4;
    start_box_wm({"-xrm", "*menuFont: fixed"});
    // a's maximum size keeps its maximized frame clear of b.
    const Window a = framed_window("200x100+100+100", "us_position,us_size,max=300x200");
    const Window b = framed_window("200x100+700+100");
    ASSERT_NO_FATAL_FAILURE(focus_by_click(b));
    auto box = wait_box();
    ASSERT_TRUE(box) << wm->stderr_text();
    // a's icon is the first; a's frame stays shown.
    ASSERT_TRUE(wait_icons(box->area, {cell(0, 0), cell(0, 1)})) << icons_text(box->area);
    auto [x, y] = on_root(box->area, cell(0, 0));
    input.move_pointer(x + 20, y + 20);
    input.press_button(3);
    std::optional<qortest::WindowNode> menu;
    ASSERT_TRUE(qortest::wait_until(
        [&] {
            for (const auto& node : probe.tree(1))
                if (node.override_redirect && node.map_state == IsViewable && node.height > 100) menu = node;
            return menu.has_value();
        },
        20s))
        << wm->stderr_text();
    input.move_pointer(menu->x + menu->width / 2, menu->y + kMenuShadow + kMaximizeRow * kRowHeight + kRowHeight / 2);
    input.release_button(3);
    ASSERT_TRUE(qortest::wait_until(
        [&] {
            auto view = framed_view(display.get(), a);
            return view && view->frame_box.width == 300 + 2 * kResizeBorder;
        },
        20s))
        << wm->stderr_text();
    ASSERT_TRUE(focus_is(a)) << wm->stderr_text();
    const std::string maximized = decoration(a);

    // The same frame drawn unfocused, then focused again by a click.
    ASSERT_NO_FATAL_FAILURE(focus_by_click(b));
    EXPECT_NE(decoration(a), maximized);
    ASSERT_NO_FATAL_FAILURE(focus_by_click(a));
    EXPECT_EQ(decoration(a), maximized);
}

}  // namespace
}  // namespace dynamics_blackbox

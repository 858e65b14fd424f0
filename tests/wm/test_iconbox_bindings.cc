// The icon box's own bindings in the real qorwm (-ib): Alt+Button2 over a
// box icon minimizes or restores that icon's window and over empty space
// minimizes the box; the box frame's window menu has the box's rows and
// packs the icons.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/wm/iconbox_session.h"

namespace dynamics_blackbox {
namespace {

class IconBoxBindings : public IconBox {
protected:
    // Alt+Button2 at a point of the icon area.
    void alt_button2_at(const BoxWindows& box, const Box& place) {
        auto [x, y] = on_root(box.area, place);
        input.move_pointer(x, y);
        input.press_key(XK_Alt_L);
        input.click(2);
        input.release_key(XK_Alt_L);
    }
    // Mapped override-redirect children of the root: the posted menus.
    std::vector<Window> shown_menus() {
        std::vector<Window> menus;
        Display* d = display.get();
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return menus;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            qortest::ErrorTrap trap(d);
            if (XGetWindowAttributes(d, children[i], &attributes) && trap.sync() == 0 && attributes.override_redirect &&
                attributes.map_state == IsViewable)
                menus.push_back(children[i]);
        }
        if (children) XFree(children);
        return menus;
    }
    // Clicks the box frame's menu button (the title bar's first square) and
    // returns the inside of the menu it posted.
    std::optional<Box> post_box_menu(const BoxWindows& box) {
        const std::vector<Window> before = shown_menus();
        const int inset = box.shell_box.x, title = box.shell_box.y - inset - 2;
        input.move_pointer(box.frame_box.x + inset + title / 2, box.frame_box.y + inset + title / 2);
        input.click(1);
        qortest::wait_until(
            [&] {
                for (Window window : shown_menus())
                    if (std::find(before.begin(), before.end(), window) == before.end()) menu_ = window;
                return menu_ != None;
            },
            10s);
        if (menu_ == None) return std::nullopt;
        return inside_in(display.get(), menu_, DefaultRootWindow(display.get()));
    }
    // Clicks the entry with `rows` entries and `separators` separators
    // above it; the menu goes.
    void choose(const Box& menu, int rows, int separators) {
        const int h = entry_height();
        input.move_pointer(menu.x + menu.width / 2,
                           menu.y + kMenuShadow + rows * h + separators * kSeparatorHeight + h / 2);
        input.click(1);
        EXPECT_TRUE(qortest::wait_until([&] { return !viewable(display.get(), menu_); }, 10s)) << "the menu goes";
        menu_ = None;
    }
    // An entry of the pinned menu font "fixed" with the pinned highlight of 2.
    int entry_height() { return font_height() + 3 * 2; }

    static constexpr int kMenuShadow = 2;
    static constexpr int kSeparatorHeight = 6;
    Window menu_ = None;

    // The box minimized: its frame gone, its own icon on the root.
    bool box_minimized(const BoxWindows& box) {
        return qortest::wait_until([&] { return !viewable(display.get(), box.frame) && icons_shown() != "icons at"; },
                                   20s);
    }
};

struct Toggle {
    const char* name;
    bool iconic_first;  // the client is iconified before the press
    int row, column;    // the cell pressed in
    long client_after;  // the client's WM_STATE after the press
    bool box_shown_after;
};

void PrintTo(const Toggle& toggle, std::ostream* out) { *out << toggle.name; }

class IconBoxAltButton2 : public IconBoxBindings, public testing::WithParamInterface<Toggle> {};

TEST_P(IconBoxAltButton2, TogglesTheIconUnderThePointerOrMinimizesTheBox) {
    const Toggle& toggle = GetParam();
    start_box_wm();
    auto box = wait_box();
    ASSERT_TRUE(box) << wm->stderr_text();
    Window client = framed_client("toggled");
    ASSERT_TRUE(wait_icons(box->area, {cell(0, 0)})) << icons_text(box->area);
    if (toggle.iconic_first) iconify_by_button(client);

    alt_button2_at(*box, cell(toggle.row, toggle.column));
    EXPECT_TRUE(wait_state(client, toggle.client_after)) << wm->stderr_text();
    if (toggle.box_shown_after) {
        // Everything the press caused has been done once a later request
        // has been served.
        ASSERT_TRUE(still_managing(display.get()));
        EXPECT_TRUE(viewable(display.get(), box->frame)) << "the box stays";
        EXPECT_TRUE(wait_icons(box->area, {cell(0, 0)})) << icons_text(box->area);
    } else {
        EXPECT_TRUE(box_minimized(*box)) << icons_shown();
        ASSERT_TRUE(still_managing(display.get()));
    }
}

INSTANTIATE_TEST_SUITE_P(Places, IconBoxAltButton2,
                         testing::Values(
                             // Over the icon of a minimized window: the window comes back.
                             Toggle{"IconOfAMinimizedWindow", true, 0, 0, NormalState, true},
                             // Over the permanent icon of a shown window: the window goes.
                             Toggle{"IconOfAShownWindow", false, 0, 0, IconicState, true},
                             // Over an empty cell: the box itself is minimized.
                             Toggle{"EmptyCell", false, 0, 3, NormalState, false}),
                         [](const testing::TestParamInfo<Toggle>& info) { return std::string(info.param.name); });

// The box's rows: Restore, Move, Size, Minimize, Maximize, Lower, a
// separator and Pack Icons; no Close and no Recolor.
TEST_F(IconBoxBindings, TheBoxMenuPacksTheIconsAndMinimizesTheBox) {
    start_box_wm({"-xrm", "*menuFont: fixed"});
    auto box = wait_box();
    ASSERT_TRUE(box) << wm->stderr_text();
    ASSERT_TRUE(icons_with_a_hole(*box)) << icons_text(box->area);

    auto menu = post_box_menu(*box);
    ASSERT_TRUE(menu) << wm->stderr_text();
    // Seven entries and one separator.
    EXPECT_EQ(menu->height, 2 * kMenuShadow + 7 * entry_height() + kSeparatorHeight);
    // The last row, below six rows and the separator, packs (where Close
    // would stand on a client's frame).
    choose(*menu, 6, 1);
    EXPECT_TRUE(wait_icons(box->area, {cell(0, 0), cell(0, 1)})) << icons_text(box->area);
    ASSERT_TRUE(still_managing(display.get()));

    menu = post_box_menu(*box);
    ASSERT_TRUE(menu) << wm->stderr_text();
    choose(*menu, 3, 0);  // Minimize
    EXPECT_TRUE(box_minimized(*box)) << icons_shown();
    ASSERT_TRUE(still_managing(display.get()));
}

}  // namespace
}  // namespace dynamics_blackbox

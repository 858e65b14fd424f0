// What a posted menu shows and where it goes: toggle and radio entries
// draw their state, and MLPositionMenu keeps a menu on the screen near
// every edge and corner.
#include "tests/toolkit/menus/menu_session.h"

#include <X11/Xutil.h>

#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;

using menutest::MenuSession;
using menutest::Rect;

// Entry indices in the demo's file menu. Choosing kRight turns kLeft off, and choosing kWrap flips
// kWrap.
constexpr int kWrap = 6, kLeft = 7, kRight = 8;

// The pixels of one entry row of a posted menu.
std::vector<unsigned long> row_pixels(MenuSession& s, const std::string& menu, int index) {
    // Reads one entry row of the posted menu, full width and entry_height rows tall, row by row
    // into a flat list. If XGetImage fails the list is empty, which the first ASSERT catches.
    const Window window = s.window("menu-" + menu);
    const Rect rect = s.root_rect(window);
    const int y = s.entry_y(menu, index), h = s.entry_height(menu);
    XImage* image = XGetImage(s.display(), window, 0, y, static_cast<unsigned>(rect.width), static_cast<unsigned>(h),
                              AllPlanes, ZPixmap);
    std::vector<unsigned long> pixels;
    if (!image) return pixels;
    for (int py = 0; py < h; py++)
        for (int px = 0; px < rect.width; px++) pixels.push_back(XGetPixel(image, px, py));
    XDestroyImage(image);
    return pixels;
}

// Posts the file menu with a click and waits until it is viewable. The barrier lets the demo
// finish drawing before pixels are read.
void post_file(MenuSession& s) {
    s.move_to(s.window("button-file"));
    s.input().click(Button1);
    ASSERT_TRUE(s.wait_viewable(s.window("menu-file")));
    s.barrier();
}

// Waits for the select line, the menu going down and the grabs freeing, so that the next post_file
// starts from a clean state.
void choose(MenuSession& s, int index) {
    s.move_to_entry("file", index);
    s.input().click(Button1);
    ASSERT_TRUE(s.wait_line("select file " + std::to_string(index)));
    ASSERT_TRUE(s.wait_viewable(s.window("menu-file"), false));
    ASSERT_TRUE(s.wait_grabs_free());
}

TEST(MenuLook, ToggleAndRadioEntriesDrawTheirState) {
    MenuSession s;
    post_file(s);
    const auto wrap_on = row_pixels(s, "file", kWrap);
    const auto left_on = row_pixels(s, "file", kLeft);
    const auto right_off = row_pixels(s, "file", kRight);
    ASSERT_FALSE(wrap_on.empty());
    choose(s, kWrap);

    post_file(s);
    // After kWrap was chosen, its row must look different from its first look.
    EXPECT_NE(row_pixels(s, "file", kWrap), wrap_on);
    choose(s, kRight);

    post_file(s);
    const auto left_off = row_pixels(s, "file", kLeft);
    const auto right_on = row_pixels(s, "file", kRight);
    // Choosing kRight must change how both kLeft and kRight are drawn.
    EXPECT_NE(left_off, left_on);
    EXPECT_NE(right_on, right_off);
    // Escape takes the last post down, and no grab may be left afterwards.
    s.input().tap_key(XK_Escape);
    EXPECT_TRUE(s.wait_grabs_free());
}

TEST(MenuLook, PositionKeepsTheMenuOnTheScreenAtEveryEdgeAndCorner) {
    MenuSession s;
    // w and h are the root menu's size. On the 640×480 screen, a menu posted at x = 630 is moved
    // left to 640 − w, and one posted at y = 470 is moved up to 480 − h.
    const Rect size = s.root_rect(s.window("menu-root"));
    const int w = size.width, h = size.height;
    struct Case {
        int x, y, want_x, want_y;
    };
    const Case cases[] = {
        {100, 100, 100, 100},
        {-50, -50, 0, 0},
        {-5, 200, 0, 200},
        {200, -5, 200, 0},
        {630, 200, 640 - w, 200},
        {200, 470, 200, 480 - h},
        {630, 470, 640 - w, 480 - h},
        {-9, 470, 0, 480 - h},
        {630, -9, 640 - w, 0},
    };
    for (const Case& c : cases) {
        // The search starts at the output size from before the command, so a line printed by an
        // earlier case cannot match.
        const size_t from = s.output().size();
        s.command("position root " + std::to_string(c.x) + " " + std::to_string(c.y));
        const std::string want = "position root " + std::to_string(c.want_x) + " " + std::to_string(c.want_y) + "\n";
        EXPECT_TRUE(s.demo().wait_output_contains(want, qortest::Stream::Stdout, 10s, from)) << c.x << "," << c.y;
    }
}

TEST(MenuLook, AMenuLargerThanTheScreenFollowsTheRightAndBottomRule) {
    // 200 entries on a small screen: several columns, still wider and
    // taller than the screen.
    MenuSession s(menutest::Manager::Bare, {320, 200, 24}, {"-entries", "200"});
    const Rect size = s.root_rect(s.window("menu-big"));
    ASSERT_GT(size.width, 320);
    ASSERT_GT(size.height, 200);
    // The width and height are both larger than the 320×200 screen, so both coordinates come out
    // negative.
    s.command("position big 10 10");
    EXPECT_TRUE(
        s.wait_line("position big " + std::to_string(320 - size.width) + " " + std::to_string(200 - size.height)));
}

}  // namespace

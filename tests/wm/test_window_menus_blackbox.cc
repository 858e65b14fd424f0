// The real qorwm's window menus, used through XTest: the title bar's menu
// button posts the frame's menu, its rows follow the frame's functions, and
// the entries chosen raise, lower, maximize, restore and close.
#include <gtest/gtest.h>
// After gtest: Xlib's None macro would clash with its names.
#include "tests/wm/focus_session.h"

#include <filesystem>

namespace focus_blackbox {
namespace {

constexpr int kMenuShadow = 2;  // the menus' own shadow
constexpr int kMenuMargin = 2;  // highlightWidth, pinned below
constexpr int kSeparatorHeight = 6;

class WindowMenus : public FocusSession {
protected:
    void start() { start_wm({"-xrm", "*menuFont: fixed", "-xrm", "*highlightWidth: " + std::to_string(kMenuMargin)}); }

    // Entry height from the pinned menu font.
    int entry_height() {
        XFontStruct* font = XLoadQueryFont(display.get(), "fixed");
        if (!font) return 0;
        const int height = font->ascent + font->descent + 3 * kMenuMargin;
        XFreeFont(display.get(), font);
        return height;
    }

    std::vector<Window> shown_menus() {
        std::vector<Window> menus;
        for (Window window : stacking()) {
            XWindowAttributes attributes;
            qortest::ErrorTrap trap(display.get());
            if (XGetWindowAttributes(display.get(), window, &attributes) && trap.sync() == 0 &&
                attributes.override_redirect && attributes.map_state == IsViewable)
                menus.push_back(window);
        }
        return menus;
    }

    // Clicks the frame's window-menu button (the title bar's first square)
    // and returns the inside of the menu it posted.
    std::optional<Box> post_menu(const Client& client) {
        const std::vector<Window> before = shown_menus();
        const Box& frame = client.view.frame_box;
        const int inset = client.view.client_in_frame.x;
        const int title = client.view.client_in_frame.y - inset - 2;
        input.move_pointer(frame.x + inset + title / 2, frame.y + inset + title / 2);
        input.click(Button1);
        Window menu = None;
        qortest::wait_until(
            [&] {
                for (Window window : shown_menus())
                    if (std::find(before.begin(), before.end(), window) == before.end()) menu = window;
                return menu != None;
            },
            10s);
        if (menu == None) return std::nullopt;
        shown = menu;
        return inside_in(display.get(), menu, DefaultRootWindow(display.get()));
    }

    // Clicks the entry with `rows` full-height entries and `separators`
    // separators above it.
    void choose(const Box& menu, int rows, int separators = 0) {
        const int h = entry_height();
        input.move_pointer(menu.x + menu.width / 2,
                           menu.y + kMenuShadow + rows * h + separators * kSeparatorHeight + h / 2);
        input.click(Button1);
        EXPECT_TRUE(qortest::wait_until([&] { return !viewable(display.get(), shown); }, 10s)) << "the menu goes";
    }

    bool frame_becomes(Client& client, const Box& box) {
        return qortest::wait_until([&] { return refresh(client) && client.view.frame_box == box; }, 10s);
    }

    Window shown = None;
};

// Motif hints with the functions field only.
std::vector<std::string> functions(unsigned functions, std::vector<std::string> args) {
    args.insert(args.end(), {"--prop", "_MOTIF_WM_HINTS:_MOTIF_WM_HINTS:32:1," + std::to_string(functions) + ",0,0,0"});
    return args;
}

// Rows of a frame with every function: Restore, Move, Size, Minimize,
// Maximize, Lower, a separator, Close.
enum FullRow { kRestore = 0, kMove, kSize, kMinimize, kMaximize, kLower };

TEST_F(WindowMenus, TheMenuButtonPostsTheMenuAndItsEntriesAct) {
    start();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+300+70", "--exit-on-delete"});
    click_client(b);
    ASSERT_TRUE(focus_becomes(b.window));
    ASSERT_TRUE(qortest::wait_until([&] { return on_top(b.view.frame); }, 10s));
    const Box before = b.view.frame_box;

    auto menu = post_menu(b);
    ASSERT_TRUE(menu) << wm->stderr_text();
    choose(*menu, kLower);
    EXPECT_TRUE(qortest::wait_until([&] { return on_top(a.view.frame); }, 10s)) << "Lower";

    menu = post_menu(b);
    ASSERT_TRUE(menu);
    EXPECT_TRUE(focus_becomes(b.window)) << "posting focuses the frame";
    choose(*menu, kMaximize);
    EXPECT_TRUE(frame_becomes(b, Box{0, 0, 1280, 1024})) << "Maximize: " << b.view.frame_box;

    menu = post_menu(b);
    ASSERT_TRUE(menu);
    choose(*menu, kRestore);
    EXPECT_TRUE(frame_becomes(b, before)) << "Restore: " << b.view.frame_box;

    menu = post_menu(b);
    ASSERT_TRUE(menu);
    choose(*menu, 6, 1);  // six rows and the separator above Close
    EXPECT_TRUE(b.process->wait_output_contains("Exiting reason=WM_DELETE_WINDOW", qortest::Stream::Stdout, 10s))
        << "Close";
    EXPECT_TRUE(wm->running());
}

TEST_F(WindowMenus, AClientWithoutResizeHasNoSizeRow) {
    start();
    // Move, minimize, maximize and close: Restore, Move, Minimize, Maximize, ...
    Client a = framed_client(functions(0x3c, {"--name", "a", "--geometry", "200x100+100+100"}));
    auto menu = post_menu(a);
    ASSERT_TRUE(menu) << wm->stderr_text();
    choose(*menu, 3);
    EXPECT_TRUE(frame_becomes(a, Box{0, 0, 1280, 1024})) << "the fourth row is Maximize: " << a.view.frame_box;
}

TEST_F(WindowMenus, RowsFollowTheFunctions) {
    start();
    Client full = framed_client({"--name", "full", "--geometry", "200x100+10+10"});
    // Resize, move, minimize and maximize: no separator and no Close.
    Client no_close = framed_client(functions(0x1e, {"--name", "no_close", "--geometry", "200x100+400+10"}));
    auto full_menu = post_menu(full);
    ASSERT_TRUE(full_menu) << wm->stderr_text();
    input.tap_key(XK_Escape);
    ASSERT_TRUE(qortest::wait_until([&] { return !viewable(display.get(), shown); }, 10s));
    auto short_menu = post_menu(no_close);
    ASSERT_TRUE(short_menu);
    EXPECT_EQ(full_menu->height - short_menu->height, entry_height() + kSeparatorHeight);
    EXPECT_EQ(short_menu->height, 2 * kMenuShadow + 6 * entry_height());
    input.tap_key(XK_Escape);
    EXPECT_TRUE(qortest::wait_until([&] { return !viewable(display.get(), shown); }, 10s));
    EXPECT_TRUE(wm->running());
}

TEST_F(WindowMenus, FramesWithTheSameFunctionsShareOneMenu) {
    start();
    Client a = framed_client({"--name", "a", "--geometry", "200x100+10+10"});
    Client b = framed_client({"--name", "b", "--geometry", "200x100+400+10"});
    ASSERT_TRUE(post_menu(a)) << wm->stderr_text();
    const Window first = shown;
    input.tap_key(XK_Escape);
    ASSERT_TRUE(qortest::wait_until([&] { return !viewable(display.get(), first); }, 10s));
    ASSERT_TRUE(post_menu(b));
    EXPECT_EQ(shown, first);
    input.tap_key(XK_Escape);
}

TEST_F(WindowMenus, AWindowMenuNamedFromTheRcFileRunsItsCommands) {
    qortest::TempDir dir;
    const std::string made = (dir.path() / "made").string();
    const auto rc = dir.write_file(
        "rc", "Menu ClientMenu\n{\n    \"Make\"  f.exec \"touch " + made + "\"\n    \"Other\" f.exec \"true\"\n}\n");
    start_wm({"-f", rc.string(), "-xrm", "*menuFont: fixed", "-xrm", "*highlightWidth: " + std::to_string(kMenuMargin),
              "-xrm", "*windowMenu: ClientMenu"});
    Client a = framed_client({"--name", "a", "--geometry", "200x100+100+100"});
    auto menu = post_menu(a);
    ASSERT_TRUE(menu) << wm->stderr_text();
    EXPECT_EQ(menu->height, 2 * kMenuShadow + 2 * entry_height());
    choose(*menu, 0);
    EXPECT_TRUE(qortest::wait_until([&] { return std::filesystem::exists(made); }, 10s)) << wm->stderr_text();
    EXPECT_TRUE(wm->running());
}

}  // namespace
}  // namespace focus_blackbox

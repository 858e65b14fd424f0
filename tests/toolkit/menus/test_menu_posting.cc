// Menus posted by real input: press-drag-release, click-to-post, the
// double click, cascades, Escape, insensitive entries, menu-bar switching,
// and no grab left behind however a menu ends.
#include "tests/toolkit/menus/menu_session.h"

#include <X11/keysym.h>

namespace {

using menutest::MenuSession;
using menutest::Rect;

// File menu entries of the program.
constexpr int kOpen = 2, kSave = 3, kMore = 4, kQuit = 9;

// Each test starts its own demo session, and the helpers find the demo's windows by their names.
class MenuPosting : public ::testing::Test {
protected:
    MenuSession s;

    void press_on(const std::string& button) {
        s.move_to(s.window("button-" + button));
        s.input().press_button(Button1);
    }
    void click_on(const std::string& button) {
        s.move_to(s.window("button-" + button));
        s.input().click(Button1);
    }
    Window menu(const std::string& name) { return s.window("menu-" + name); }
    // The menu's callback got `index`, the menu is down and no grab is left.
    void expect_ended(const std::string& name, int index) {
        SCOPED_TRACE("menu " + name);
        EXPECT_TRUE(s.wait_line("select " + name + " " + std::to_string(index)));
        EXPECT_TRUE(s.wait_viewable(menu(name), false));
        EXPECT_TRUE(s.wait_grabs_free());
    }
};

// The menu is posted right below its button, is override-redirect and holds the grabs while the
// button stays down.
TEST_F(MenuPosting, PressPostsBelowTheButtonWithGrabsAndDragReleaseChooses) {
    press_on("file");
    ASSERT_TRUE(s.wait_viewable(menu("file")));
    const Rect button = s.root_rect(s.window("button-file"));
    const Rect posted = s.root_rect(menu("file"));
    EXPECT_EQ(posted.x, button.x);
    EXPECT_EQ(posted.y, button.y + button.height);
    EXPECT_TRUE(s.override_redirect(menu("file")));
    EXPECT_FALSE(s.grabs_free());
    EXPECT_TRUE(s.wait_line("activate file"));

    s.move_to_entry("file", kOpen);
    s.input().release_button(Button1);
    expect_ended("file", 2);
}

// Index 255 means no entry was chosen, and no real index from 0 to 9 may be reported.
TEST_F(MenuPosting, ReleaseOutsideChoosesNothing) {
    press_on("file");
    ASSERT_TRUE(s.wait_viewable(menu("file")));
    s.input().move_pointer(600, 20);
    s.input().release_button(Button1);
    expect_ended("file", 255);
    for (int index = 0; index < 10; index++) EXPECT_FALSE(s.printed("select file " + std::to_string(index)));
}

TEST_F(MenuPosting, ClickLeavesTheMenuPostedUntilTheNextClick) {
    click_on("file");
    ASSERT_TRUE(s.wait_viewable(menu("file")));
    // The barrier makes sure the click's release has been handled before checking that the menu is
    // still up.
    s.barrier();
    EXPECT_TRUE(s.viewable(menu("file")));
    EXPECT_FALSE(s.grabs_free());
    s.move_to_entry("file", kQuit);
    s.input().click(Button1);
    expect_ended("file", 9);
}

TEST_F(MenuPosting, ClickOutsideAClickPostedMenuCancelsIt) {
    click_on("file");
    ASSERT_TRUE(s.wait_viewable(menu("file")));
    s.input().move_pointer(600, 20);
    s.input().click(Button1);
    expect_ended("file", 255);
}

// A second click on the button itself chooses the default entry, which is kOpen, index 2.
TEST_F(MenuPosting, SecondPressOnTheButtonChoosesTheDefaultEntry) {
    click_on("file");
    ASSERT_TRUE(s.wait_viewable(menu("file")));
    s.input().click(Button1);
    expect_ended("file", 2);
}

// kSave is insensitive: the menu goes down, but no select line is printed at all.
TEST_F(MenuPosting, ReleaseOnAnInsensitiveEntryTakesTheMenuDownWithoutCallback) {
    press_on("file");
    ASSERT_TRUE(s.wait_viewable(menu("file")));
    s.move_to_entry("file", kSave);
    s.input().release_button(Button1);
    EXPECT_TRUE(s.wait_viewable(menu("file"), false));
    s.barrier();
    EXPECT_EQ(s.output().find("select file"), std::string::npos);
    EXPECT_TRUE(s.wait_grabs_free());
}

// The cascade opens at the file menu's right edge, level with the top of the kMore row.
TEST_F(MenuPosting, CascadeOpensBesideItsEntryClosesWhenLeftAndReportsItsChoice) {
    press_on("file");
    ASSERT_TRUE(s.wait_viewable(menu("file")));
    s.move_to_entry("file", kMore);
    ASSERT_TRUE(s.wait_viewable(menu("more")));
    const Rect file = s.root_rect(menu("file"));
    const Rect more = s.root_rect(menu("more"));
    EXPECT_EQ(more.x, file.x + file.width);
    EXPECT_EQ(more.y, file.y + s.entry_y("file", kMore));

    // Back to another entry of the same menu: the cascade goes.
    s.move_to_entry("file", kOpen);
    EXPECT_TRUE(s.wait_viewable(menu("more"), false));
    // While the cascade closes, the file menu stays up and the demo prints "select file 255".
    EXPECT_TRUE(s.wait_line("select file 255"));
    EXPECT_TRUE(s.viewable(menu("file")));

    s.move_to_entry("file", kMore);
    ASSERT_TRUE(s.wait_viewable(menu("more")));
    s.move_to_entry("more", 1);
    s.input().release_button(Button1);
    EXPECT_TRUE(s.wait_line("select more 1"));
    EXPECT_TRUE(s.wait_viewable(menu("more"), false));
    EXPECT_TRUE(s.wait_viewable(menu("file"), false));
    EXPECT_TRUE(s.wait_grabs_free());
}

// Each Escape closes only the innermost posted menu, and the grab stays until the outer menu is
// also gone.
TEST_F(MenuPosting, EscapeCancelsTheCascadeFirstThenTheMenu) {
    click_on("file");
    ASSERT_TRUE(s.wait_viewable(menu("file")));
    // A click-posted menu opens a cascade at once on a release.
    s.move_to_entry("file", kMore);
    s.input().click(Button1);
    ASSERT_TRUE(s.wait_viewable(menu("more")));

    s.input().tap_key(XK_Escape);
    EXPECT_TRUE(s.wait_line("select more 255"));
    EXPECT_TRUE(s.wait_viewable(menu("more"), false));
    s.barrier();
    EXPECT_TRUE(s.viewable(menu("file")));
    EXPECT_FALSE(s.grabs_free());

    s.input().tap_key(XK_Escape);
    expect_ended("file", 255);
}

// Dragging onto another bar button posts that button's menu and takes the first one down.
TEST_F(MenuPosting, MenuBarButtonsHandTheMenuOverWhileDragging) {
    s.move_to(s.window("button-edit"));
    s.input().press_button(Button1);
    ASSERT_TRUE(s.wait_viewable(menu("edit")));
    const Rect edit_button = s.root_rect(s.window("button-edit"));
    EXPECT_EQ(s.root_rect(menu("edit")).y, edit_button.y + edit_button.height);

    s.move_to(s.window("button-view"));
    ASSERT_TRUE(s.wait_viewable(menu("view")));
    EXPECT_TRUE(s.wait_viewable(menu("edit"), false));
    s.move_to_entry("view", 1);
    s.input().release_button(Button1);
    EXPECT_TRUE(s.wait_line("select view 1"));
    EXPECT_TRUE(s.wait_grabs_free());
}

// A press on another bar button while a click-posted menu is up first cancels that menu with 255,
// then posts the new one.
TEST_F(MenuPosting, PressOnAnotherBarButtonWhileAMenuIsUpPostsThatOne) {
    s.move_to(s.window("button-edit"));
    s.input().click(Button1);
    ASSERT_TRUE(s.wait_viewable(menu("edit")));
    s.move_to(s.window("button-view"));
    s.input().press_button(Button1);
    EXPECT_TRUE(s.wait_line("select edit 255"));
    EXPECT_TRUE(s.wait_viewable(menu("view")));
    s.move_to_entry("view", 0);
    s.input().release_button(Button1);
    EXPECT_TRUE(s.wait_line("select view 0"));
    EXPECT_TRUE(s.wait_grabs_free());
}

TEST_F(MenuPosting, MenuBarCancelTakesThePostedMenuDown) {
    s.move_to(s.window("button-edit"));
    s.input().click(Button1);
    ASSERT_TRUE(s.wait_viewable(menu("edit")));
    s.command("cancel-bar");
    expect_ended("edit", 255);
}

// Destroying the owner or the menu while it is posted must release every grab and leave the demo
// running.
TEST_F(MenuPosting, NoGrabOutlivesAnOwnerDestroyedWhilePosted) {
    click_on("file");
    ASSERT_TRUE(s.wait_viewable(menu("file")));
    s.command("destroy-button file");
    EXPECT_TRUE(s.wait_line("destroyed file"));
    EXPECT_TRUE(s.wait_grabs_free());
    s.barrier();
    EXPECT_TRUE(s.demo().running());
}

TEST_F(MenuPosting, NoGrabOutlivesAMenuDestroyedWhilePosted) {
    s.command("post-root 100 100");
    ASSERT_TRUE(s.wait_line("posted root 1"));
    EXPECT_TRUE(s.viewable(menu("root")));
    EXPECT_FALSE(s.grabs_free());
    s.command("destroy-root");
    EXPECT_TRUE(s.wait_line("destroyed root"));
    EXPECT_TRUE(s.wait_grabs_free());
    s.barrier();
    EXPECT_TRUE(s.demo().running());
}

// The pointer is pressed before the demo posts the root menu. A release at the press point keeps
// the menu up, while a release 6 pixels off on each axis, at 94,94, cancels it.
TEST_F(MenuPosting, RootMenuReleaseNearThePressStaysUpAndSixPixelsOffCancels) {
    // The posting press comes first, as when a root binding posts the menu.
    s.input().move_pointer(100, 100);
    s.input().press_button(Button1);
    s.command("post-root 100 100");
    ASSERT_TRUE(s.wait_line("posted root 1"));
    s.input().release_button(Button1);
    s.barrier();
    EXPECT_TRUE(s.viewable(menu("root")));
    EXPECT_FALSE(s.printed("select root 255"));
    s.input().tap_key(XK_Escape);
    ASSERT_TRUE(s.wait_line("select root 255"));
    ASSERT_TRUE(s.wait_grabs_free());

    // Marks the output so that the second round's lines are read on their own.
    s.mark();
    s.input().press_button(Button1);
    s.command("post-root 100 100");
    ASSERT_TRUE(s.wait_line("posted root 1"));
    s.input().move_pointer(94, 94);
    s.input().release_button(Button1);
    expect_ended("root", 255);
}

// The session's own connection holds the pointer grab, so the demo's post fails, reports "posted
// 0" and calls back with 255 without showing the menu.
TEST_F(MenuPosting, AGrabThatCannotBeTakenLeavesNothingPosted) {
    Display* other = s.display();
    ASSERT_EQ(XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                           None, CurrentTime),
              GrabSuccess);
    XSync(other, False);
    s.command("post-root 100 100");
    EXPECT_TRUE(s.wait_line("posted root 0"));
    EXPECT_TRUE(s.wait_line("select root 255"));
    EXPECT_FALSE(s.viewable(menu("root")));
    // Once the outside grab is released, no grab may be left over from the failed post.
    XUngrabPointer(other, CurrentTime);
    XSync(other, False);
    EXPECT_TRUE(s.wait_grabs_free());
}

}  // namespace

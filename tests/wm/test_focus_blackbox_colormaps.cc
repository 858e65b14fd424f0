// The real qorwm installing colormaps on a depth-8 server as the focus
// moves, following a client that changes its window's colormap, and
// surviving hostile clients around focus, transients and colormap lists.
#include <gtest/gtest.h>
// After gtest: Xlib's None macro would clash with its names.
#include "tests/wm/focus_session.h"

#include <X11/Xatom.h>

namespace focus_blackbox {
namespace {

// A top-level window of the test's own connection, asking for its place.
Window make_top_level(Display* display, int x, int y, Colormap colormap = None) {
    // attributes starts zeroed. The colormap is set only when one is passed; otherwise the window
    // keeps the CopyFromParent default.
    XSetWindowAttributes attributes{};
    unsigned long mask = CWBackPixel | CWEventMask;
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    attributes.event_mask = ButtonPressMask;
    if (colormap) {
        attributes.colormap = colormap;
        mask |= CWColormap;
    }
    Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, 200, 100, 0, CopyFromParent, InputOutput,
                                  CopyFromParent, mask, &attributes);
    XSizeHints hints{};
    // User-specified position and size, so the window manager keeps x, y and 200 x 100 rather than
    // placing the window itself.
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = 200;
    hints.height = 100;
    XSetWMNormalHints(display, window, &hints);
    XStoreName(display, window, "own");
    return window;
}

class Colormaps : public FocusSession {
protected:
    // Depth 8 makes installed colormaps a limited resource; the test at 364 relies on this screen
    // holding one at a time.
    Colormaps() : FocusSession(qortest::ScreenSpec{1280, 1024, 8}) {}

    Colormap new_colormap() {
        // AllocNone gives a new, empty colormap with a fresh id on each call, so each call yields
        // a value distinct from every earlier one.
        return XCreateColormap(display.get(), DefaultRootWindow(display.get()),
                               DefaultVisual(display.get(), DefaultScreen(display.get())), AllocNone);
    }

    bool installed(Colormap colormap) {
        int count = 0;
        // If nothing is returned, count stays 0 and the result is false; the list is freed only
        // when it is non-null.
        Colormap* list = XListInstalledColormaps(display.get(), DefaultRootWindow(display.get()), &count);
        bool found = false;
        for (int i = 0; i < count; ++i) found = found || list[i] == colormap;
        if (list) XFree(list);
        return found;
    }

    bool becomes_installed(Colormap colormap) {
        // Installation is done by the window manager's process, so the check is polled for up to
        // 10 seconds instead of read once.
        return qortest::wait_until([&] { return installed(colormap); }, 10s);
    }

    // The colormap of the window manager's own windows, as the toolkit
    // publishes it on the root.
    Colormap toolkit_colormap() {
        auto value = probe.property(probe.root(), "_QOR_TOOLKIT_COLORMAP");
        // If the property is missing, is not 32-bit, or does not hold exactly one item, the
        // screen's default colormap is used.
        if (value && value->format == 32 && value->items.size() == 1) return static_cast<Colormap>(value->items[0]);
        return DefaultColormap(display.get(), DefaultScreen(display.get()));
    }

    void enter(Window window) {
        auto view = framed_view(display.get(), window);
        // A failed ASSERT inside this void helper returns only from enter, not from the calling
        // test.
        ASSERT_TRUE(view);
        input.move_pointer(view->client_box.x + 20, view->client_box.y + 20);
    }
};

TEST_F(Colormaps, FocusInstallsTheClientsColormapAndTheRootGetsTheToolkitOne) {
    start_wm({"-kf", "pointer"});
    const Colormap own = new_colormap();
    Window window = make_top_level(display.get(), 100, 100, own);
    XMapWindow(display.get(), window);
    ASSERT_TRUE(wait_framed(window)) << wm->stderr_text();
    Client other = framed_client({"--name", "other", "--geometry", "200x100+600+500"});
    // own is not installed before the pointer enters, so its installation at 332 can be credited
    // to the focus.
    ASSERT_FALSE(installed(own));

    enter(window);
    EXPECT_TRUE(becomes_installed(own)) << wm->stderr_text();

    // The client changes its colormap while it is installed: the new one goes in.
    const Colormap second = new_colormap();
    // No focus change happens here, so installing second shows that the window manager follows the
    // client's attribute change itself.
    XSetWindowColormap(display.get(), window, second);
    EXPECT_TRUE(becomes_installed(second));

    // The focus on the root: the toolkit colormap.
    input.move_pointer(1000, 20);
    EXPECT_TRUE(becomes_installed(toolkit_colormap()));
    EXPECT_TRUE(wm->running());
}

TEST_F(Colormaps, ClickFocusInstallsAndMovesOnWithTheFocus) {
    start_wm();
    const Colormap own = new_colormap();
    Window window = make_top_level(display.get(), 100, 100, own);
    XMapWindow(display.get(), window);
    ASSERT_TRUE(wait_framed(window));
    const Colormap second = new_colormap();
    Window other = make_top_level(display.get(), 600, 500, second);
    XMapWindow(display.get(), other);
    ASSERT_TRUE(wait_framed(other));

    enter(window);
    // Under click focus, entering alone does not focus; the click is what moves the focus and with
    // it the colormap.
    input.click(Button1);
    EXPECT_TRUE(becomes_installed(own));
    enter(other);
    input.click(Button1);
    EXPECT_TRUE(becomes_installed(second));
}

TEST_F(Colormaps, AClientWithColormapWindowsGetsItsOwnWindowsColormapFirst) {
    start_wm({"-kf", "pointer"});
    const Colormap own = new_colormap(), inner = new_colormap();
    Window window = make_top_level(display.get(), 100, 100, own);
    XSetWindowAttributes attributes{};
    attributes.colormap = inner;
    Window child = XCreateWindow(display.get(), window, 10, 10, 50, 50, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWColormap, &attributes);
    // The listed child has its own colormap, inner; the top-level window is not in the list passed
    // at 374.
    XMapWindow(display.get(), child);
    Window list[] = {child};
    XSetWMColormapWindows(display.get(), window, list, 1);
    XMapWindow(display.get(), window);
    ASSERT_TRUE(wait_framed(window));
    enter(window);
    // One colormap fits this screen: the current entry, which starts at the
    // client window itself.
    EXPECT_TRUE(becomes_installed(own));
    // A listed window's new colormap is followed, and is not installed while
    // it is not the current one.
    const Colormap changed = new_colormap();
    XSetWindowColormap(display.get(), child, changed);
    // After the barrier the change to child's colormap has been handled, and own must still be the
    // installed colormap.
    barrier();
    EXPECT_TRUE(installed(own));
    EXPECT_TRUE(wm->running());
}

class HostileFocus : public FocusSession {};

TEST_F(HostileFocus, AClientDestroyingItsWindowWhileBeingFocused) {
    start_wm();
    Window window = make_top_level(display.get(), 100, 100);
    XMapWindow(display.get(), window);
    auto view = wait_framed(window);
    ASSERT_TRUE(view);
    input.move_pointer(view->client_box.x + 20, view->client_box.y + 20);
    // The client window is destroyed between press and release, so the focus handling for the
    // click meets a window that is already gone.
    input.press_button(Button1);
    XDestroyWindow(display.get(), window);
    XFlush(display.get());
    input.release_button(Button1);
    EXPECT_TRUE(qortest::wait_until([&] { return !viewable(display.get(), view->frame); }, 10s));
    expect_frames_a_new_client();
}

TEST_F(HostileFocus, TransientsThatNameEachOther) {
    start_wm();
    Window first = make_top_level(display.get(), 100, 100), second = make_top_level(display.get(), 500, 100);
    // The two transient hints name each other and form a cycle.
    XSetTransientForHint(display.get(), first, second);
    XSetTransientForHint(display.get(), second, first);
    XMapWindow(display.get(), first);
    XMapWindow(display.get(), second);
    auto one = wait_framed(first), two = wait_framed(second);
    ASSERT_TRUE(one && two) << wm->stderr_text();
    for (int round = 0; round < 2; ++round) {
        for (const auto& view : {*one, *two}) {
            input.move_pointer(view.client_box.x + 20, view.client_box.y + 20);
            input.click(Button1);
            // Midway across the frame and 10 pixels below its top, a Button3 press is made there
            // after each Button1 click inside the client.
            input.move_pointer(view.frame_box.x + view.frame_box.width / 2, view.frame_box.y + 10);
            input.click(Button3);
        }
    }
    XDestroyWindow(display.get(), first);
    // XSync makes sure the destroy has reached the server before the window manager is checked for
    // framing a new client.
    XSync(display.get(), False);
    expect_frames_a_new_client();
}

TEST_F(HostileFocus, AColormapListNamingTheRootAndAnotherClientsWindow) {
    start_wm();
    Client other = framed_client({"--name", "other", "--geometry", "200x100+600+500"});
    Window window = make_top_level(display.get(), 100, 100);
    // The list names the root, another client's window and the window itself.
    Window list[] = {DefaultRootWindow(display.get()), other.window, window};
    XSetWMColormapWindows(display.get(), window, list, 3);
    XMapWindow(display.get(), window);
    auto view = wait_framed(window);
    ASSERT_TRUE(view);
    for (int round = 0; round < 2; ++round) {
        input.move_pointer(view->client_box.x + 20, view->client_box.y + 20);
        input.click(Button1);
        click_client(other);
        if (round == 0) {
            // Destroyed after the first round, so the second round focuses a window whose colormap
            // list names a window that is gone.
            other.process.reset();  // the listed window goes away
            ASSERT_TRUE(qortest::wait_until([&] { return !viewable(display.get(), other.view.frame); }, 10s));
        }
    }
    XDestroyWindow(display.get(), window);
    XSync(display.get(), False);
    expect_frames_a_new_client();
}

}  // namespace
}  // namespace focus_blackbox

// Installing a frame's colormaps, seen from another client through the
// ColormapNotify events of the windows: with room for several colormaps the
// whole WM_COLORMAP_WINDOWS list goes in from its last entry to its first
// and the root colormap last; with room for one only the current window's.
#include "tests/wm/wm_in_process.h"

#include <cstdlib>
#include <vector>

namespace {

using namespace wm_in_process;

class ColormapInstall : public WmInProcess {
protected:
    void SetUp() override {
        WmInProcess::SetUp();
        if (HasFatalFailure()) return;
        watcher = XOpenDisplay(server.display_name().c_str());
        ASSERT_NE(watcher, nullptr);
        min_maps = screen->screen->min_maps;
        ASSERT_EQ(wm_colormap_register_root(wm_conn->private_window), 1);
        frame = static_cast<WmFrame*>(std::calloc(1, sizeof(WmFrame)));
        frame->connection = wm_conn;
        frame->class_rec = wmFrameClassPtr;
        for (int i = 0; i < 3; ++i) {
            colormaps[i] =
                XCreateColormap(display, screen->root, DefaultVisual(display, DefaultScreen(display)), AllocNone);
            XSetWindowAttributes attributes{};
            attributes.colormap = colormaps[i];
            windows[i] = XCreateWindow(display, screen->root, 0, 0, 10, 10, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWColormap, &attributes);
            XSync(display, False);  // the watcher selects on it next
            XSelectInput(watcher, windows[i], ColormapChangeMask);
            ASSERT_NE(wm_colormap_register_window(windows[i], colormaps[i], 0), nullptr);
        }
        // The root record's colormap shows on a window of its own.
        XSetWindowAttributes attributes{};
        attributes.colormap = wm_conn->colormap;
        toolkit_window = XCreateWindow(display, screen->root, 0, 0, 10, 10, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWColormap, &attributes);
        XSync(display, False);
        XSelectInput(watcher, toolkit_window, ColormapChangeMask);
        frame->client = windows[0];
        XSync(watcher, False);
    }

    void TearDown() override {
        screen->screen->min_maps = min_maps;
        for (Window window : windows) wm_colormap_unregister_window(window, 0, 1);
        wm_colormap_unregister_window(wm_conn->private_window, 0, 1);
        std::free(frame->colormap_windows);
        std::free(frame);
        if (watcher) XCloseDisplay(watcher);
        WmInProcess::TearDown();
    }

    // The client window is list entry `client_at`; the others follow in order.
    void list(std::vector<Window> entries) {
        frame->colormap_windows = static_cast<Window*>(std::malloc(entries.size() * sizeof(Window)));
        for (size_t i = 0; i < entries.size(); ++i) frame->colormap_windows[i] = entries[i];
        frame->colormap_window_count = static_cast<int16_t>(entries.size());
    }

    // The windows whose colormaps were installed, in order.
    std::vector<Window> installs() {
        XSync(display, False);
        XSync(watcher, False);
        std::vector<Window> order;
        XEvent event;
        while (XPending(watcher)) {
            XNextEvent(watcher, &event);
            if (event.type == ColormapNotify && !event.xcolormap.c_new && event.xcolormap.state == ColormapInstalled)
                order.push_back(event.xcolormap.window);
        }
        return order;
    }

    Display* watcher = nullptr;
    int min_maps = 1;
    WmFrame* frame = nullptr;
    Colormap colormaps[3] = {};
    Window windows[3] = {};  // 0 is the client window
    Window toolkit_window = None;
};

TEST_F(ColormapInstall, WithRoomForSeveralTheListGoesInLastEntryFirstAndTheRootLast) {
    screen->screen->min_maps = 3;
    list({windows[1], windows[2], windows[0]});
    wm_colormap_install(frame);
    EXPECT_EQ(installs(), (std::vector<Window>{windows[0], windows[2], windows[1], toolkit_window}));
    EXPECT_EQ(frame->colormap_index, 4);
}

TEST_F(ColormapInstall, WithRoomForOneOnlyTheCurrentWindow) {
    screen->screen->min_maps = 1;
    list({windows[1], windows[2], windows[0]});
    wm_colormap_install(frame);
    EXPECT_EQ(installs(), (std::vector<Window>{windows[0]}));
    frame->colormap_index = 2;  // Recolor stepped to the second entry
    wm_recolor_colormap(frame);
    EXPECT_EQ(installs(), (std::vector<Window>{windows[2]}));
    wm_colormap_install(nullptr);  // nobody focused: the root colormap
    EXPECT_EQ(installs(), (std::vector<Window>{toolkit_window}));
}

TEST_F(ColormapInstall, ANewColormapOfTheInstalledWindowGoesInAtOnce) {
    screen->screen->min_maps = 1;
    wm_colormap_install(frame);
    ASSERT_EQ(installs(), (std::vector<Window>{windows[0]}));
    const Colormap changed =
        XCreateColormap(display, screen->root, DefaultVisual(display, DefaultScreen(display)), AllocNone);
    XEvent event{};
    event.xcolormap.type = ColormapNotify;
    event.xcolormap.window = windows[0];
    event.xcolormap.colormap = changed;
    event.xcolormap.c_new = True;
    XSetWindowColormap(display, windows[0], changed);
    wm_colormap_handle_event(&event);
    EXPECT_EQ(installs(), (std::vector<Window>{windows[0]}));
    EXPECT_EQ(wm_cmap_lookup(windows[0])->colormap, changed);
    XFreeColormap(display, changed);
}

TEST_F(ColormapInstall, RegistrationsAreCountedUnlessTheWindowIsGone) {
    ASSERT_NE(wm_colormap_register_window(windows[1], 0, 0), nullptr);  // a second registration
    EXPECT_EQ(wm_colormap_unregister_window(windows[1], 0, 0), 1);
    EXPECT_NE(wm_cmap_lookup(windows[1]), nullptr);
    EXPECT_EQ(wm_colormap_unregister_window(windows[1], 0, 0), 1);
    EXPECT_EQ(wm_cmap_lookup(windows[1]), nullptr);
    EXPECT_EQ(wm_colormap_unregister_window(windows[1], 0, 0), 0);

    ASSERT_NE(wm_colormap_register_window(windows[2], 0, 0), nullptr);
    EXPECT_EQ(wm_colormap_unregister_window(windows[2], 0, 1), 1);  // destroyed: every registration goes
    EXPECT_EQ(wm_cmap_lookup(windows[2]), nullptr);

    // One of the window manager's own windows is never tracked.
    enter(screen->icon_popup, MLHashTypeObject);
    EXPECT_EQ(wm_colormap_register_window(screen->icon_popup, 0, 1), nullptr);
}

TEST_F(ColormapInstall, NothingOnAMonochromeScreen) {
    screen->monochrome = 1;
    wm_colormap_install(frame);
    wm_colormap_install(nullptr);
    EXPECT_TRUE(installs().empty());
    screen->monochrome = 0;
}

}  // namespace

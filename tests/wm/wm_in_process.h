// The window manager's own code run inside the test against a private X
// server: a real toolkit connection in wm_conn, a screen record with the
// window manager's windows, and a recording class for table entries; frame
// creation's test seam is cleared around each test.
#pragma once

#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <deque>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/xvfb.h"
#include "toolkit/display/connection.h"
#include "toolkit/display/keyboard.h"
#include "toolkit/events/events.h"
#include "toolkit/object/object.h"
#include "toolkit/runtime/runtime.h"
#include "wm/colormap/colormap.h"
#include "wm/frame/frame.h"
#include "wm/frame/frame_create_test_seam.h"
#include "wm/dispatch/dispatch.h"
#include "wm/lifecycle/server_time.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace wm_in_process {

// What reached the event handlers of recording objects.
struct Seen {
    void* record;
    int type;
    std::string route;
    bool operator==(const Seen&) const = default;
};

inline std::vector<Seen> seen;
inline int consume_result = 0;

inline int record_event(MLObject* object, XEvent* event) {
    seen.push_back({object, event->type, "class"});
    return consume_result;
}

inline MLClassRec recording_class{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, record_event};

class WmInProcess : public testing::Test {
protected:
    void SetUp() override {
        display = XOpenDisplay(server.display_name().c_str());
        ASSERT_NE(display, nullptr);
        wm_conn = MLCreateConnection(server.display_name().c_str(), display, wm_program_name, wm_class_name, nullptr);
        ASSERT_NE(wm_conn, nullptr);
        MLRefreshKeyboardMapping(wm_conn, nullptr);
        XSetErrorHandler(wm_catch_xerrors);
        screen = static_cast<WmScreen*>(std::calloc(1, sizeof(WmScreen)));
        screen->screen = DefaultScreenOfDisplay(display);
        screen->root = DefaultRootWindow(display);
        screen->wm_window = make_window(-1, -1);
        XSelectInput(display, screen->wm_window, StructureNotifyMask | PropertyChangeMask);
        screen->blocker = make_window(0, 0);
        screen->icon_popup = make_window(0, 0);
        wm_sinfo = screen;
        wm_cmw_table = MLCreateHashTable(0);
        wm_resources = {};
        wm_resources.keyboardFocusPolicy = WM_FOCUS_POINTER;
        wm_resources.hotKeys = 1;
        wm_resources.modifier = Mod1Mask;
        wm_frame_create_test_seam(nullptr);
        wm_verbose = 0;
        wm_last_time = 0;
        wm_server_grab_count = 0;
        seen.clear();
        consume_result = 0;
    }

    void TearDown() override {
        for (Window window : entered) MLRemoveHashTable(wm_conn ? wm_conn->window_table : nullptr, window);
        for (Window window : listed) wm_colormap_unregister_window(window, 0, 1);
        wm_frame_create_test_seam(nullptr);
        wm_sinfo = nullptr;
        std::free(screen);
        MLFreeHashTable(wm_cmw_table);
        wm_cmw_table = nullptr;
        if (wm_conn) MLDestroyConnection(wm_conn);
        wm_conn = nullptr;
        if (display) XCloseDisplay(display);  // ours: the connection was handed it open
        XSetErrorHandler(nullptr);
    }

    Window make_window(int x, int y, Window parent = None) {
        return XCreateSimpleWindow(display, parent ? parent : DefaultRootWindow(display), x, y, 60, 40, 0, 0, 0);
    }

    // A record of the recording class entered for `window` under `tag`.
    MLObject* enter(Window window, int tag, MLClassRec* class_rec = &recording_class) {
        auto* object = &objects.emplace_back();
        object->class_rec = class_rec;
        object->window = window;
        MLAddHashTable(&wm_conn->window_table, window, object, tag);
        entered.push_back(window);
        return object;
    }

    // A colormap record of the window, as the colormap module keeps them.
    CmapWin* list_colormap_window(Window window, Colormap colormap = 0) {
        auto* record = static_cast<CmapWin*>(MemCalloc(sizeof(CmapWin)));
        *record = CmapWin{window, colormap, 1};
        MLAddHashTable(&wm_cmw_table, window, record, WmHashTypeCmapWin);
        listed.push_back(window);
        return record;
    }

    XEvent event_on(int type, Window window) {
        XEvent event{};
        event.type = type;
        event.xany.display = display;
        event.xany.window = window;
        switch (type) {  // structure events name their window in a second field
        case DestroyNotify: event.xdestroywindow.window = window; break;
        case MapRequest: event.xmaprequest.window = window; break;
        case ConfigureRequest: event.xconfigurerequest.window = window; break;
        default: break;
        }
        return event;
    }

    qortest::Xvfb server;
    Display* display = nullptr;
    WmScreen* screen = nullptr;
    std::deque<MLObject> objects;
    std::vector<Window> entered, listed;
};

}  // namespace wm_in_process

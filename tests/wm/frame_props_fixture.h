// In-process fixture for the readers of client properties: the window
// manager's connection and screen on a private server, atoms interned, and
// bare frame records whose client windows the test makes and decorates.
#pragma once

#include "tests/wm/wm_in_process.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/lifecycle/destroy_queue.h"

namespace frame_props {

class FramePropsTest : public wm_in_process::WmInProcess {
protected:
    void SetUp() override {
        WmInProcess::SetUp();
        ASSERT_TRUE(wm_intern_atoms());
        screen->max_maximized_width = 2000;
        screen->max_maximized_height = 2000;
    }

    void TearDown() override {
        for (WmFrame* frame : frames) release(frame);
        frames.clear();
        while (wm_next_frame_to_destroy(screen)) {
        }
        WmInProcess::TearDown();
    }

    // A frame record around `client` with a title bar of 20 pixels, three
    // title buttons and a border of 5, as frame creation would leave it
    // before the properties are read.
    WmFrame* frame_for(Window client) {
        auto* frame = static_cast<WmFrame*>(std::calloc(1, sizeof(WmFrame)));
        frame->client = client;
        frame->honoured_size_hints = -1;
        frame->title_height = 20;
        frame->title_button_count = 3;
        frame->border_width = 5;
        frame->state = WM_STATE_NORMAL;
        frames.push_back(frame);
        return frame;
    }

    // Enters the frame in the window table under its client window, as a
    // managed client is.
    void manage(WmFrame* frame) {
        MLAddHashTable(&wm_conn->window_table, frame->client, frame, WmHashTypeFrame);
        entered.push_back(frame->client);
    }

    Atom atom(const char* name) { return XInternAtom(display, name, False); }

    // Items of format 16 or 32 (Xlib takes format-32 data as longs).
    void set_longs(Window window, const char* property, const char* type, int format, const std::vector<long>& items) {
        std::vector<short> shorts(items.begin(), items.end());
        const void* data = format == 16 ? static_cast<const void*>(shorts.data()) : items.data();
        XChangeProperty(display, window, atom(property), atom(type), format, PropModeReplace,
                        static_cast<const unsigned char*>(data), static_cast<int>(items.size()));
    }

    void set_text(Window window, const char* property, const char* type, const std::string& text) {
        XChangeProperty(display, window, atom(property), atom(type), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    }

    static void release(WmFrame* frame) {
        for (void* memory : {static_cast<void*>(frame->wm_name), static_cast<void*>(frame->icon_name),
                             static_cast<void*>(frame->instance_name), static_cast<void*>(frame->class_name),
                             static_cast<void*>(frame->wm_hints), static_cast<void*>(frame->motif_messages)})
            if (memory) XFree(memory);
        std::free(frame);
    }

    std::vector<WmFrame*> frames;
};

}  // namespace frame_props

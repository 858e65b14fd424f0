// The property readers' fixture, extended for the frame's OPEN LOOK,
// drop-interest and colormap-window data: frames that own a footer and a
// colormap-window list, and helpers for lists of atoms and for reading back.
#pragma once

#include "tests/wm/frame_props_fixture.h"

#include "toolkit/display/connection.h"
#include "wm/resources/resources.h"

namespace frame_props {

class FramePropsB : public FramePropsTest {
protected:
    void SetUp() override {
        FramePropsTest::SetUp();
        if (HasFatalFailure()) return;
        frame = new_frame();
    }

    void TearDown() override {
        for (WmFrame* made : frames) {
            // As frame teardown does: the listed windows' colormap records
            // are released with the list.
            wm_frame_free_colormap_windows(made);
            for (void* owned :
                 {static_cast<void*>(made->footer_error.text), static_cast<void*>(made->footer_state.text)})
                if (owned) XFree(owned);
        }
        FramePropsTest::TearDown();
    }

    // A frame record on the window manager's connection around a fresh
    // client window.
    WmFrame* new_frame() {
        WmFrame* made = frame_for(make_window(10, 10));
        made->connection = wm_conn;
        return made;
    }

    void set_atoms(Window window, const char* property, const std::vector<Atom>& atoms) {
        set_longs(window, property, "ATOM", 32, std::vector<long>(atoms.begin(), atoms.end()));
    }

    // The format-32 items of a property; empty when it is absent.
    std::vector<long> longs_of(Window window, Atom property, Atom* type_out = nullptr) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> items;
        if (XGetWindowProperty(display, window, property, 0, 100000, False, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success &&
            data && format == 32) {
            const long* words = reinterpret_cast<const long*>(data);
            items.assign(words, words + count);
        }
        if (data) XFree(data);
        if (type_out) *type_out = type;
        return items;
    }

    WmFrame* frame = nullptr;
};

}  // namespace frame_props

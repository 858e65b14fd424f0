// What the tests of frame borders and title bars share: a fixture with a
// pinned font, the common widths and the window manager's cursors, and a
// probe of the cursor the server shows at the pointer.
#pragma once

// gtest first: the X headers' macros would break it.
#include "tests/wm/wm_in_process.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "toolkit/display/connection.h"

namespace frame_handles_test {

// The window manager's code in process with the "fixed" font, shadow and
// highlight widths of 2, and the screen's cursors made.
class BorderFixture : public wm_in_process::WmInProcess {
protected:
    void SetUp() override {
        WmInProcess::SetUp();
        if (HasFatalFailure()) return;
        wm_conn->common.font = MLCreateFont(wm_conn, "fixed", nullptr);
        ASSERT_NE(wm_conn->common.font, nullptr);
        wm_conn->common.shadowWidth = 2;
        wm_conn->common.highlightWidth = 2;
        wm_init_cursors(screen);
    }
};

}  // namespace frame_handles_test

// Which cursor the server shows at the pointer, told by the XFIXES
// extension.

namespace shown_cursor {

// The server's serial of the cursor shown now (equal serials: the same
// cursor); 0 when XFIXES is not available.
inline unsigned long serial(Display* display) {
    int event_base = 0, error_base = 0;
    if (!XFixesQueryExtension(display, &event_base, &error_base)) return 0;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) return 0;
    unsigned long result = image->cursor_serial;
    XFree(image);
    return result;
}

// A mapped 20x20 window at (x, y) that shows `cursor`: put the pointer in it
// to learn that cursor's serial.
inline Window reference_window(Display* display, int x, int y, Cursor cursor) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.cursor = cursor;
    Window window = XCreateWindow(display, DefaultRootWindow(display), x, y, 20, 20, 0, CopyFromParent, InputOnly,
                                  CopyFromParent, CWOverrideRedirect | CWCursor, &attributes);
    XMapRaised(display, window);
    return window;
}

}  // namespace shown_cursor

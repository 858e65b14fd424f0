// The screen's cursors: eight for the resize handles, then the normal
// pointer, the move cursor and the placement cursor.
#include <X11/cursorfont.h>

#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

const unsigned int wm_cursor_glyphs[WM_CURSOR_COUNT] = {
    XC_top_left_corner, XC_top_side,           XC_top_right_corner, XC_right_side, XC_bottom_right_corner,
    XC_bottom_side,     XC_bottom_left_corner, XC_left_side,        XC_left_ptr,   XC_fleur,
    XC_ul_angle,
};

void wm_init_cursors(WmScreen* screen) {
    Display* display = wm_conn->display;
    for (int i = 0; i < WM_CURSOR_COUNT; ++i) screen->cursors[i] = XCreateFontCursor(display, wm_cursor_glyphs[i]);
    MLCreateDefaultCursors(wm_conn);
    // The X error handler notes a missing cursor font; the sync lets it see
    // every reply of the requests above.
    XSync(display, False);
    if (wm_cursor_font_failed) {
        MLDestroyDefaultCursors(wm_conn);
        for (Cursor& cursor : screen->cursors) cursor = None;
    }
}

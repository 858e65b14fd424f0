// The footer some clients ask for under their window: an etched line and two
// texts, the last error at the left and the state at the right.
#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"
#include "wm/frame/frame.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

void wm_frame_draw_footer(WmFrame* frame, int clear_first) {
    // The footer is drawn only when the frame has a window and a nonzero footer height.
    if (!frame || !frame->window || !frame->footer_height || !wm_sinfo) return;
    MLConnection* conn = frame->connection;
    Display* display = conn->display;
    const int a = frame->border_width;
    const int f = frame->footer_height;
    // The footer is the band of height f just inside the bottom border. For example, with height
    // 300, border 5 and footer 20, top is 275; a frame width of 400 gives a drawing width of 390.
    const int top = frame->height - a - f;
    const int width = frame->width - 2 * a;
    if (width <= 0) return;
    if (clear_first)
        XClearArea(display, frame->window, a, top, static_cast<unsigned>(width), static_cast<unsigned>(f), False);
    // The etched line takes the focused or unfocused colours, depending on who owns focus.
    const WmLook& look = (wm_sinfo && wm_sinfo->focus_owner == frame) ? wm_sinfo->focused : wm_sinfo->unfocused;
    MLDrawLine(frame, 1, a, top, width, 2, look.bottom_gc, look.top_gc);
    MLGCRec* gc = frame->footer_gc ? frame->footer_gc : conn->text_gc;
    const XFontStruct* font = conn->common.font ? conn->common.font->font : nullptr;
    if (!gc || !font) return;
    const int m = wm_font_height(conn->common.font);
    // State text is right-aligned with margin m. For example, with a 5, width 390, state width 60
    // and m 14, it starts at x 321. Error text starts at x a+m.
    const int baseline = top + font->ascent + 4;
    if (const WmFooterText& state = frame->footer_state; state.text && state.length > 0)
        XDrawString(display, frame->window, gc->gc, a + width - state.width - m, baseline, state.text, state.length);
    if (const WmFooterText& error = frame->footer_error; error.text && error.length > 0)
        XDrawString(display, frame->window, gc->gc, a + m, baseline, error.text, error.length);
}

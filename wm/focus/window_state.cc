// The window states normal and maximized: the maximize button's glyph,
// maximizing to the screen (or the client's maximum size) and restoring the
// geometry saved before.
#include <algorithm>

#include "toolkit/display/connection.h"
#include "wm/focus/focus.h"
#include "wm/frame/frame.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

namespace {

// Size hints applied keeping the north-west corner.
constexpr int kHintsNorthWest = NorthWestGravity;

}  // namespace

// The state is stored even when there is no button; the glyph then follows the frame's current
// look, focused only while it holds the focus.
void wm_window_set_state(WmFrame* frame, int state) {
    if (!frame || frame->state == state) return;
    frame->state = static_cast<int16_t>(state);
    MLObject* button = frame->maximize_button;
    if (!button || !button->window || !wm_sinfo) return;
    const WmLook& look = wm_sinfo->focus_owner == frame ? wm_sinfo->focused : wm_sinfo->unfocused;
    wm_frame_show_glyph(button, state == WM_STATE_MAXIMIZED ? look.restore_glyph : look.maximize_glyph);
}

void wm_window_restore(WmFrame* frame) {
    if (!frame) return;
    // Restoring applies only the keep-on-screen rule and no size increments (last argument 0),
    // raising when focusAutoRaise is set.
    wm_frame_set_size(frame, wm_resources.focusAutoRaise ? 1 : 0, WM_GRAVITY_KEEP_ON_SCREEN, frame->restore_x,
                      frame->restore_y, frame->restore_width, frame->restore_height, frame->border_width, 0);
    wm_window_set_state(frame, WM_STATE_NORMAL);
}

void wm_window_maximize(WmFrame* frame) {
    if (!frame || !wm_sinfo || !(frame->functions & WM_FUNC_MAXIMIZE)) return;
    if (frame->state == WM_STATE_MAXIMIZED) return;
    // An iconic frame that was maximized before iconifying is already maximized for this purpose.
    if (frame->state == WM_STATE_ICONIC && frame->state_before_iconify == WM_STATE_MAXIMIZED) return;
    const int screen_width = WidthOfScreen(wm_sinfo->screen), screen_height = HeightOfScreen(wm_sinfo->screen);
    const bool max_size = frame->size_hints.flags & PMaxSize;
    const int border = frame->border_width;
    int correction = WM_GRAVITY_KEEP_ON_SCREEN;

    int width = frame->width;
    // A width already wider than the screen is kept; otherwise, for a 1280-wide screen, a PMaxSize
    // of 600 with border 5 gives 610, but without PMaxSize the wanted 1281 overflows, so the width
    // becomes 1280 and the hints keep the north-west corner.
    if (width <= screen_width) {
        const int wanted = max_size ? frame->size_hints.max_width + 2 * border : screen_width + 1;
        if (wanted <= screen_width) {
            width = wanted;
        } else {
            width = screen_width;
            correction = kHintsNorthWest;
        }
    }
    int height = frame->height;
    if (height <= screen_height) {
        const int wanted =
            max_size ? frame->size_hints.max_height + 2 * border + wm_frame_title_offset(frame) + frame->footer_height
                     : screen_height + 1;
        if (wanted <= screen_height) {
            height = wanted;
        } else {
            height = screen_height;
            correction = kHintsNorthWest;
        }
    }
    // A frame that does not grow keeps its own position as its maximized one; a growing frame
    // reuses the earlier one.
    if (width <= frame->width) frame->maximized_x = frame->x;
    if (height <= frame->height) frame->maximized_y = frame->y;
    // Clamped so the frame fits: maximized_x 900 with width 610 on 1280 gives 670, and a negative
    // room gives 0.
    const int x = std::max(0, std::min<int>(frame->maximized_x, screen_width - width));
    const int y = std::max(0, std::min<int>(frame->maximized_y, screen_height - height));
    wm_frame_set_size(frame, wm_resources.focusAutoRaise ? 1 : 0, correction, x, y, width, height, border, 1);
    wm_window_set_state(frame, WM_STATE_MAXIMIZED);
}

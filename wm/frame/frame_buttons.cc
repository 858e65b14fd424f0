// The title bar's square buttons: pushpin, minimize and maximize.
#include "toolkit/display/connection.h"
#include "toolkit/object/object.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/icon/icon.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"
#include "wm/focus/focus.h"

namespace {

// The parent of a button is taken as its frame. A null button gives null, so each callback below
// returns at once without touching any frame.
WmFrame* frame_of(MLObject* button) { return button ? static_cast<WmFrame*>(button->parent) : nullptr; }

// Focus is given at the time of the last event seen, not at CurrentTime.
void focus_and_raise(WmFrame* frame) { wm_window_focus(frame, 0, wm_last_time, 1, 1); }

}  // namespace

// Toggles the pin. Unpinning also asks the frame to close through the close protocol, and pinning
// focuses the frame first. In both cases the new pin state is written and the glyph is redrawn.
MLObject* wm_pin_button_cb(MLObject* button, XEvent*, intptr_t) {
    WmFrame* frame = frame_of(button);
    if (!frame) return button;
    if (frame->frame_flags & WM_FRAME_PINNED) {
        frame->frame_flags &= ~WM_FRAME_PINNED;
        wm_frame_close(frame);
    } else {
        focus_and_raise(frame);
        frame->frame_flags |= WM_FRAME_PINNED;
    }
    // This runs after the flag has flipped, so the written state and the glyph chosen below both
    // show the new state.
    wm_frame_write_pin_state(frame);
    // The look follows focus: a frame that owns the focus draws from the focused look, so the pin
    // matches the rest of its title bar.
    const WmLook& look = wm_sinfo->focus_owner == frame ? wm_sinfo->focused : wm_sinfo->unfocused;
    const Pixmap glyph = (frame->frame_flags & WM_FRAME_PINNED) ? look.pin_in_glyph : look.pin_out_glyph;
    wm_frame_show_glyph(button, glyph);
    return button;
}

MLObject* wm_minimize_button_cb(MLObject* button, XEvent*, intptr_t) {
    if (WmFrame* frame = frame_of(button)) wm_iconify(frame);
    return button;
}

MLObject* wm_maximize_button_cb(MLObject* button, XEvent*, intptr_t) {
    WmFrame* frame = frame_of(button);
    if (!frame) return button;
    focus_and_raise(frame);
    // Toggles the frame: a maximized frame goes back to its restore geometry, and any other state
    // is maximized.
    if (frame->state == WM_STATE_MAXIMIZED)
        wm_window_restore(frame);
    else
        wm_window_maximize(frame);
    return button;
}

// Resizes of frames: by a press on one of the eight handles in the border,
// or from the keyboard or a menu, where the handle is the side or corner
// through which the pointer leaves the frame.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "toolkit/display/connection.h"
#include "wm/dynamics/dynamics.h"
#include "wm/stacking/stacking.h"
#include "wm/focus/focus.h"
#include "wm/dynamics/dynamics_common.h"
#include "wm/frame/frame.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

using namespace wm_dynamics_detail;

namespace {

// Chooses the handle (the one pressed, or the preset one of a keyboard
// resize) and the rectangle the pointer is held in; false when the event
// came from no handle of this frame.
bool resize_begin(WmFrame* frame, XEvent* event) {
    // A non-negative preset handle is used as it stands; otherwise the handle is found by matching
    // the event's window against the frame's handle windows, skipping null ones.
    int handle = wm_dynamics.preset_handle;
    if (handle < 0) {
        const Window window = event->xany.window;
        for (int h = 0; h < WM_HANDLE_COUNT; ++h)
            if (frame->handles[h] && frame->handles[h] == window) handle = h;
        // No handle window matched: the state stays WM_DRAG_ARMED, so the caller returns and
        // nothing is resized.
        if (handle < 0) {
            std::fprintf(stderr, "%s:  unknown window 0x%lx on frame \"%s\" (0x%lx)\n", "_resize_begin", window,
                         frame->title ? frame->title : "", frame->window);
            return false;
        }
    }
    // From here the state holds the handle index, which is how wm_resize_adjust tells a running
    // resize (0 to WM_HANDLE_COUNT - 1) from an armed drag.
    wm_dynamics.state = static_cast<int16_t>(handle);
    wm_dynamics.gravity = wm_handle_gravity[handle];

    const int border = frame->border_width;
    // Decoration around the client. For example, border 5, title offset 20 and no footer give
    // sides 10 and vertical 30, so a client minimum width of 100 becomes a frame minimum of 110.
    const int sides = 2 * border, vertical = 2 * border + wm_frame_title_offset(frame) + frame->footer_height;
    const int min_width = frame->size_hints.min_width + sides, min_height = frame->size_hints.min_height + vertical;
    int max_width, max_height;
    // With limitResize, and for any frame but the icon box's, the client's maximum hints apply.
    // Otherwise max_client_width and max_client_height apply, with SHRT_MAX when they are zero or
    // less.
    if (wm_resources.limitResize && frame != wm_sinfo->iconbox_frame) {
        max_width = frame->size_hints.max_width + sides;
        max_height = frame->size_hints.max_height + vertical;
    } else {
        max_width = (frame->max_client_width > 0 ? frame->max_client_width : SHRT_MAX) + sides;
        max_height = (frame->max_client_height > 0 ? frame->max_client_height : SHRT_MAX) + vertical;
    }
    // wm_resize_bounds turns the handle, the frame rectangle, the size limits and the screen size
    // into the rectangle that wm_resize_adjust clamps the pointer to.
    const WmBounds bounds =
        wm_resize_bounds(handle, {frame->x, frame->y, frame->width, frame->height}, min_width, min_height, max_width,
                         max_height, WidthOfScreen(wm_sinfo->screen), HeightOfScreen(wm_sinfo->screen));
    wm_dynamics.bounds_left = bounds.left;
    wm_dynamics.bounds_top = bounds.top;
    wm_dynamics.bounds_right = bounds.right;
    wm_dynamics.bounds_bottom = bounds.bottom;
    // Every outline step in wm_dynamics_update now passes through wm_resize_constrain.
    wm_dynamics.snap = wm_resize_constrain;
    // With a preset handle the drag is not started here, so the press and start positions are not
    // reset from this event.
    if (wm_dynamics.preset_handle < 0) wm_dynamics_start_drag(frame, event);
    return true;
}

// Focuses with no_take_focus 0 and the last server time, setting the input focus and bringing the
// frame to the front of the root list.
void focus(WmFrame* frame) { wm_window_focus(frame, 0, wm_last_time, 1, 1); }

}  // namespace

// Used as the snap callback. It widens the 16-bit rectangle, lets the frame code fix it for the
// gravity chosen in resize_begin, and keeps width and height at least 1, because
// wm_dynamics_update treats width 0 as the end of the drag.
int wm_resize_constrain(MLObject* object, int16_t* x, int16_t* y, int16_t* width, int16_t* height) {
    auto* frame = static_cast<WmFrame*>(object);
    int fx = *x, fy = *y, fw = *width, fh = *height;
    wm_frame_fix_position_and_size(frame, wm_dynamics.gravity, &fx, &fy, &fw, &fh, 1);
    *x = static_cast<int16_t>(fx);
    *y = static_cast<int16_t>(fy);
    *width = static_cast<int16_t>(std::max(fw, 1));
    *height = static_cast<int16_t>(std::max(fh, 1));
    return 1;
}

void wm_resize_adjust(WmFrame* frame, XEvent* event) {
    if (!frame || frame != wm_dynamics.object) return;
    int root_x, root_y;
    if (!pointer_for(event, &root_x, &root_y)) return;
    // While armed, the pointer must move more than moveThreshold from the press on either axis.
    // With threshold 4 and a press at x 100, x 104 does not start the resize but x 105 does. A
    // preset handle skips the test.
    if (wm_dynamics.state == WM_DRAG_ARMED) {
        const int threshold = static_cast<int>(wm_resources.moveThreshold);
        const bool passed =
            std::abs(root_x - wm_dynamics.press_x) > threshold || std::abs(root_y - wm_dynamics.press_y) > threshold;
        if (!passed && wm_dynamics.preset_handle < 0) return;
        if (!resize_begin(frame, event)) return;
    }
    // Any state that is not a handle index, for example a move, is not a resize.
    if (wm_dynamics.state < 0 || wm_dynamics.state >= WM_HANDLE_COUNT) return;
    // Clamps the pointer into the bounds. With bounds 50 to 400, root x 30 is used as 50.
    const int px = std::min(std::max(root_x, wm_dynamics.bounds_left), wm_dynamics.bounds_right);
    const int py = std::min(std::max(root_y, wm_dynamics.bounds_top), wm_dynamics.bounds_bottom);
    // The new outline follows from the handle, the clamped pointer, the frame's geometry and the
    // previous outline; wm_dynamics_update then snaps it and redraws it.
    const WmRect outline = wm_resize_outline(
        wm_dynamics.state, px, py, {frame->x, frame->y, frame->width, frame->height},
        {wm_dynamics.outline_x, wm_dynamics.outline_y, wm_dynamics.outline_width, wm_dynamics.outline_height});
    wm_dynamics_update(outline.x, outline.y, outline.width, outline.height);
}

void wm_resize_end(WmFrame* frame, XEvent* event) {
    if (!frame || frame != wm_dynamics.object) return;
    // As for moves, the release may be the first position past the threshold;
    // in a keyboard resize whose handle the pointer has already chosen, the
    // release may come before the motion that chose it was applied (a motion
    // read after the press is not used), and it sizes the frame by itself.
    const bool armed = wm_dynamics.state == WM_DRAG_ARMED;
    if (armed && (wm_dynamics.preset_handle >= 0 || !wm_dynamics.keyboard_started)) wm_resize_adjust(frame, event);
    // Still armed: the threshold was never passed or no handle matched. The outline is erased if
    // one was drawn; otherwise the record is only ended, and the frame is not resized.
    if (wm_dynamics.state == WM_DRAG_ARMED) {
        if (wm_dynamics_active)
            wm_dynamics_finish();
        else
            wm_dynamics_end();
        return;
    }
    // A running resize takes the release position once more; an armed one has already done so
    // above.
    if (!armed) wm_resize_adjust(frame, event);
    // wm_dynamics_end keeps the outline fields, so the final outline can still be applied to the
    // frame below.
    wm_dynamics_finish();
    wm_frame_set_size(frame, 0, -2, wm_dynamics.outline_x, wm_dynamics.outline_y, wm_dynamics.outline_width,
                      wm_dynamics.outline_height, frame->border_width, 1);
    after_geometry_change();
}

void wm_resize_dispatch(WmFrame* frame, XEvent* event) {
    if (!frame || !wm_conn) return;
    switch (event->type) {
    case ButtonPress:
        // Any press cancels a pending close. Button1 focuses the frame and arms a drag under a
        // server grab. Button3 lowers the frame, but only when no drag holds the server.
        wm_frame_cancel_close();
        if (event->xbutton.button == Button1) {
            focus(frame);
            wm_dynamics_begin(frame, event->xbutton.x_root, event->xbutton.y_root, 1);
        } else if (event->xbutton.button == Button3 && !wm_dynamics.server_grabbed) {
            wm_window_lower(frame);
        }
        break;
    case ButtonRelease:
        wm_resize_end(frame, event);
        // The pointer grab is released after every release, once the resize has ended.
        XUngrabPointer(wm_conn->display, CurrentTime);
        break;
    case MotionNotify:
        // Only motion with Button1 held adjusts the resize.
        if (event->xmotion.state & Button1Mask) wm_resize_adjust(frame, event);
        break;
    case KeyPress: wm_dynamics_handle_key(event); break;
    default: break;
    }
}

// Always returns the frame. Nothing starts when a drag already has an object, when the frame has
// no window, or when it lacks the resize function.
WmFrame* wm_resize_manual_begin(WmFrame* frame) {
    if (!frame || !frame->window || !wm_conn || !wm_sinfo || wm_dynamics.object) return frame;
    if (!(frame->functions & WM_FUNC_RESIZE)) return frame;
    const int width = WidthOfScreen(wm_sinfo->screen), height = HeightOfScreen(wm_sinfo->screen);
    const int border = frame->border_width;
    // The pointer starts at the client's centre, kept one pixel inside the screen. For example, x
    // 10, border 5 and client width 200 give 115.
    const int x = std::clamp(frame->x + border + frame->client_width / 2, 1, width - 1);
    const int y =
        std::clamp(frame->y + border + wm_frame_title_offset(frame) + frame->client_height / 2, 1, height - 1);
    wm_dynamics_begin(frame, x, y, 1);
    // wm_dynamics_begin may have refused the object, so the drag goes on only when it now owns the
    // record.
    if (wm_dynamics.object != frame) return frame;
    if (!grab_for_keyboard_drag(frame, x, y)) return frame;
    // No event is passed, so the press and start positions recorded by wm_dynamics_begin are kept.
    wm_dynamics_start_drag(frame, nullptr);
    return frame;
}

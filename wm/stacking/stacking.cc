// Raising and lowering frames with their transient trees, and icons. The
// transient list of a leader is ordered top to bottom; a raised transient
// becomes its leader's first, a lowered one its last.
#include "wm/stacking/stacking.h"

#include "toolkit/display/connection.h"
#include "wm/dispatch/dispatch.h"
#include "wm/dynamics/dynamics.h"
#include "wm/focus/focus.h"
#include "wm/focus/focus_objects.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/lifecycle/server_time.h"
#include "wm/icon/icon.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

namespace {

// X requires the sibling to share the window's parent.
void stack_relative(Window window, Window sibling, int mode) {
    XWindowChanges changes{};
    changes.sibling = sibling;
    changes.stack_mode = mode;
    XConfigureWindow(wm_conn->display, window, CWSibling | CWStackMode, &changes);
}

// Leader chains are kept free of loops when they are read; the bound only
// guards the walk.
WmFrame* top_leader(WmFrame* frame) {
    // Follows leaders until one has none: F, then leader A, then A's leader B with none, returns
    // B. After 1000 steps it stops at the frame reached.
    for (int depth = 0; frame->leader && depth < 1000; ++depth) frame = frame->leader;
    return frame;
}

}  // namespace

// Transients are visited last to first, and each goes above the highest window so far. With F
// having transients T1 then T2, T2's tree goes over F and T1's over that, giving T1, T2, F from
// the top.
Window wm_window_stack_above(WmFrame* frame) {
    Window highest = frame->window;
    for (WmFrame* transient = frame->last_transient; transient; transient = transient->prev_transient) {
        stack_relative(transient->window, highest, Above);
        highest = wm_window_stack_above(transient);
    }
    return highest;
}

// Each transient's tree goes under the current sibling, and the window it returns becomes the next
// sibling. The frame ends up under its last transient's tree, so the whole tree sits in one block.
// A system-modal first frame drops its sibling to go on top. It returns the blocker, so later
// members go beneath the blocker.
Window wm_window_stack_below(WmFrame* frame, Window sibling) {
    const bool system_modal = frame == wm_sinfo->system_modal_first;
    if (system_modal) sibling = None;
    for (WmFrame* transient = frame->first_transient; transient; transient = transient->next_transient)
        sibling = wm_window_stack_below(transient, sibling);
    if (sibling) {
        stack_relative(frame->window, sibling, Below);
    } else {
        XWindowChanges changes{};
        changes.stack_mode = Above;
        XConfigureWindow(wm_conn->display, frame->window, CWStackMode, &changes);
    }
    return system_modal ? wm_sinfo->blocker : frame->window;
}

void wm_window_raise(MLObject* object) {
    WmScreen* screen = wm_sinfo;
    if (!object || !object->window || !screen || !wm_conn) return;
    wm_frame_cancel_close();
    WmFrame* frame = wm_focus_as_frame(object);
    Window limit = None;
    // While a system-modal dialogue is up, only frames are raised, and those outside its tree stay
    // under the blocker.
    if (screen->system_modal_first) {
        if (!frame) return;
        if (!wm_frame_under_system_modal(frame)) limit = screen->blocker;
    }
    if (!limit) limit = wm_dynamics_top();
    // The frame is made its leader's first transient, and the top leader's whole tree is restacked
    // under the limit, or on top without one.
    if (frame && !wm_resources.transientLenience) {
        if (WmFrame* leader = frame->leader) wm_frame_add_transient(frame, leader, 1);
        wm_window_stack_below(top_leader(frame), limit);
        return;
    }
    if (limit) {
        stack_relative(object->window, limit, Below);
        return;
    }
    XRaiseWindow(wm_conn->display, object->window);
    // The client is told its position and size by a synthetic configure, with x and y at the
    // client's outer corner less its border width.
    if (frame)
        wm_send_synthetic_configure(frame->client, frame->client_x - frame->client_border_width,
                                    frame->client_y - frame->client_border_width, frame->client_width,
                                    frame->client_height, frame->client_border_width, frame->window);
}

// In this case the raise takes the tree path with no limit, which stacks only the frame on top and
// sends no configure.
bool wm_window_raise_only_stacks_on_top(const WmFrame* frame) {
    return !wm_resources.transientLenience && !frame->leader && !frame->first_transient &&
           !wm_sinfo->system_modal_first && !wm_dynamics_top();
}

void wm_window_lower(MLObject* object) {
    WmScreen* screen = wm_sinfo;
    // Nothing is lowered while a system-modal dialogue is up.
    if (!object || !object->window || !screen || !wm_conn || screen->system_modal_first) return;
    Display* display = wm_conn->display;
    wm_frame_cancel_close();
    WmFrame* frame = wm_focus_as_frame(object);
    if (frame && !wm_resources.transientLenience) {
        // The frame becomes its leader's last transient. The top leader goes to the bottom first,
        // so its transients can then be stacked above it.
        if (WmFrame* leader = frame->leader) wm_frame_add_transient(frame, leader, 0);
        WmFrame* top = top_leader(frame);
        XLowerWindow(display, top->window);
        wm_window_stack_above(top);
    } else if (wm_is_icon(object)) {
        wm_icon_drop_menu(object, 1);
        XLowerWindow(display, object->window);
        wm_icon_popup_title(object);
    } else {
        XLowerWindow(display, object->window);
    }
    // Focus is settled again by the pointer after every lowering.
    wm_window_refocus_pointer(CurrentTime);
}

// Stacking and modal bookkeeping around showing and hiding a frame.
#include "toolkit/display/connection.h"
#include "wm/dynamics/dynamics.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"
#include "wm/focus/focus.h"
#include "wm/stacking/stacking.h"

namespace {

// Restacks window directly above or below sibling (mode is Above or Below); X accepts the sibling
// only if it shares the window's parent.
void stack_relative(Display* display, Window window, Window sibling, int mode) {
    XWindowChanges changes{};
    changes.sibling = sibling;
    changes.stack_mode = mode;
    XConfigureWindow(display, window, CWSibling | CWStackMode, &changes);
}

// Returns the outermost leader of the frame's leader chain, or null when the frame has no leader,
// so it never returns the frame itself; for example, with A led by B and B led by C, top_leader(A)
// is C.
WmFrame* top_leader(WmFrame* frame) {
    WmFrame* top = frame->leader;
    while (top && top->leader) top = top->leader;
    return top;
}

// Appends the frame at the tail of the screen's doubly linked list, so system_modal_last is always
// the most recently shown system-modal frame.
void append_system_modal(WmScreen* screen, WmFrame* frame) {
    frame->modal_next = nullptr;
    frame->modal_prev = screen->system_modal_last;
    if (screen->system_modal_last)
        screen->system_modal_last->modal_next = frame;
    else
        screen->system_modal_first = frame;
    screen->system_modal_last = frame;
}

// Unlinks the frame only after a walk finds it on the list, so a frame that was never added, or
// was already removed, leaves the head and tail untouched; the result tells whether it was
// unlinked.
bool remove_system_modal(WmScreen* screen, WmFrame* frame) {
    bool listed = false;
    for (WmFrame* modal = screen->system_modal_first; modal; modal = modal->modal_next)
        if (modal == frame) listed = true;
    if (!listed) return false;
    if (frame->modal_prev)
        frame->modal_prev->modal_next = frame->modal_next;
    else
        screen->system_modal_first = frame->modal_next;
    if (frame->modal_next)
        frame->modal_next->modal_prev = frame->modal_prev;
    else
        screen->system_modal_last = frame->modal_prev;
    frame->modal_next = frame->modal_prev = nullptr;
    return true;
}

}  // namespace

// Reads wm_sinfo, which must be set; wm_frame_setup_map keeps frames owned by a listed
// system-modal frame from being pushed below the blocker.
bool wm_frame_under_system_modal(const WmFrame* frame) {
    for (const WmFrame* modal = wm_sinfo->system_modal_first; modal; modal = modal->modal_next)
        if (wm_frame_is_transient_child(frame, modal)) return true;
    return false;
}

void wm_frame_setup_map(WmFrame* frame) {
    WmScreen* screen = wm_sinfo;
    Display* display = frame->connection->display;
    // Unless transientLenience is set, a transient frame is raised before any modal stacking below
    // is applied.
    if (!wm_resources.transientLenience && (frame->frame_flags & WM_FRAME_TRANSIENT)) wm_window_raise(frame);
    switch (frame->input_mode) {
    case MLMotifPrimaryApplicationModal:
        // Each leader up the chain that is not already blocked is blocked by this frame, unless a
        // system-modal frame already owns the frame.
        if (!wm_frame_under_system_modal(frame))
            for (WmFrame* leader = frame->leader; leader; leader = leader->leader)
                if (!leader->blocked_by) wm_window_block(leader, frame, 0);
        break;
    case MLMotifFullApplicationModal:
        // Only the top of the chain is blocked, with flag 1, and this is skipped when the direct
        // leader is already blocked.
        if (!wm_frame_under_system_modal(frame) && frame->leader && !frame->leader->blocked_by)
            wm_window_block(top_leader(frame), frame, 1);
        break;
    case MLMotifSystemModal:
        // For the first system-modal frame, the blocker is mapped on top of the stack and the
        // frame is placed just above it.
        if (!screen->system_modal_first) {
            XMapRaised(display, screen->blocker);
            stack_relative(display, frame->window, screen->blocker, Above);
        } else {
            stack_relative(display, frame->window, screen->system_modal_last->window, Below);
            stack_relative(display, screen->blocker, screen->system_modal_first->window, Below);
        }
        // Appended only after the restacking, because those steps read the list's old first and
        // last entries.
        append_system_modal(screen, frame);
        // Returns early so that the generic stacking at the end cannot move a system-modal frame
        // below the blocker.
        return;
    default:
        // A non-modal frame whose leader is blocked is blocked by the same frame as its leader.
        if (frame->leader && frame->leader->blocked_by) wm_window_block(frame, frame->leader->blocked_by, 0);
        break;
    }
    // While any system-modal frame is shown, a frame that none of them owns goes under the
    // blocker; otherwise the frame goes under the window from wm_dynamics_top, if there is one.
    if (screen->system_modal_first) {
        if (!wm_frame_under_system_modal(frame)) stack_relative(display, frame->window, screen->blocker, Below);
    } else if (Window top = wm_dynamics_top()) {
        stack_relative(display, frame->window, top, Below);
    }
}

// Undoes the blocking and system-modal stacking that wm_frame_setup_map set up for the frame's
// input mode.
void wm_frame_setup_unmap(WmFrame* frame) {
    WmScreen* screen = wm_sinfo;
    // The value returned here decides whether the matching call with 1 is made at the end, so the
    // two calls always pair up.
    const int hidden = wm_dynamics_temporary_control(0);
    switch (frame->input_mode) {
    case MLMotifPrimaryApplicationModal:
        for (WmFrame* leader = frame->leader; leader; leader = leader->leader) wm_window_unblock(leader, frame, 0);
        break;
    case MLMotifFullApplicationModal:
        // Only the top leader was blocked with flag 1, so only it is unblocked.
        if (WmFrame* top = top_leader(frame)) wm_window_unblock(top, frame, 1);
        break;
    case MLMotifSystemModal:
        // A frame that was not on the list causes no restacking and no unmapping.
        if (remove_system_modal(screen, frame)) {
            Display* display = frame->connection->display;
            // Raises the first remaining system-modal frame, or unmaps the blocker when none
            // remain.
            if (screen->system_modal_first)
                XRaiseWindow(display, screen->system_modal_first->window);
            else
                XUnmapWindow(display, screen->blocker);
        }
        break;
    default: break;
    }
    if (hidden) wm_dynamics_temporary_control(1);
}

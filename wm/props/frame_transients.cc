// WM_TRANSIENT_FOR and the leader/transient links between frames. Leader
// chains come from clients, so they are kept free of cycles and every walk
// up a chain stops on one anyway.
#include <X11/Xatom.h>
#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "wm/props/icccm_readers.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/icon/icon.h"
#include "wm/resources/resources.h"
#include "wm/lifecycle/wm.h"

void wm_frame_read_transient_for(WmFrame* frame) {
    if (!frame || !wm_conn) return;
    frame->frame_flags &= ~WM_FRAME_TRANSIENT;
    Window leader_window = None;
    const bool has_property = wm_read_transient_for(wm_conn->display, frame->client, &leader_window);
    if (!has_property || leader_window == frame->client) leader_window = None;
    if (has_property && (leader_window != None || wm_resources.fakeTransients))
        frame->frame_flags |= WM_FRAME_TRANSIENT;

    if (frame->leader && (frame->frame_flags & WM_FRAME_HIDDEN_WITH_LEADER) && frame->leader->client != leader_window)
        wm_deiconify(frame);

    wm_frame_remove_transient(frame);
    if (leader_window == None) return;
    int tag = 0;
    auto* leader = static_cast<WmFrame*>(MLLookupHashTable(wm_conn->window_table, leader_window, &tag));
    // A leader that is this frame or one of its own transients would close a loop.
    if (leader && tag == WmHashTypeFrame && !wm_frame_is_transient_child(leader, frame))
        wm_frame_add_transient(frame, leader, 1);
}

void wm_frame_add_transient(WmFrame* frame, WmFrame* leader, int at_front) {
    if (!frame || !leader) return;
    if (frame->leader) wm_frame_remove_transient(frame);
    frame->leader = leader;
    if (at_front) {
        frame->prev_transient = nullptr;
        frame->next_transient = leader->first_transient;
        if (leader->first_transient)
            leader->first_transient->prev_transient = frame;
        else
            leader->last_transient = frame;
        leader->first_transient = frame;
    } else {
        frame->next_transient = nullptr;
        frame->prev_transient = leader->last_transient;
        if (leader->last_transient)
            leader->last_transient->next_transient = frame;
        else
            leader->first_transient = frame;
        leader->last_transient = frame;
    }
}

void wm_frame_remove_transient(WmFrame* frame) {
    if (!frame || !frame->leader) return;
    WmFrame* leader = frame->leader;
    if (frame->prev_transient)
        frame->prev_transient->next_transient = frame->next_transient;
    else
        leader->first_transient = frame->next_transient;
    if (frame->next_transient)
        frame->next_transient->prev_transient = frame->prev_transient;
    else
        leader->last_transient = frame->prev_transient;
    frame->leader = frame->next_transient = frame->prev_transient = nullptr;
}

// Walks up the leader chain. A second pointer moving twice as fast can only
// meet the first on a loop; the loop's members are then looked at once.
int wm_frame_is_transient_child(const WmFrame* frame, const WmFrame* other) {
    const WmFrame* slow = frame;
    const WmFrame* fast = frame;
    while (slow) {
        if (slow == other) return 1;
        slow = slow->leader;
        fast = fast && fast->leader ? fast->leader->leader : nullptr;
        if (fast && fast == slow) {
            for (const WmFrame* member = slow->leader; member != slow; member = member->leader)
                if (member == other) return 1;
            return slow == other ? 1 : 0;
        }
    }
    return 0;
}

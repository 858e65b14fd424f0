// Moving the focus on: Tab traversal along the root list, refocusing after
// the owner went away (the focus ring under the click policy, the window
// under the pointer under the pointer policy), and the look-ahead the frame
// event handler uses on crossing events.
#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "wm/colormap/colormap.h"
#include "wm/focus/focus.h"
#include "wm/focus/focus_objects.h"
#include "wm/iconbox/iconbox.h"
#include "wm/lifecycle/wm.h"
#include "wm/screen/screen.h"

namespace {

// An icon whose frame is not iconic is no place for the focus.
bool skipped_icon(MLObject* object) {
    if (!wm_focus_is_icon(object)) return false;
    WmFrame* frame = wm_icon_frame(object);
    return frame && frame->state != WM_STATE_ICONIC;
}

MLObject* step(MLObject* from, int forward) {
    WmScreen* screen = wm_sinfo;
    if (forward) return from->next_sibling ? from->next_sibling : screen->root_list_first;
    return from->prev_sibling ? from->prev_sibling : screen->root_list_last;
}

// The toolkit object of the root's child under the pointer, with the tags
// accepted; null when the pointer is on another screen or over no window.
MLObject* object_under_pointer(bool any_tag, bool* queried) {
    Display* display = wm_conn->display;
    Window root = None, child = None;
    int root_x, root_y, x, y;
    unsigned int mask;
    *queried = XQueryPointer(display, wm_sinfo->root, &root, &child, &root_x, &root_y, &x, &y, &mask);
    if (!*queried || child == None || child == wm_sinfo->root) return nullptr;
    int tag = -1;
    void* record = MLLookupHashTable(wm_conn->window_table, child, &tag);
    if (!record) return nullptr;
    if (!any_tag && tag != MLHashTypeObject && tag != WmHashTypeFrame) return nullptr;
    // Over the icon box: the box icon under the pointer, or the box.
    if (record == wm_sinfo->iconbox_frame) return wm_iconbox_object_at_location(wm_sinfo->root, root_x, root_y);
    return static_cast<MLObject*>(record);
}

}  // namespace

void wm_window_shift_focus(int forward) {
    WmScreen* screen = wm_sinfo;
    if (!screen || !wm_conn) return;
    MLObject* owner = screen->focus_owner;
    if (!owner) {
        wm_window_refocus_head(CurrentTime);
        return;
    }
    // An owner off the root list (a dialogue's own object) starts at the
    // list's end; each member is tried at most once.
    const bool listed = owner->prev_sibling || owner->next_sibling || screen->root_list_first == owner;
    int length = 0;
    for (MLObject* m = screen->root_list_first; m; m = m->next_sibling) ++length;
    MLObject* member = owner;
    for (int tried = 0; tried < length; ++tried) {
        if (member == owner && !listed)
            member = forward ? screen->root_list_first : screen->root_list_last;
        else
            member = step(member, forward);
        if (!member || member == owner) break;
        if (skipped_icon(member)) continue;
        if (wm_window_focus(member, 0, CurrentTime, 1, 0)) return;
    }
    XBell(wm_conn->display, 0);
}

void wm_window_refocus_head(Time time) {
    WmScreen* screen = wm_sinfo;
    if (!screen) return;
    if (!wm_focus_click_policy()) {
        wm_window_refocus_pointer(time);
        return;
    }
    WmFrame* target = screen->system_modal_first;
    if (!target && !screen->focus_owner) target = screen->focus_ring;
    if (target) wm_window_focus(target, 0, time, 1, 0);
}

void wm_window_refocus_pointer(Time time) {
    if (wm_focus_click_policy()) return;
    if (MLObject* object = wm_find_focusable()) wm_window_focus(object, 0, time, 1, 0);
}

MLObject* wm_find_focusable() {
    if (!wm_sinfo || !wm_conn) return nullptr;
    bool queried = false;
    return object_under_pointer(false, &queried);
}

void wm_window_recolor_and_focus(MLObject* object) {
    if (!wm_sinfo || !wm_conn) return;
    if (wm_focus_click_policy()) {
        wm_recolor_colormap(object);
        return;
    }
    bool queried = false;
    MLObject* found = object_under_pointer(true, &queried);
    if (!queried) {
        wm_recolor_colormap(object);
        return;
    }
    wm_recolor_colormap(found);
    wm_window_focus(found, 0, CurrentTime, 1, 0);
}

Bool wm_enter_leave_predicate(Display*, XEvent* event, XPointer argument) {
    auto* scan = reinterpret_cast<WmEnterLeaveScan*>(argument);
    if (event->type == LeaveNotify && event->xcrossing.mode == NotifyNormal &&
        event->xcrossing.window == scan->window) {
        scan->leave_queued = 1;
        scan->into_inferior = event->xcrossing.detail == NotifyInferior;
    } else if (event->type == EnterNotify && event->xcrossing.mode == NotifyUngrab) {
        scan->ungrab_enter = 1;
    }
    return False;
}

void wm_window_scan_enter_leave(Window window, WmEnterLeaveScan* result) {
    result->window = window;
    result->leave_queued = result->into_inferior = result->ungrab_enter = 0;
    XEvent unused;
    XCheckIfEvent(wm_conn->display, &unused, wm_enter_leave_predicate, reinterpret_cast<XPointer>(result));
}

bool wm_window_pointer_left_again(Window window) {
    WmEnterLeaveScan scan{};
    wm_window_scan_enter_leave(window, &scan);
    return scan.leave_queued && !scan.into_inferior;
}

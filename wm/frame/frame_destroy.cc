// A frame's end: the client given back (withdrawn) or gone, and the frame
// torn down with everything it owns.
#include <cstdlib>
#include <initializer_list>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "toolkit/menus/menu.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/runtime.h"
#include "wm/dynamics/dynamics.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/destroy_queue.h"
#include "wm/lifecycle/wm.h"
#include "wm/focus/focus.h"
#include "wm/colormap/colormap.h"

namespace {

// A frame counts as listed when it is the head or has a predecessor, so an unlisted frame leaves
// the head untouched. Clearing both links afterwards makes a second call on the same frame return
// at once.
void unlink_all_frames(WmScreen* screen, WmFrame* frame) {
    bool listed = screen->frames_first == frame || frame->prev;
    if (!listed) return;
    if (frame->prev)
        frame->prev->next = frame->next;
    else
        screen->frames_first = frame->next;
    if (frame->next)
        frame->next->prev = frame->prev;
    else
        screen->frames_last = frame->prev;
    frame->next = frame->prev = nullptr;
}

// Resets the whole record, not just the pointer, so its length and width go back to zero with the
// text.
void free_footer_text(WmFooterText& text) {
    if (text.text) XFree(text.text);
    text = {};
}

// Frees with XFree and nulls the caller's own field, so freeing the same field again does nothing.
template <typename T>
void xfree(T*& pointer) {
    if (pointer) XFree(pointer);
    pointer = nullptr;
}

}  // namespace

// The client gets WithdrawnState and is taken out of the frame only when XTranslateCoordinates
// succeeds on it, that is, while the client window still exists. The server grab is released only
// if this call took it.
void wm_frame_withdraw(WmFrame* frame, int unmap_client) {
    Display* display = frame->connection->display;
    const int grabbed = wm_test_and_grab_server();
    Window child;
    int x, y;
    if (XTranslateCoordinates(display, frame->client, wm_sinfo->root, 0, 0, &x, &y, &child)) {
        wm_frame_set_wm_state(frame, WithdrawnState);
        wm_frame_unposition_client(frame, 1, 0, unmap_client);
    }
    if (grabbed) wm_ungrab_server();
}

void wm_frame_destroy_titlebar(WmFrame* frame, int destroy_window) {
    // A zero title height means there is no title bar and no buttons to destroy.
    if (!frame->title_height) return;
    for (MLObject** widget : {&frame->menu_button, &frame->pin_button, &frame->title_button, &frame->minimize_button,
                              &frame->maximize_button}) {
        if (*widget) _MLDestroyObject(*widget, destroy_window);
        *widget = nullptr;
    }
}

void wm_frame_destroy(WmFrame* frame) {
    // Marking the frame DESTROYING first stops re-entry when transients, group members or events
    // raised during teardown lead back to this frame.
    if (!frame || frame->state == WM_STATE_DESTROYING) return;
    frame->state = WM_STATE_DESTROYING;
    WmScreen* screen = wm_sinfo;
    MLConnection* conn = frame->connection;
    Display* display = conn->display;

    if (screen->shutdown_frame == frame) screen->shutdown_frame = nullptr;
    wm_frame_cancel_close();
    // Dynamics are hidden for the teardown and shown again at the end only if this call hid them.
    const int hidden = wm_dynamics_temporary_control(0);
    wm_frame_setup_unmap(frame);
    wm_resize_move_abort(frame);
    if (frame->icon) wm_resize_move_abort(frame->icon);
    // Window menus are shared between frames: only a posting for this frame
    // (from its button or its icon) is taken down.
    MLMenu* menu = frame->menu;
    const bool posted_here =
        menu && menu->parent && (menu->parent == frame->menu_button || menu->parent == frame->icon);
    if (posted_here && (menu->state & MLMenuPosted)) MLCancelMenu(menu, nullptr);
    if (posted_here && screen->posted_window_menu == menu) screen->posted_window_menu = nullptr;

    // The frame is unlinked before the group scan below, so that scan, which starts from the list
    // head, cannot reach this frame again.
    unlink_all_frames(screen, frame);
    wm_unqueue_frame_destroy(screen, frame);
    wm_window_unlink_root_list(frame);

    // Transients go with their leader unless they may live on alone.
    while (WmFrame* transient = frame->first_transient) {
        // Removing the transient from its leader advances the loop. Under transientLenience the
        // client keeps its own frame.
        wm_frame_remove_transient(transient);
        if (!wm_resources.transientLenience) {
            wm_frame_withdraw(transient, 1);
            wm_frame_destroy(transient);
        }
    }
    wm_frame_remove_transient(frame);
    // Group members hidden with this leader go too.
    for (WmFrame* member = screen->frames_first; member;) {
        WmFrame* next = member->next;
        if (member->wm_hints && (member->wm_hints->flags & WindowGroupHint) &&
            member->wm_hints->window_group == frame->client && (member->frame_flags & WM_FRAME_HIDDEN_WITH_LEADER)) {
            wm_frame_withdraw(member, 0);
            wm_frame_destroy(member);
            // Destroying a member can destroy other frames too (its transients and group), so the
            // saved next pointer may be stale.
            next = screen->frames_first;  // the list changed under us: start again
        }
        member = next;
    }

    if (!screen->monochrome && !(frame->frame_flags & WM_FRAME_INTERNAL)) {
        // The unregister call is told whether the client window still exists on the server.
        const bool exists = wm_window_exists(display, frame->client);
        wm_colormap_unregister_window(frame->client, exists ? 1 : 0, exists ? 0 : 1);
        wm_frame_free_colormap_windows(frame);
    }
    if (frame->icon) {
        _MLDestroyObject(frame->icon, 1);
        frame->icon = nullptr;
    }
    if (menu && (menu->parent == frame->menu_button || menu->parent == frame->icon)) menu->parent = nullptr;
    // The menu is freed only when this frame owns its map; otherwise other frames still share it.
    if (menu && frame->menu_map_owned) MLFreeMenu(menu);
    frame->menu = nullptr;
    frame->menu_map = nullptr;

    xfree(frame->wm_hints);
    xfree(frame->wm_name);
    xfree(frame->icon_name);
    xfree(frame->instance_name);
    xfree(frame->class_name);

    // Internal frames never put their client in the window table.
    if (!(frame->frame_flags & WM_FRAME_INTERNAL)) MLRemoveHashTable(conn->window_table, frame->client);
    if (frame->inner) MLRemoveHashTable(conn->window_table, frame->inner);
    for (Window handle : frame->handles)
        if (handle) MLRemoveHashTable(conn->window_table, handle);
    if (frame->window) XDestroyWindow(display, frame->window);
    // Zero is passed, so the button objects are freed without destroying their windows here.
    wm_frame_destroy_titlebar(frame, 0);

    // The entry may have been freed by a move and taken by another frame since.
    if (frame->cascade_slot >= 0 && frame->cascade_slot < screen->cascade_count &&
        screen->cascade[frame->cascade_slot].in_use == reinterpret_cast<long>(frame))
        screen->cascade[frame->cascade_slot].in_use = 0;
    // Focus ownership is cleared before the refocus, so the refocus cannot pick this frame.
    if (screen->focus_owner == frame || (frame->icon && screen->focus_owner == frame->icon))
        screen->focus_owner = nullptr;
    wm_window_remq_focus_ring(frame);
    wm_window_refocus_head(CurrentTime);

    if (frame->window) MLRemoveHashTable(conn->window_table, frame->window);
    xfree(frame->motif_messages);
    free_footer_text(frame->footer_error);
    free_footer_text(frame->footer_state);
    if (frame->footer_gc) MLFreeGC(frame->footer_gc);
    // The pending autoraise timer is removed so it cannot fire on the freed frame. The saved enter
    // event was malloc'd, hence std::free.
    if (frame->autoraise_timer) MLRemoveTimer(conn, frame->autoraise_timer);
    std::free(frame->saved_enter);
    // Nothing may read the frame after this line.
    MemFree(frame);
    if (hidden) wm_dynamics_temporary_control(1);
}

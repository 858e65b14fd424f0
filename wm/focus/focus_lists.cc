// The root list (traversal order, through the objects' sibling links) and
// the click policy's focus ring (most recently focused first).
#include "toolkit/object/object.h"
#include "wm/focus/focus.h"
#include "wm/frame/frame.h"
#include "wm/lifecycle/wm.h"
#include "wm/screen/screen.h"

// Pushes the object onto the head of the root list, and the first object linked also becomes the
// tail; it expects an object not on the list, since its old links are overwritten rather than
// unlinked.
void wm_window_link_root_list(MLObject* object) {
    WmScreen* screen = wm_sinfo;
    if (!object || !screen) return;
    object->prev_sibling = nullptr;
    object->next_sibling = screen->root_list_first;
    if (screen->root_list_first) screen->root_list_first->prev_sibling = object;
    screen->root_list_first = object;
    if (!screen->root_list_last) screen->root_list_last = object;
}

void wm_window_unlink_root_list(MLObject* object) {
    WmScreen* screen = wm_sinfo;
    if (!object || !screen) return;
    // Only the head lacks a predecessor, so head-or-predecessor marks a listed object; an unlisted
    // one, or one unlinked twice, returns here untouched.
    const bool listed = screen->root_list_first == object || object->prev_sibling;
    if (!listed) return;
    if (screen->root_list_first == object) screen->root_list_first = object->next_sibling;
    if (screen->root_list_last == object) screen->root_list_last = object->prev_sibling;
    if (object->prev_sibling) object->prev_sibling->next_sibling = object->next_sibling;
    if (object->next_sibling) object->next_sibling->prev_sibling = object->prev_sibling;
    // Unlinked objects are recognised by their links; a later link sets them anew.
    object->prev_sibling = object->next_sibling = nullptr;
}

// Removing first turns a repeated add into a move to the front, so a frame never appears twice in
// the ring.
void wm_window_addq_focus_ring(WmFrame* frame) {
    WmScreen* screen = wm_sinfo;
    if (!frame || !screen) return;
    wm_window_remq_focus_ring(frame);
    frame->focus_prev = nullptr;
    frame->focus_next = screen->focus_ring;
    if (screen->focus_ring) screen->focus_ring->focus_prev = frame;
    screen->focus_ring = frame;
}

void wm_window_remq_focus_ring(WmFrame* frame) {
    WmScreen* screen = wm_sinfo;
    if (!frame || !screen) return;
    // A frame not in the ring has null links and is not the head, so removing it changes nothing.
    if (frame->focus_prev) frame->focus_prev->focus_next = frame->focus_next;
    if (frame->focus_next) frame->focus_next->focus_prev = frame->focus_prev;
    if (screen->focus_ring == frame) screen->focus_ring = frame->focus_next;
    frame->focus_next = frame->focus_prev = nullptr;
}

// Frames queued for destruction: handlers record here, the main loop destroys.
#include "toolkit/runtime/runtime.h"
#include "wm/lifecycle/destroy_queue.h"
#include "wm/screen/screen.h"

// Walks to the tail; a frame already queued returns 1 without adding a second entry. New entries
// go at the end, so frames are destroyed in the order they were queued. Returns 0 only when
// allocation fails.
int wm_queue_frame_destroy(WmScreen* screen, WmFrame* frame) {
    WmDestroyEntry** link = &screen->to_destroy;
    for (; *link; link = &(*link)->next)
        if ((*link)->frame == frame) return 1;
    auto* entry = static_cast<WmDestroyEntry*>(MemCalloc(sizeof(WmDestroyEntry)));
    if (!entry) return 0;
    entry->frame = frame;
    *link = entry;
    return 1;
}

// Removes the single matching entry, since queueing keeps at most one per frame; with no match,
// nothing happens.
void wm_unqueue_frame_destroy(WmScreen* screen, WmFrame* frame) {
    for (WmDestroyEntry** link = &screen->to_destroy; *link; link = &(*link)->next) {
        if ((*link)->frame != frame) continue;
        WmDestroyEntry* entry = *link;
        *link = entry->next;
        MemFree(entry);
        return;
    }
}

// The entry is freed here; destroying the frame is left to the caller.
WmFrame* wm_next_frame_to_destroy(WmScreen* screen) {
    WmDestroyEntry* entry = screen->to_destroy;
    if (!entry) return nullptr;
    screen->to_destroy = entry->next;
    WmFrame* frame = entry->frame;
    MemFree(entry);
    return frame;
}

// Frames queued for destruction: event handlers queue a frame whose client
// is gone, and the main loop destroys it before it reads the next event.
#pragma once

struct WmFrame;
struct WmScreen;

// The to-destroy list: queueing twice is harmless; a frame destroyed by
// another path must be taken off with wm_unqueue_frame_destroy.
int wm_queue_frame_destroy(WmScreen* screen, WmFrame* frame);
void wm_unqueue_frame_destroy(WmScreen* screen, WmFrame* frame);
// Takes the first queued frame off the list; null when empty.
WmFrame* wm_next_frame_to_destroy(WmScreen* screen);

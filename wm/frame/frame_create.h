// Steps of frame creation kept apart from the main sequence.
#pragma once

struct WmFrame;

// Inner window, shape, resize handles and title bar of a new frame (the
// title bar dropped, and the frame made to fit, when it cannot be made).
void wm_frame_build_inside(WmFrame* frame);

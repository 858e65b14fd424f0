// A seam for tests only; the window manager never sets it. A real server
// cannot be made to run out of memory, and adopting or framing a client
// needs a whole screen set up, so the tests of adoption and map requests put
// a stand-in here: while one is set, wm_frame_create hands it its arguments
// and returns its answer (null: the client could not be framed) instead of
// making a frame.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct WmFrame;

using WmFrameCreateStandIn = WmFrame* (*)(Window client, XWMHints* hints, XWindowAttributes* attributes, int internal);

// Null takes the stand-in away again.
void wm_frame_create_test_seam(WmFrameCreateStandIn stand_in);

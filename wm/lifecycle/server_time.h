// Small services for other modules: a fresh server time and the synthetic
// ConfigureNotify that tells a client where its window now is.
#pragma once

#include <X11/Xlib.h>

// Sends the client a synthetic ConfigureNotify with its root coordinates.
Window wm_send_synthetic_configure(Window window, int x, int y, int width, int height, int border_width, Window above);
// A fresh server time without a triggering event; also kept in wm_last_time.
Time wm_update_timestamp();

// Event dispatch: every event the window manager reads is routed by the
// window it is about, after the toolkit's grab object has seen it.
#pragma once

#include <X11/Xlib.h>

struct MLConnection;

void wm_dispatch_event(XEvent* event);
// The main loop's source of events (timers, inputs and work procedures run
// while it waits).
void wm_next_event(MLConnection* conn, XEvent* event);

void wm_handle_root_event(XEvent* event);
void wm_handle_wm_window_event(XEvent* event);
void wm_handle_input_window_event(XEvent* event);
void wm_handle_new_window_event(XEvent* event, Window window);
void wm_configure_unmanaged(XEvent* event);
void wm_handle_hot_key(XEvent* event);
// Offers the event to the connection's grab object; 1 when it was consumed.
int wm_offer_to_grab_object(XEvent* event);

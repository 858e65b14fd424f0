// The ICCCM properties of a client, read through wm_read_client_property (so
// that values which came with a new client's property list cost no round
// trip) and decoded as the X library's readers of the same names decode them.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xproto.h>

XWMHints* wm_read_wm_hints(Display* display, Window window);  // XFree it
// The same in two steps, for readers that batch their requests: the ask,
// then the hints from its reply (null when absent, malformed or the window
// is gone; XFree them).
xcb_get_property_cookie_t wm_ask_wm_hints(xcb_connection_t* connection, Window window);
XWMHints* wm_take_wm_hints(xcb_connection_t* connection, xcb_get_property_cookie_t asked);
bool wm_read_normal_hints(Display* display, Window window, XSizeHints* hints);
bool wm_read_class_hint(Display* display, Window window, XClassHint* hint);  // XFree both names
bool wm_read_transient_for(Display* display, Window window, Window* leader);
// Any type and format; the value (XFree it) ends in a zero byte.
bool wm_read_text_property(Display* display, Window window, Atom property, XTextProperty* text);
// A format-32 list of windows (XFree it); false when there is none.
bool wm_read_window_list(Display* display, Window window, Atom property, Window** list, int* count);

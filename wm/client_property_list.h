// While a client is being framed, its property names are listed once (one
// round trip); the readers then skip the round trip of every property the
// client does not have. Outside frame creation nothing is listed and every
// read goes to the server.
#pragma once

#include <X11/Xlib.h>

// Lists the window's properties; forgets any earlier list.
void wm_client_properties_list(Display* display, Window window);
void wm_client_properties_forget();
// True only when the window's properties are listed and this one is not
// among them; a reader then takes the property as absent.
bool wm_client_lacks(Window window, Atom property);

// While a client is being framed, its property names are listed once, in the
// same round trip as its attributes and geometry; the readers then skip the
// round trip of every property the client does not have. Outside frame
// creation nothing is listed and every read goes to the server.
#pragma once

#include <X11/Xlib.h>

// Lists the window's properties; forgets any earlier list. With
// `attributes`, the window's attributes and geometry are asked for with the
// list and filled in, as XGetWindowAttributes does; false when they could not
// be read (the window is gone).
bool wm_client_properties_list(Display* display, Window window, XWindowAttributes* attributes = nullptr);
void wm_client_properties_forget();
// True only when the window's properties are listed and this one is not
// among them; a reader then takes the property as absent.
bool wm_client_lacks(Window window, Atom property);

// Reads up to `length` 32-bit units of a client's property. The items (the
// caller frees them with XFree) when the property has this format and this
// type (AnyPropertyType: any type at all), else null with *count 0. A
// property the listed client lacks costs no round trip. `after` gets the
// bytes left unread.
unsigned char* wm_read_client_property(Display* display, Window window, Atom property, long length, Atom type,
                                       int format, unsigned long* count, unsigned long* after = nullptr);

// While a client is being framed, its property names are listed once, in the
// same round trip as its attributes, its geometry, its shape and the values
// of the properties every new frame reads; the readers then take those
// values from that answer and skip the round trip of every property the
// client does not have. Outside frame creation nothing is kept and every
// read goes to the server.
#pragma once

#include <X11/Xlib.h>
#include <xcb/xproto.h>

// What is asked for together with the property list.
struct WmClientProbe {
    XWindowAttributes* attributes = nullptr;  // filled as XGetWindowAttributes does
    const Atom* prefetch = nullptr;           // properties whose values come along
    int prefetch_count = 0;
    int* bounding_shaped = nullptr;  // set to 1 when the client has a bounding shape (SHAPE present)
};

// Lists the window's properties and asks for what `probe` names, all before
// the first reply is read; forgets any earlier list. False when the
// attributes were asked for and could not be read (the window is gone).
bool wm_client_properties_list(Display* display, Window window, const WmClientProbe& probe = {});
void wm_client_properties_forget();
// True only when the window's properties are listed and this one is not
// among them; a reader then takes the property as absent.
bool wm_client_lacks(Window window, Atom property);

// Reads up to `length` 32-bit units of a client's property. The items (the
// caller frees them with XFree; 32-bit items as longs, as the X library
// hands them out) when the property has this format and this type
// (AnyPropertyType: any type at all), else null with *count 0. A property
// the listed client lacks or whose value came with the list costs no round
// trip. `after` gets the bytes left unread.
unsigned char* wm_read_client_property(Display* display, Window window, Atom property, long length, Atom type,
                                       int format, unsigned long* count, unsigned long* after = nullptr);

// A read of a client's property from its start, answered as XGetWindowProperty
// answers it: `type` None when the property is missing; data (XFree it) only
// when the type matches `type` (AnyPropertyType: any type), 32-bit items as
// longs, followed by a zero byte. False when the read failed.
struct WmPropertyValue {
    unsigned char* data = nullptr;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;  // items of `format` bits
    unsigned long after = 0;  // bytes left unread
};
bool wm_get_client_property(Display* display, Window window, Atom property, long length, Atom type,
                            WmPropertyValue* value);

// A window's attributes as XGetWindowAttributes gives them, asked for in
// two requests (GetWindowAttributes and GetGeometry) whose replies are taken
// later, so that a batch of windows costs one round trip.
struct WmAttributesAsked {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
};
WmAttributesAsked wm_ask_window_attributes(xcb_connection_t* connection, Window window);
// Takes both replies; false when either did not come (the window is gone:
// an ordinary answer, whose error is dropped).
bool wm_take_window_attributes(Display* display, const WmAttributesAsked& asked, XWindowAttributes* out);

// A read of `length` 32-bit units from a property's start answered from a
// GetProperty reply as wm_get_client_property answers it; false when the
// read wants more than the reply brought or memory ran out.
bool wm_property_value_from(const xcb_get_property_reply_t& reply, long length, Atom type, WmPropertyValue* value);

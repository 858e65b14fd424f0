#include "wm/props/client_property_list.h"

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

Window listed_window = None;
std::vector<Atom> listed;   // sorted

// The Visual record of a visual id, as the X library keeps them per screen.
Visual* visual_of(Display* display, VisualID id)
{
    for (int s = 0; s < ScreenCount(display); ++s) {
        Screen* screen = ScreenOfDisplay(display, s);
        for (int d = 0; d < screen->ndepths; ++d)
            for (int v = 0; v < screen->depths[d].nvisuals; ++v)
                if (screen->depths[d].visuals[v].visualid == id) return &screen->depths[d].visuals[v];
    }
    return nullptr;
}

Screen* screen_of(Display* display, Window root)
{
    for (int s = 0; s < ScreenCount(display); ++s)
        if (RootWindow(display, s) == root) return ScreenOfDisplay(display, s);
    return nullptr;
}

void fill_attributes(Display* display, const xcb_get_window_attributes_reply_t& a, const xcb_get_geometry_reply_t& g,
                     XWindowAttributes* out)
{
    *out = XWindowAttributes{};
    out->x = g.x;
    out->y = g.y;
    out->width = g.width;
    out->height = g.height;
    out->border_width = g.border_width;
    out->depth = g.depth;
    out->root = g.root;
    out->screen = screen_of(display, g.root);
    out->visual = visual_of(display, a.visual);
    out->c_class = a._class;
    out->bit_gravity = a.bit_gravity;
    out->win_gravity = a.win_gravity;
    out->backing_store = a.backing_store;
    out->backing_planes = a.backing_planes;
    out->backing_pixel = a.backing_pixel;
    out->save_under = a.save_under;
    out->colormap = a.colormap;
    out->map_installed = a.map_is_installed;
    out->map_state = a.map_state;
    out->all_event_masks = a.all_event_masks;
    out->your_event_mask = a.your_event_mask;
    out->do_not_propagate_mask = a.do_not_propagate_mask;
    out->override_redirect = a.override_redirect;
}

// A reply and its error are the caller's; the error is dropped here, as a
// window that is gone is an ordinary answer.
template <typename Reply>
Reply* take(Reply* reply, xcb_generic_error_t** error)
{
    std::free(*error);
    *error = nullptr;
    return reply;
}

}  // namespace

bool wm_client_properties_list(Display* display, Window window, XWindowAttributes* attributes)
{
    wm_client_properties_forget();
    xcb_connection_t* connection = XGetXCBConnection(display);
    const auto id = static_cast<xcb_window_t>(window);
    // All three requests go out before the first reply is read.
    const xcb_list_properties_cookie_t list_cookie = xcb_list_properties(connection, id);
    xcb_get_window_attributes_cookie_t attributes_cookie{};
    xcb_get_geometry_cookie_t geometry_cookie{};
    if (attributes) {
        attributes_cookie = xcb_get_window_attributes(connection, id);
        geometry_cookie = xcb_get_geometry(connection, id);
    }
    xcb_generic_error_t* error = nullptr;
    xcb_list_properties_reply_t* list = take(xcb_list_properties_reply(connection, list_cookie, &error), &error);
    bool alive = true;
    if (attributes) {
        xcb_get_window_attributes_reply_t* a =
            take(xcb_get_window_attributes_reply(connection, attributes_cookie, &error), &error);
        xcb_get_geometry_reply_t* g = take(xcb_get_geometry_reply(connection, geometry_cookie, &error), &error);
        alive = a && g;
        if (alive) fill_attributes(display, *a, *g, attributes);
        std::free(a);
        std::free(g);
    }
    // A window without properties and one that is gone both give no list;
    // for a window that is gone every read would fail anyway.
    if (list) {
        const xcb_atom_t* atoms = xcb_list_properties_atoms(list);
        const int count = xcb_list_properties_atoms_length(list);
        try {
            if (count > 0) listed.assign(atoms, atoms + count);
        } catch (...) {
            listed.clear();
            std::free(list);
            return alive;   // no list: every reader asks the server
        }
        std::free(list);
    }
    std::sort(listed.begin(), listed.end());
    listed_window = window;
    return alive;
}

void wm_client_properties_forget()
{
    listed_window = None;
    listed.clear();
}

bool wm_client_lacks(Window window, Atom property)
{
    return window != None && window == listed_window && !std::binary_search(listed.begin(), listed.end(), property);
}

unsigned char* wm_read_client_property(Display* display, Window window, Atom property, long length, Atom type,
                                       int format, unsigned long* count, unsigned long* after)
{
    *count = 0;
    if (after) *after = 0;
    if (!display || property == None || wm_client_lacks(window, property)) return nullptr;
    Atom actual_type = None;
    int actual_format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, length, False, type, &actual_type, &actual_format, &items,
                           &left, &data) != Success)
        return nullptr;
    const bool type_matches = type == AnyPropertyType ? actual_type != None : actual_type == type;
    if (!data || !type_matches || actual_format != format) {
        if (data) XFree(data);
        return nullptr;
    }
    *count = items;
    if (after) *after = left;
    return data;
}

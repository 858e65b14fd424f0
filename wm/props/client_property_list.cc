/*
 * A cache used while one client window is being framed. wm_client_properties_list sends every
 * request first (the property list, optionally attributes and geometry, GetProperty for each
 * prefetched atom, and a SHAPE QueryExtents) and only then reads the replies. It keeps the sorted
 * atom list and the arrived replies in file state keyed by listed_window. wm_get_client_property
 * and wm_read_client_property check that state first and fall back to XGetWindowProperty.
 * wm_client_properties_forget frees the replies and clears the state, and each new listing forgets
 * the previous one first.
 */
#include "wm/props/client_property_list.h"

#include <X11/Xlib-xcb.h>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Units of each prefetched value: every ICCCM hint and any usual name whole.
constexpr uint32_t kPrefetchUnits = 256;

// None means no list is held; readers use the cached state only for this window.
Window listed_window = None;
std::vector<Atom> listed;  // sorted
// The replies are malloc'd by libxcb and owned here until forget_prefetched frees them. The search
// through them is linear.
std::vector<std::pair<Atom, xcb_get_property_reply_t*>> prefetched;

// The SHAPE extension's QueryExtents, sent through libxcb's generic request
// entry: its reply carries the bounding-shaped flag in its ninth byte.
xcb_extension_t shape_extension = {"SHAPE", 0};
constexpr uint8_t kShapeQueryExtents = 5;
constexpr size_t kBoundingShapedByte = 8;

// Leaves major, minor and length at zero because xcb_send_request fills the header from the
// extension and opcode. Returns the sequence number, which is later passed to xcb_wait_for_reply.
unsigned int send_shape_query(xcb_connection_t* connection, xcb_window_t window) {
    struct {
        uint8_t major, minor;
        uint16_t length;
        uint32_t window;
    } request{0, 0, 0, window};
    // xcb_send_request may write into the two iovecs before the pointer it gets, which is why the
    // request starts at parts[2].
    iovec parts[4] = {};  // libxcb uses the two before the request's own
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    // Two iovecs are counted: the request and the empty parts[3]. The request is checked, so an
    // error comes back through xcb_wait_for_reply and not as an event. isvoid is 0 because a reply
    // is expected.
    const xcb_protocol_request_t protocol{2, &shape_extension, kShapeQueryExtents, 0};
    return xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &protocol);
}

// The Visual record of a visual id, as the X library keeps them per screen.
Visual* visual_of(Display* display, VisualID id) {
    for (int s = 0; s < ScreenCount(display); ++s) {
        Screen* screen = ScreenOfDisplay(display, s);
        for (int d = 0; d < screen->ndepths; ++d)
            for (int v = 0; v < screen->depths[d].nvisuals; ++v)
                if (screen->depths[d].visuals[v].visualid == id) return &screen->depths[d].visuals[v];
    }
    return nullptr;
}

// Returns null when the root belongs to no screen of this display.
Screen* screen_of(Display* display, Window root) {
    for (int s = 0; s < ScreenCount(display); ++s)
        if (RootWindow(display, s) == root) return ScreenOfDisplay(display, s);
    return nullptr;
}

// Merges the two replies into the layout XGetWindowAttributes returns: position, size and depth
// come from the geometry reply, the rest from the attributes reply.
void fill_attributes(Display* display, const xcb_get_window_attributes_reply_t& a, const xcb_get_geometry_reply_t& g,
                     XWindowAttributes* out) {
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
Reply* take(Reply* reply, xcb_generic_error_t** error) {
    std::free(*error);
    *error = nullptr;
    return reply;
}

void forget_prefetched() {
    for (auto& [atom, reply] : prefetched) std::free(reply);
    prefetched.clear();
}

// Answers only for the listed window, and None never matches, so nothing cached is used once the
// state has been forgotten.
const xcb_get_property_reply_t* prefetched_value(Window window, Atom property) {
    if (window == None || window != listed_window) return nullptr;
    for (const auto& [atom, reply] : prefetched)
        if (atom == property) return reply;
    return nullptr;
}

}  // namespace

// Only sends the two requests; no reply is read here.
WmAttributesAsked wm_ask_window_attributes(xcb_connection_t* connection, Window window) {
    const auto id = static_cast<xcb_window_t>(window);
    return {xcb_get_window_attributes(connection, id), xcb_get_geometry(connection, id)};
}

bool wm_take_window_attributes(Display* display, const WmAttributesAsked& asked, XWindowAttributes* out) {
    xcb_connection_t* connection = XGetXCBConnection(display);
    xcb_generic_error_t* error = nullptr;
    xcb_get_window_attributes_reply_t* a =
        take(xcb_get_window_attributes_reply(connection, asked.attributes, &error), &error);
    xcb_get_geometry_reply_t* g = take(xcb_get_geometry_reply(connection, asked.geometry, &error), &error);
    // Both replies must have come; one alone counts as a window that is gone.
    const bool alive = a && g;
    if (alive) fill_attributes(display, *a, *g, out);
    std::free(a);
    std::free(g);
    return alive;
}

// Example: a prefetch of 256 units brings 1024 bytes of a 1500-byte property, leaving bytes_after
// 476. A read of 300 units wants 1200 bytes, more than were fetched, so the result is false and
// the caller asks the server. A read of 100 units wants 400 bytes: 100 format-32 items, with after
// 1500 - 400 = 1100. A negative length wants nothing.
bool wm_property_value_from(const xcb_get_property_reply_t& reply, long length, Atom type, WmPropertyValue* value) {
    const unsigned long fetched = static_cast<unsigned long>(xcb_get_property_value_length(&reply));
    const unsigned long wanted = 4UL * static_cast<unsigned long>(std::max(length, 0L));
    if (reply.bytes_after > 0 && wanted > fetched) return false;
    *value = WmPropertyValue{};
    value->type = reply.type;
    value->format = reply.format;
    const unsigned long total = fetched + reply.bytes_after;
    // A missing property is a success with type None, as XGetWindowProperty reports it.
    if (reply.type == XCB_NONE) return true;
    // On a type mismatch no data is returned and every byte counts as unread.
    if (type != AnyPropertyType && reply.type != type) {
        value->after = total;
        return true;
    }
    const unsigned long unit = reply.format == 32 ? 4 : reply.format == 16 ? 2 : 1;
    // Rounds down to whole items: 7 bytes of format 16 give 6 bytes and 3 items.
    const unsigned long bytes = std::min(total, wanted) / unit * unit;
    const unsigned long items = bytes / unit;
    const auto* source = static_cast<const uint8_t*>(xcb_get_property_value(&reply));
    // Each format-32 item is widened to a long, so the buffer is larger than the wire data.
    const unsigned long size = reply.format == 32 ? items * sizeof(long) : bytes;
    // The extra byte holds the trailing zero that follows every value.
    auto* data = static_cast<unsigned char*>(std::malloc(size + 1));
    if (!data) return false;
    if (reply.format == 32) {
        for (unsigned long i = 0; i < items; ++i) {
            uint32_t word;
            std::memcpy(&word, source + 4 * i, 4);
            const long item = word;  // zero-extended, as the X library hands out 32-bit items
            std::memcpy(data + i * sizeof(long), &item, sizeof(long));
        }
    } else {
        std::memcpy(data, source, bytes);
    }
    data[size] = 0;
    value->data = data;
    value->count = items;
    value->after = total - bytes;
    return true;
}

// xcb_get_extension_data, with its possible first round trip, is called before the batch.
// *bounding_shaped is reset so it reads 0 whenever the query is not sent or fails.
bool wm_client_properties_list(Display* display, Window window, const WmClientProbe& probe) {
    wm_client_properties_forget();
    xcb_connection_t* connection = XGetXCBConnection(display);
    const auto id = static_cast<xcb_window_t>(window);
    // Known before the batch: the first time asks the server once.
    const xcb_query_extension_reply_t* shape =
        probe.bounding_shaped ? xcb_get_extension_data(connection, &shape_extension) : nullptr;
    if (probe.bounding_shaped) *probe.bounding_shaped = 0;

    // Every request goes out before the first reply is read.
    const xcb_list_properties_cookie_t list_cookie = xcb_list_properties(connection, id);
    WmAttributesAsked attributes{};
    if (probe.attributes) attributes = wm_ask_window_attributes(connection, window);
    std::vector<xcb_get_property_cookie_t> value_cookies;
    // A negative prefetch_count asks for nothing.
    value_cookies.reserve(static_cast<size_t>(std::max(probe.prefetch_count, 0)));
    for (int i = 0; i < probe.prefetch_count; ++i)
        value_cookies.push_back(xcb_get_property(connection, 0, id, static_cast<xcb_atom_t>(probe.prefetch[i]),
                                                 XCB_GET_PROPERTY_TYPE_ANY, 0, kPrefetchUnits));
    // The shape query is sent only when the caller asked for it and the server has SHAPE.
    const bool ask_shape = shape && shape->present;
    const unsigned int shape_sequence = ask_shape ? send_shape_query(connection, id) : 0;

    xcb_generic_error_t* error = nullptr;
    xcb_list_properties_reply_t* list = take(xcb_list_properties_reply(connection, list_cookie, &error), &error);
    const bool alive = !probe.attributes || wm_take_window_attributes(display, attributes, probe.attributes);
    prefetched.reserve(value_cookies.size());
    for (size_t i = 0; i < value_cookies.size(); ++i) {
        // A value that did not come (the window is gone) is read from the server if asked for.
        xcb_get_property_reply_t* reply = take(xcb_get_property_reply(connection, value_cookies[i], &error), &error);
        // Each reply is paired with its atom by index. A value that failed is not cached, so its
        // reader goes to the server.
        if (reply) prefetched.emplace_back(probe.prefetch[i], reply);
    }
    if (ask_shape) {
        auto* reply = static_cast<uint8_t*>(take(xcb_wait_for_reply(connection, shape_sequence, &error), &error));
        // A missing reply leaves the flag at 0.
        if (reply && reply[kBoundingShapedByte]) *probe.bounding_shaped = 1;
        std::free(reply);
    }
    // A window without properties and one that is gone both give no list;
    // for a window that is gone every read would fail anyway.
    if (list) {
        const xcb_atom_t* atoms = xcb_list_properties_atoms(list);
        const int count = xcb_list_properties_atoms_length(list);
        // If copying the atoms fails, the function returns before listed_window is set, so neither
        // the list nor the prefetched replies are ever consulted.
        try {
            listed.assign(atoms, atoms + count);
        } catch (...) {
            listed.clear();
            std::free(list);
            return alive;  // no list: every reader asks the server
        }
        std::free(list);
    }
    // Sorted for the binary search in wm_client_lacks. With no list, `listed` stays empty and
    // every property of this window then reads as absent.
    std::sort(listed.begin(), listed.end());
    listed_window = window;
    return alive;
}

void wm_client_properties_forget() {
    listed_window = None;
    listed.clear();
    forget_prefetched();
}

// A true answer requires a list for exactly this window, so an unlisted window is never reported
// as lacking anything.
bool wm_client_lacks(Window window, Atom property) {
    return window != None && window == listed_window && !std::binary_search(listed.begin(), listed.end(), property);
}

// The order is: a listed absence returns true with type None and no round trip; then a cached
// reply that can answer the read; otherwise the server.
bool wm_get_client_property(Display* display, Window window, Atom property, long length, Atom type,
                            WmPropertyValue* value) {
    *value = WmPropertyValue{};
    if (!display || property == None) return false;
    if (wm_client_lacks(window, property)) return true;
    if (const xcb_get_property_reply_t* reply = prefetched_value(window, property))
        if (wm_property_value_from(*reply, length, type, value)) return true;
    return XGetWindowProperty(display, window, property, 0, length, False, type, &value->type, &value->format,
                              &value->count, &value->after, &value->data) == Success;
}

unsigned char* wm_read_client_property(Display* display, Window window, Atom property, long length, Atom type,
                                       int format, unsigned long* count, unsigned long* after) {
    *count = 0;
    if (after) *after = 0;
    WmPropertyValue value;
    if (!wm_get_client_property(display, window, property, length, type, &value)) return nullptr;
    // With AnyPropertyType only a missing property (type None) is refused. Otherwise the type and
    // the format must both match: a format-8 value read as format 32 gives null and count 0.
    const bool type_matches = type == AnyPropertyType ? value.type != None : value.type == type;
    if (!value.data || !type_matches || value.format != format) {
        if (value.data) XFree(value.data);
        return nullptr;
    }
    *count = value.count;
    if (after) *after = value.after;
    return value.data;
}

// Adoption of the windows that are already mapped when the window manager
// starts: each client's top-level window is framed; a client's icon window
// that was mapped beside it is unmapped instead.
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/xproto.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "toolkit/runtime/messages.h"
#include "toolkit/object/object.h"
#include "wm/frame/frame.h"
#include "wm/props/client_property_list.h"
#include "wm/props/icccm_readers.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

void wm_adopt_plan(WmAdoptChild* children, int count) {
    std::vector<bool> listed(static_cast<size_t>(count), true);
    for (int i = 0; i < count; ++i) children[i].frame = children[i].unmap = 0;
    for (int i = 0; i < count; ++i) {
        WmAdoptChild& child = children[i];
        if (!listed[i]) continue;
        if (XWMHints* hints = child.hints; hints && (hints->flags & IconWindowHint)) {
            if (hints->icon_window == None) {
                hints->flags &= ~IconWindowHint;
            } else {
                for (int j = 0; j < count; ++j) {
                    // A window is never its own icon.
                    if (j == i || !listed[j] || children[j].window != hints->icon_window) continue;
                    children[j].unmap = 1;
                    listed[j] = false;
                    break;
                }
            }
        }
        if (!child.readable || child.map_state == IsUnmapped || child.override_redirect) listed[i] = false;
    }
    for (int i = 0; i < count; ++i)
        if (listed[i]) children[i].frame = 1;
}

namespace {

// Windows of the window manager's own are never adopted or unmapped: its
// screen windows and every window of a toolkit object it made (the icon
// box's frame, the menus posted so far and the pinned copies of tear-off
// menus), known without asking the server.
bool owned_by_us(const WmScreen* screen, Window window) {
    if (window == screen->wm_window || window == screen->icon_popup || window == screen->blocker) return true;
    int tag = -1;
    return MLLookupHashTable(wm_conn->window_table, window, &tag) && tag == MLHashTypeObject;
}

// The root's children, bottom first. The reply counts them in 16 bits, so
// the count is taken from the reply's length (one word per child): a root
// with 65,536 children or more is read whole instead of leaving words behind
// that the next reply would be read from.
bool root_children(Display* display, Window root, std::vector<Window>* children) {
    xcb_connection_t* connection = XGetXCBConnection(display);
    xcb_query_tree_reply_t* reply =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, static_cast<xcb_window_t>(root)), nullptr);
    if (!reply) return false;
    const xcb_window_t* ids = xcb_query_tree_children(reply);
    try {
        children->assign(ids, ids + reply->length);
    } catch (const std::bad_alloc&) {
        std::free(reply);
        return false;
    }
    std::free(reply);
    return true;
}

}  // namespace

int wm_adopt_windows(WmScreen* screen) {
    Display* display = wm_conn->display;
    std::vector<Window> windows;
    if (!root_children(display, screen->root, &windows)) return 0;
    if (windows.empty()) return 1;
    const size_t count = windows.size();

    // What the plan needs of every child is asked for in one batch: all the
    // requests go out before the first reply is read.
    struct Asked {
        Window window;
        WmAttributesAsked attributes;
        xcb_get_property_cookie_t hints;
    };
    std::vector<Asked> asked;
    std::vector<WmAdoptChild> children;
    std::vector<XWindowAttributes> attributes;
    try {
        asked.reserve(count);
        children.reserve(count);
        attributes.reserve(count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    xcb_connection_t* connection = XGetXCBConnection(display);
    for (size_t i = 0; i < count; ++i)
        if (!owned_by_us(screen, windows[i]))
            asked.push_back({windows[i], wm_ask_window_attributes(connection, windows[i]),
                             wm_ask_wm_hints(connection, windows[i])});
    for (const Asked& ask : asked) {
        // A child that is gone meanwhile is an ordinary answer: unreadable.
        WmAdoptChild child{};
        child.window = ask.window;
        XWindowAttributes attrs{};
        child.readable = wm_take_window_attributes(display, ask.attributes, &attrs);
        child.hints = wm_take_wm_hints(connection, ask.hints);
        child.map_state = attrs.map_state;
        child.override_redirect = attrs.override_redirect;
        children.push_back(child);
        attributes.push_back(attrs);
    }

    wm_adopt_plan(children.data(), static_cast<int>(children.size()));
    for (size_t i = 0; i < children.size(); ++i) {
        WmAdoptChild& child = children[i];
        if (child.unmap && child.map_state != IsUnmapped) XUnmapWindow(display, child.window);
        if (!child.frame) {
            if (child.hints) XFree(child.hints);
            continue;
        }
        // Bottom first, as the server stacks them; a made frame keeps the hints.
        if (!wm_frame_create(child.window, child.hints, &attributes[i], 0)) {
            msg_print(msg_WM, MSG_NO_PROGRAM, MSG_COMMON_NOMEM, "wm", "window frame");
            XMapWindow(display, child.window);
            if (child.hints) XFree(child.hints);
        }
    }
    return 1;
}

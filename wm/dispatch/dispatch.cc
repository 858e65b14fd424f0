// The router: the server time is noted, the toolkit's grab object sees the
// event first, and then the window the event is about decides who gets it.
#include <cstdio>

#include "toolkit/display/connection.h"
#include "toolkit/display/keyboard.h"
#include "toolkit/events/events.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"
#include "wm/dispatch/dispatch.h"
#include "wm/dynamics/dynamics.h"
#include "wm/frame/frame.h"
#include "wm/icon/icon.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"
#include "wm/colormap/colormap.h"

namespace {

// Copies the server timestamp of each event type that carries one into wm_last_time; any other
// type, such as Expose or MapRequest, leaves the last noted time unchanged.
void note_server_time(const XEvent* event) {
    switch (event->type) {
    case KeyPress:
    case KeyRelease: wm_last_time = event->xkey.time; break;
    case ButtonPress:
    case ButtonRelease: wm_last_time = event->xbutton.time; break;
    case MotionNotify: wm_last_time = event->xmotion.time; break;
    case EnterNotify:
    case LeaveNotify: wm_last_time = event->xcrossing.time; break;
    case PropertyNotify: wm_last_time = event->xproperty.time; break;
    case SelectionClear: wm_last_time = event->xselectionclear.time; break;
    case SelectionRequest: wm_last_time = event->xselectionrequest.time; break;
    case SelectionNotify: wm_last_time = event->xselection.time; break;
    }
}

// Prints one verbose trace line per routed record. A record under the frame tag is labelled
// "client", and an object of the frame class under the object tag is labelled "frame"; both show
// the frame's title. Icons show their name, and anything else shows only its address and window.
void trace_record(MLObject* record, int tag) {
    auto address = reinterpret_cast<unsigned long>(record);
    if (tag == WmHashTypeFrame || record->class_rec == wmFrameClassPtr) {
        const char* title = static_cast<WmFrame*>(record)->title;
        std::printf("    >>> %s 0x%lx (%s), win 0x%lx\n", tag == WmHashTypeFrame ? "client" : "frame", address,
                    title ? title : "", record->window);
    } else if (const WmIconObject* icon = wm_icon_of(record)) {
        const char* label = icon->name;
        std::printf("    >>> icon 0x%lx (%s), win 0x%lx\n", address, label ? label : "", record->window);
    } else {
        std::printf("    >>> object 0x%lx, win 0x%lx\n", address, record->window);
    }
}

// Colormap windows listed by clients; true when the event is used up here.
bool route_colormap_window(XEvent* event, Window window) {
    // Only destroy and colormap notifications can concern a colormap window that a client listed;
    // every other event goes on to the normal routing.
    if (event->type != DestroyNotify && event->type != ColormapNotify) return false;
    bool listed = MLLookupHashTable(wm_cmw_table, window, nullptr) != nullptr;
    // A ColormapNotify is used up here even when its window is not listed, so it never reaches the
    // window table.
    if (event->type == ColormapNotify) {
        if (listed) wm_colormap_handle_event(event);
        return true;
    }
    // A destroyed listed window is dropped from the colormap bookkeeping, and false is still
    // returned so the DestroyNotify goes on to whoever owns that window in the window table.
    if (listed) wm_colormap_unregister_window(window, 0, 1);
    return false;
}

// Hands a window-table hit to the owner its tag names. Plain objects and frames go through the
// toolkit's event handler, icon windows go to the icon module and resize-handle windows go to the
// resize code. Any other tag drops the event.
void route_table_entry(XEvent* event, void* record, int tag) {
    switch (tag) {
    case MLHashTypeObject:
    case WmHashTypeFrame: {
        auto* object = static_cast<MLObject*>(record);
        if (wm_verbose) trace_record(object, tag);
        // The exposed flag is set before the handler runs, so the handler already sees the object
        // as exposed on this Expose.
        if (event->type == Expose) object->flags |= MLObjectExposed;
        _MLCallEventHandler(object, event);
        break;
    }
    case WmHashTypeIcon: wm_icon_dispatch_icon_window(record, event); break;
    case WmHashTypeResizeHandle:
        wm_resize_dispatch(static_cast<WmFrame*>(static_cast<MLObject*>(record)), event);
        break;
    }
}

// For windows missing from the window table, the order of tests matters: root first, then the
// window manager's own window, the icon popup (only while it shows an icon), and the blocker.
// Anything else is treated as a new or unmanaged window.
void route_unlisted_window(XEvent* event, Window window) {
    WmScreen* screen = wm_sinfo;
    // Without screen info, the display's default root is still recognised, so root events are
    // handled before a screen exists.
    Window root = screen ? screen->root : DefaultRootWindow(wm_conn->display);
    if (window == root) {
        wm_handle_root_event(event);
    } else if (screen && window == screen->wm_window) {
        wm_handle_wm_window_event(event);
    } else if (screen && window == screen->icon_popup && screen->icon_popup_icon) {
        MLObject* icon = screen->icon_popup_icon;
        _MLCallEventHandler(icon, event);
    } else if (screen && window == screen->blocker) {
        wm_handle_input_window_event(event);
    } else {
        wm_handle_new_window_event(event, window);
    }
}

}  // namespace

// With no connection, the handler is passed a null grab object; any nonzero result from the
// handler counts as consumed and becomes 1.
int wm_offer_to_grab_object(XEvent* event) {
    MLObject* grab = wm_conn ? wm_conn->grab_object : nullptr;
    return _MLCallEventHandler(grab, event) != 0;
}

void wm_next_event(MLConnection* conn, XEvent* event) { MLNextEvent(conn, event); }

// The order of steps is fixed. The time is noted first, then keyboard remaps are applied, then the
// grab object may take the event, then colormap windows, the window table and finally the
// unlisted-window routes are tried.
void wm_dispatch_event(XEvent* event) {
    if (!wm_conn) return;
    note_server_time(event);
    // MappingNotify is never offered to the grab object or to any window; it only refreshes the
    // keyboard maps.
    if (event->type == MappingNotify) {
        // Xlib's own map serves key grabs and look-ups; the toolkit keeps its copy.
        XRefreshKeyboardMapping(&event->xmapping);
        MLRefreshKeyboardMapping(wm_conn, &event->xmapping);
        return;
    }
    if (wm_offer_to_grab_object(event)) return;
    Window window = MLWindowOfEvent(wm_conn, event);
    if (window == None) return;
    // A DestroyNotify on a listed colormap window falls through here after unregistering, so the
    // table lookup below still sees it.
    if (route_colormap_window(event, window)) return;
    int tag = -1;
    // The lookup fills tag with the kind of record stored for the window; -1 stays only when
    // nothing is found.
    if (void* record = MLLookupHashTable(wm_conn->window_table, window, &tag)) {
        route_table_entry(event, record, tag);
        return;
    }
    route_unlisted_window(event, window);
}

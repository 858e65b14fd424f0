// Windows the window manager does not manage: new clients asking to be
// mapped, and configure requests that are honoured as asked.
#include <cstdio>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "toolkit/object/object.h"
#include "wm/dispatch/dispatch.h"
#include "wm/frame/frame.h"
#include "wm/lifecycle/wm.h"

namespace {

// Frames a window that asked to be mapped, holding a server grab so the window cannot change under
// the framing.
void map_request(Window window) {
    Display* display = wm_conn->display;
    // Only a grab taken by this call is released at the end; if the server was already grabbed,
    // the outer holder keeps its grab.
    int grabbed = wm_test_and_grab_server();
    // When framing fails but the window still exists, it is mapped bare so the client is not left
    // waiting for a map that never comes.
    if (!wm_frame_create(window, nullptr, nullptr, 0) && wm_window_exists(display, window)) {
        std::fprintf(stderr, "wm:  no memory for framing window 0x%lx\n", window);
        XMapWindow(display, window);
    }
    if (grabbed) wm_ungrab_server();
}

}  // namespace

// Only MapRequest and ConfigureRequest are acted on; other events on unknown windows are dropped.
void wm_handle_new_window_event(XEvent* event, Window window) {
    if (event->type == MapRequest)
        map_request(window);
    else if (event->type == ConfigureRequest)
        wm_configure_unmanaged(event);
}

// Grants a configure request exactly as asked. Every field is copied, and XConfigureWindow uses
// only those named in value_mask.
void wm_configure_unmanaged(XEvent* event) {
    XConfigureRequestEvent* request = &event->xconfigurerequest;
    XWindowChanges changes{};
    changes.x = request->x;
    changes.y = request->y;
    changes.width = request->width;
    changes.height = request->height;
    changes.border_width = request->border_width;
    changes.sibling = request->above;
    changes.stack_mode = request->detail;
    if (request->value_mask & CWSibling) {
        int tag = -1;
        void* record = MLLookupHashTable(wm_conn->window_table, request->above, &tag);
        // When the requested sibling is a client window registered under the frame tag, the
        // frame's window is put in its place, so stacking is asked relative to the frame's window
        // rather than the client window.
        if (record && tag == WmHashTypeFrame) changes.sibling = static_cast<MLObject*>(record)->window;
    }
    XConfigureWindow(wm_conn->display, request->window, static_cast<unsigned int>(request->value_mask), &changes);
}

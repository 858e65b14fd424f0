/*
 * Gives other modules two services: a fresh server time and a synthetic ConfigureNotify sent to a
 * client window. wm_update_timestamp gets the time by making a zero-length append to a property on
 * the window manager's own window and reading the PropertyNotify that follows. It stores the
 * result in wm_last_time and returns that stored value whenever no connection, screen or window is
 * set up.
 */
#include "wm/lifecycle/server_time.h"

#include <X11/Xatom.h>

#include "toolkit/display/connection.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

Time wm_update_timestamp() {
    if (!wm_conn || !wm_sinfo || !wm_sinfo->wm_window) return wm_last_time;
    Display* display = wm_conn->display;
    Window window = wm_sinfo->wm_window;
    // Appending nothing still makes the server report a PropertyNotify with
    // its time; one round trip brings it in.
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XSync(display, False);
    XEvent event;
    // If no PropertyNotify is queued for the window, wm_last_time stays as it was and the old time
    // is returned.
    if (XCheckTypedWindowEvent(display, window, PropertyNotify, &event)) wm_last_time = event.xproperty.time;
    return wm_last_time;
}

Window wm_send_synthetic_configure(Window window, int x, int y, int width, int height, int border_width, Window above) {
    // Zero-initialised, so fields not set below are 0. Both event and window are the client's
    // window, and the function returns that window unchanged.
    XEvent event{};
    XConfigureEvent* configure = &event.xconfigure;
    configure->type = ConfigureNotify;
    configure->event = window;
    configure->window = window;
    configure->x = x;
    configure->y = y;
    configure->width = width;
    configure->height = height;
    configure->border_width = border_width;
    configure->above = above;
    configure->override_redirect = False;
    XSendEvent(wm_conn->display, window, False, StructureNotifyMask, &event);
    return window;
}

// The counted server grab that all window-manager code shares: nested grabs
// are reported, and inner code that finds a grab held leaves it alone.
#include "toolkit/display/connection.h"
#include "toolkit/runtime/messages.h"
#include "wm/lifecycle/wm.h"

void wm_grab_server_raw(Display* display) {
    int before = wm_server_grab_count++;
    if (before != 0) msg_print(msg_WM, MSG_NO_PROGRAM, MSG_WM_BADGRAB, before);
    XGrabServer(display);
    XFlush(display);
}

void wm_grab_server() {
    if (wm_conn) wm_grab_server_raw(wm_conn->display);
}

void wm_ungrab_server() {
    int before = wm_server_grab_count--;
    if (before != 1) msg_print(msg_WM, MSG_NO_PROGRAM, MSG_WM_BADUNGRAB, before);
    if (!wm_conn) return;
    XUngrabServer(wm_conn->display);
    XFlush(wm_conn->display);
}

int wm_test_and_grab_server() {
    if (wm_server_grab_count != 0) return 0;
    wm_server_grab_count = 1;
    if (wm_conn) XGrabServer(wm_conn->display);
    return 1;
}

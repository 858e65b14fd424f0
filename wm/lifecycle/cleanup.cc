// The ways out: quit (clean-up, then exit) and the clean-up that gives every
// client back and releases the root so another window manager can start.
#include <X11/Xatom.h>
#include <unistd.h>
#include <cstdlib>

#include "toolkit/display/connection.h"
#include "toolkit/shell/motif_hints.h"
#include "wm/icon/icon.h"
#include "wm/resources/resources.h"
#include "wm/frame/frame.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"
#include "wm/colormap/colormap.h"

void wm_close_display() {
    MLConnection* conn = wm_conn;
    wm_conn = nullptr;
    if (conn && conn->display) XCloseDisplay(conn->display);
}

void wm_exit(int status) {
    wm_close_display();
    sleep(1);
    std::exit(status);
}

void wm_done() {
    wm_cleanup();
    wm_exit(0);
}

void wm_cleanup() {
    if (!wm_conn || !wm_conn->display) return;
    Display* display = wm_conn->display;
    wm_grab_server();
    if (WmScreen* screen = wm_sinfo) {
        XSetInputFocus(display, screen->root, RevertToPointerRoot, CurrentTime);
        wm_colormap_install(nullptr);
        if (screen->icon_popup_icon) wm_icon_drop_menu(screen->icon_popup_icon, 1);
        wm_frame_release_all(screen);
        if (wm_atoms[WM_ATOM_QOR_WM_RUNNING]) XDeleteProperty(display, screen->root, wm_atoms[WM_ATOM_QOR_WM_RUNNING]);
        XDeleteProperty(display, screen->root, XA_WM_ICON_SIZE);
        if (wm_resources.motifWmInfo) MLSetMotifWmInfo(wm_conn, screen->root, nullptr);
        XSelectInput(display, screen->root, 0);  // gives up substructure redirection
    }
    wm_ungrab_server();
}

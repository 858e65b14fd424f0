// X error handlers. They only record: Xlib forbids requests from inside an
// error handler, so a frame whose client could not be killed is queued for
// the main loop to destroy.
#include <X11/Xlibint.h>  // the display's cursor font
#include <X11/Xproto.h>
#include <cstdio>

#include "toolkit/display/connection.h"
#include "toolkit/display/xerror_print.h"
#include "toolkit/events/events.h"
#include "toolkit/runtime/messages.h"
#include "toolkit/object/object.h"
#include "wm/lifecycle/destroy_queue.h"
#include "wm/frame/frame.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {

bool is_cursor_font(Display* display, XID resource) {
    // The cursor font is the one Xlib opened for XCreateFontCursor.
    return display->cursor_font != None && resource == display->cursor_font;
}

void queue_killed_frame(XID window) {
    if (!wm_conn || !wm_sinfo) return;
    int tag = -1;
    void* record = MLLookupHashTable(wm_conn->window_table, window, &tag);
    if (!record || tag != WmHashTypeFrame) return;
    if (static_cast<MLObject*>(record)->class_rec != wmFrameClassPtr) return;
    wm_queue_frame_destroy(wm_sinfo, static_cast<WmFrame*>(record));
}

}  // namespace

int wm_probe_error_handler(Display*, XErrorEvent*) {
    wm_probe_failed = 1;
    return 0;
}

int wm_other_wm_running(Display* display) {
    wm_probe_failed = 0;
    XSetErrorHandler(wm_probe_error_handler);
    XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
    XSync(display, False);
    XSetErrorHandler(wm_catch_xerrors);
    return wm_probe_failed;
}

int wm_catch_xerrors(Display* display, XErrorEvent* error) {
    switch (error->request_code) {
    case X_CreateGlyphCursor:
        if (is_cursor_font(display, error->resourceid)) {
            wm_cursor_font_failed = 1;
            return 0;
        }
        break;
    case X_KillClient: queue_killed_frame(error->resourceid); return 0;
    case X_OpenFont:
        if (error->error_code == BadName && is_cursor_font(display, error->resourceid)) {
            wm_cursor_font_failed = 1;
            return 0;
        }
        break;
    case X_GetGeometry: return 0;
    case X_CloseFont:
        if (error->error_code == BadFont) return 0;
        break;
    case X_SetInputFocus:
        if (error->error_code == BadMatch) return 0;
        break;
    }
    if (error->error_code == BadWindow) return 0;
    MLPrintDefaultErrorMessage(display, error, stderr);
    return 0;
}

int wm_io_error_handler(Display*) {
    // The display is gone: nothing may touch it again, so the clean-up finds
    // no connection and the program just ends.
    msg_print(msg_WM, MSG_NO_PROGRAM, MSG_COMMON_XKILLED);
    wm_conn = nullptr;
    wm_done();
}

bool wm_window_exists(Display* display, Window window) {
    Window root;
    int x, y;
    unsigned int width, height, border, depth;
    return XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) != 0;
}

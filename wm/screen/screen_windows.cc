// The window manager's own windows (its named window, which also shows the
// feedback of moves and resizes; the icon title popup; the full-screen
// blocker), the labels of the named window, and the root properties that
// announce the window manager.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>
#include <cstring>

#include "toolkit/drawing/builtin_bitmaps.h"
#include "toolkit/display/connection.h"
#include "toolkit/shell/motif_hints.h"
#include "wm/props/client_property_list.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {

bool click_policy() { return wm_resources.keyboardFocusPolicy == WM_FOCUS_CLICK; }

// Attributes shared by the named window and the popup.
unsigned long drawn_window_attributes(const WmScreen* screen, XSetWindowAttributes* attributes) {
    MLConnection* conn = wm_conn;
    unsigned long mask = CWBorderPixel | CWBackingStore | CWOverrideRedirect | CWSaveUnder | CWEventMask;
    attributes->border_pixel = 0;
    attributes->backing_store = NotUseful;
    attributes->override_redirect = True;
    attributes->save_under = True;
    if (screen->focused.background_pixmap) {
        attributes->background_pixmap = screen->focused.background_pixmap;
        mask |= CWBackPixmap;
    }
    if (conn->colormap) {
        attributes->colormap = conn->colormap;
        mask |= CWColormap;
    }
    return mask;
}

Window create_drawn_window(const WmScreen* screen, int x, int y, unsigned width, unsigned height, unsigned window_class,
                           unsigned long mask, XSetWindowAttributes* attributes) {
    MLConnection* conn = wm_conn;
    return XCreateWindow(conn->display, screen->root, x, y, width ? width : 1, height ? height : 1, 0,
                         conn->depth ? conn->depth : CopyFromParent, window_class,
                         conn->visual ? conn->visual : CopyFromParent, mask, attributes);
}

Window create_wm_window(const WmScreen* screen) {
    XSetWindowAttributes attributes{};
    unsigned long mask = drawn_window_attributes(screen, &attributes);
    attributes.event_mask = StructureNotifyMask | PropertyChangeMask;
    if (click_policy()) attributes.event_mask |= KeyPressMask;
    // Off the screen until moves and resizes show their feedback in it.
    return create_drawn_window(screen, -screen->feedback_x, -screen->feedback_y, screen->feedback_width,
                               screen->feedback_height, CopyFromParent, mask, &attributes);
}

Window create_icon_popup(const WmScreen* screen) {
    XSetWindowAttributes attributes{};
    unsigned long mask = drawn_window_attributes(screen, &attributes);
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask;
    if (screen->cursors[WM_CURSOR_NORMAL]) {
        attributes.cursor = screen->cursors[WM_CURSOR_NORMAL];
        mask |= CWCursor;
    }
    int height = wm_font_height(wm_resources.iconFont) + 4 * wm_conn->common.highlightWidth;
    return create_drawn_window(screen, 0, 0, 10, static_cast<unsigned>(height), InputOutput, mask, &attributes);
}

Window create_blocker(const WmScreen* screen) {
    XSetWindowAttributes attributes{};
    unsigned long mask = CWOverrideRedirect | CWEventMask;
    attributes.override_redirect = True;
    attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
    if (!click_policy()) attributes.event_mask |= EnterWindowMask;
    if (Cursor no_entry = MLGetBuiltinBitmapCursor(wm_conn, MLBitmapSmallNoEntry)) {
        attributes.cursor = no_entry;
        mask |= CWCursor;
    }
    return XCreateWindow(wm_conn->display, screen->root, 0, 0, static_cast<unsigned>(WidthOfScreen(screen->screen)),
                         static_cast<unsigned>(HeightOfScreen(screen->screen)), 0, 0, InputOnly, CopyFromParent, mask,
                         &attributes);
}

void label_wm_window(Window window, int argc, char** argv) {
    Display* display = wm_conn->display;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0])
        XChangeProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<unsigned char*>(host), static_cast<int>(std::strlen(host)));
    bool mwm = wm_resources.loadMwmResources != 0;
    XStoreName(display, window, mwm ? "mwm" : wm_program_name);
    if (argv) XSetCommand(display, window, argv, argc);
    XClassHint class_hint{const_cast<char*>(mwm ? "mwm" : wm_program_name),
                          const_cast<char*>(mwm ? "Mwm" : wm_class_name)};
    XSetClassHint(display, window, &class_hint);
    Atom protocols[1] = {wm_atoms[WM_ATOM_WM_DELETE_WINDOW]};
    XSetWMProtocols(display, window, protocols, 1);
}

// An instance that died without its clean-up (a fatal signal, a kill)
// left the root properties naming its own window, which went with its
// connection. They are removed before this instance sets its own, so that
// none keeps naming a window that no longer exists (this instance may set
// no _MOTIF_WM_INFO at all). Properties naming a window that still exists
// are left alone. The server may have handed the dead instance's ids to
// this one, so a property naming this instance's own window is stale too.
void remove_stale_root_properties(WmScreen* screen) {
    Display* display = wm_conn->display;
    const Atom running = wm_atoms[WM_ATOM_QOR_WM_RUNNING];
    unsigned long count = 0;
    unsigned char* items = wm_read_client_property(display, screen->root, running, 1, XA_WINDOW, 32, &count);
    const Window previous = count == 1 ? static_cast<Window>(reinterpret_cast<long*>(items)[0] & 0xFFFFFFFFul) : None;
    if (items) XFree(items);
    if (previous == None || (previous != screen->wm_window && wm_window_exists(display, previous))) return;
    XDeleteProperty(display, screen->root, running);
    XDeleteProperty(display, screen->root, XA_WM_ICON_SIZE);
    if (MLMotifWmInfo* info = MLGetMotifWmInfo(wm_conn, screen->root)) {
        if ((info->window & 0xFFFFFFFFul) == previous) MLSetMotifWmInfo(wm_conn, screen->root, nullptr);
        XFree(info);
    }
}

}  // namespace

int wm_create_screen_windows(WmScreen* screen, int argc, char** argv) {
    if (!(screen->wm_window = create_wm_window(screen))) return 0;
    if (!(screen->icon_popup = create_icon_popup(screen))) return 0;
    if (!(screen->blocker = create_blocker(screen))) return 0;
    label_wm_window(screen->wm_window, argc, argv);
    return 1;
}

void wm_publish_root_properties(WmScreen* screen) {
    Display* display = wm_conn->display;
    remove_stale_root_properties(screen);
    long running = static_cast<long>(screen->wm_window);
    XChangeProperty(display, screen->root, wm_atoms[WM_ATOM_QOR_WM_RUNNING], XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&running), 1);
    if (wm_resources.motifWmInfo) {
        MLMotifWmInfo info{0, screen->wm_window};
        MLSetMotifWmInfo(wm_conn, screen->root, &info);
    }
    XIconSize sizes{};
    sizes.min_width = 1;
    sizes.min_height = 1;
    sizes.max_width = static_cast<int>(wm_resources.iconImageMaxWidth);
    sizes.max_height = static_cast<int>(wm_resources.iconImageMaxHeight);
    sizes.width_inc = 1;
    sizes.height_inc = 1;
    XSetIconSizes(display, screen->root, &sizes, 1);
}

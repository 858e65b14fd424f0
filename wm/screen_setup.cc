// Screen set-up: the root's event selection, the window manager's own
// window with its labels, the root property that names it, and the start-up
// marker that ends start-up once every event the set-up caused is handled.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>
#include <cstring>

#include "toolkit/connection.h"
#include "toolkit/events.h"
#include "toolkit/messages.h"
#include "toolkit/runtime.h"
#include "wm/resources.h"
#include "wm/screen.h"
#include "wm/wm.h"

MLHashTable* wm_cmw_table;

namespace {

// Selects substructure redirect and button presses on the root always, colormap changes only on
// screens deeper than one bit, and pointer entries only when focus does not follow clicks; a
// one-bit screen with click focus gets just the first two.
long root_event_mask(const WmScreen* screen)
{
    long mask = SubstructureRedirectMask | ButtonPressMask;
    if (DefaultDepthOfScreen(screen->screen) > 1) mask |= ColormapChangeMask;
    if (wm_resources.keyboardFocusPolicy != WM_FOCUS_CLICK) mask |= EnterWindowMask;
    return mask;
}

// The window is override-redirect, so it is never framed, and it selects its own structure and
// property changes, plus key presses under click focus. Colormap, depth and visual come from the
// connection when set; a zero depth or visual falls back to the parent's.
Window create_wm_window(WmScreen* screen)
{
    MLConnection* conn = wm_conn;
    // Zeroed so that fields left out of the value mask hold no garbage.
    XSetWindowAttributes attributes{};
    unsigned long mask = CWBorderPixel | CWBackingStore | CWOverrideRedirect | CWSaveUnder | CWEventMask;
    attributes.border_pixel = 0;
    attributes.backing_store = NotUseful;
    attributes.override_redirect = True;
    attributes.save_under = True;
    attributes.event_mask = StructureNotifyMask | PropertyChangeMask;
    if (wm_resources.keyboardFocusPolicy == WM_FOCUS_CLICK) attributes.event_mask |= KeyPressMask;
    if (conn->colormap) {
        attributes.colormap = conn->colormap;
        mask |= CWColormap;
    }
    // Off the screen until moves and resizes use it for their feedback.
    return XCreateWindow(conn->display, screen->root, -1, -1, 1, 1, 0, conn->depth ? conn->depth : CopyFromParent,
                         CopyFromParent, conn->visual ? conn->visual : CopyFromParent, mask, &attributes);
}

// Sets the client-machine, name, command, class and protocol properties on the window manager's
// window; with the mwm resource option the name and class read "mwm" and "Mwm".
void label_wm_window(Window window, int argc, char** argv)
{
    Display* display = wm_conn->display;
    char host[256] = {};
    // Reading one byte less than the buffer keeps the last byte zero, so a cut-off host name is
    // still terminated; a failing or empty name sets no property.
    if (gethostname(host, sizeof host - 1) == 0 && host[0])
        XChangeProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<unsigned char*>(host), static_cast<int>(std::strlen(host)));
    bool mwm = wm_resources.loadMwmResources != 0;
    XStoreName(display, window, mwm ? "mwm" : wm_program_name);
    // The command property is written only when an argument vector is given.
    if (argv) XSetCommand(display, window, argv, argc);
    XClassHint class_hint{const_cast<char*>(mwm ? "mwm" : wm_program_name),
                          const_cast<char*>(mwm ? "Mwm" : wm_class_name)};
    XSetClassHint(display, window, &class_hint);
    Atom protocols[1] = {wm_atoms[WM_ATOM_WM_DELETE_WINDOW]};
    XSetWMProtocols(display, window, protocols, 1);
}

// The root property is written last, so it names a window that is already labelled. Only a failure
// to create the window returns 0.
int init_screen(WmScreen* screen, int argc, char** argv)
{
    Display* display = wm_conn->display;
    screen->screen = ScreenOfDisplay(display, wm_conn->screen);
    screen->root = RootWindowOfScreen(screen->screen);
    XSelectInput(display, screen->root, root_event_mask(screen));
    screen->wm_window = create_wm_window(screen);
    if (!screen->wm_window) return 0;
    label_wm_window(screen->wm_window, argc, argv);
    // Xlib takes 32-bit property data as an array of long, hence the widening.
    long running = static_cast<long>(screen->wm_window);
    XChangeProperty(display, screen->root, wm_atoms[WM_ATOM_QOR_WM_RUNNING], XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&running), 1);
    return 1;
}

}  // namespace

// Returns 0 at the first failing step; only a failed screen set-up prints a message.
int wm_init_screens(int argc, char** argv)
{
    wm_cursor_font_failed = 0;
    wm_sinfo = static_cast<WmScreen*>(MemCalloc(sizeof(WmScreen)));
    if (!wm_sinfo) return 0;
    wm_cmw_table = MLCreateHashTable(0);
    if (!wm_cmw_table) return 0;
    if (!wm_intern_atoms()) return 0;
    if (!init_screen(wm_sinfo, argc, argv)) {
        msg_print(msg_WM, MSG_NO_PROGRAM, MSG_COMMON_NOMEM, "wm", "screen description");
        return 0;
    }
    // The server runs requests in order, so events caused by the set-up requests above are queued
    // before this marker.
    wm_send_startup_marker(wm_sinfo);
    return 1;
}

// With an empty event mask and no propagation, X delivers the event to the client that created the
// window, which is this one; the message type marks it and its data stays zero.
void wm_send_startup_marker(WmScreen* screen)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = screen->wm_window;
    event.xclient.message_type = XA_NOTICE;
    event.xclient.format = 8;
    XSendEvent(wm_conn->display, screen->wm_window, False, 0, &event);
}

// What a shell does with the events of its window: mapped state, the
// event filter, keys for the key-focus object, raise or lower on a click,
// moves and resizes reported by the server, and WM_DELETE_WINDOW.
#include "toolkit/display/connection.h"
#include "toolkit/object/object_private.h"
#include "toolkit/shell/shell.h"
#include "toolkit/shell/shell_private.h"

namespace {

int handle_key(MLShell* shell, XEvent* event) {
    MLObject* focus = shell->key_focus;
    if (!focus) return 0;
    if (focus->class_rec && focus->class_rec->event_handler) focus->class_rec->event_handler(focus, event);
    return 1;
}

int handle_press(MLShell* shell, XEvent* event) {
    if (!(shell->shell_flags & MLShellRaiseOnClick)) return 0;
    Display* display = shell->connection->display;
    if (event->xbutton.button == Button1)
        XRaiseWindow(display, shell->window);
    else if (event->xbutton.button == Button3)
        XLowerWindow(display, shell->window);
    return 1;
}

// The position is kept in root coordinates: a framed shell's event gives
// it relative to the frame.
int handle_configure(MLShell* shell, XEvent* event) {
    MLConnection* conn = shell->connection;
    int x = 0, y = 0;
    Window child = 0;
    if (XTranslateCoordinates(conn->display, shell->window, RootWindow(conn->display, conn->screen), 0, 0, &x, &y,
                              &child)) {
        shell->x = static_cast<int16_t>(x);
        shell->y = static_cast<int16_t>(y);
    }
    const int width = event->xconfigure.width, height = event->xconfigure.height;
    if (width != shell->width || height != shell->height) {
        const int dw = width - shell->width, dh = height - shell->height;
        shell->width = static_cast<int16_t>(width);
        shell->height = static_cast<int16_t>(height);
        if (shell->flags & MLObjectRelayoutChildren) _MLCompositeReconfigureChildren(shell, dw, dh);
    }
    return 1;
}

bool is_delete_request(MLConnection* conn, const XClientMessageEvent& message) {
    return message.format == 32 && conn->wm_delete_window &&
           static_cast<Atom>(message.data.l[0]) == conn->wm_delete_window &&
           message.message_type == _MLShellProtocolsAtom(conn);
}

int handle(MLShell* shell, XEvent* event) {
    if (event->type == UnmapNotify && event->xunmap.window == shell->window) shell->shell_flags &= ~MLShellMapped;
    if (event->type == MapNotify && event->xmap.window == shell->window) shell->shell_flags |= MLShellMapped;

    if (shell->event_filter && shell->event_filter(shell, event)) return 1;
    MLConnection* conn = shell->connection;
    if (!shell->window || MLWindowOfEvent(conn, event) != shell->window) return 0;

    switch (event->type) {
    case KeyPress:
    case KeyRelease: return handle_key(shell, event);
    case ButtonPress: return handle_press(shell, event);
    case ConfigureNotify: return handle_configure(shell, event);
    case ClientMessage:
        if (!is_delete_request(conn, event->xclient) || !shell->delete_callback) return 0;
        shell->delete_callback(shell, event, 0);
        return 1;
    default: return 0;
    }
}

}  // namespace

int MLShellEventHandler(MLObject* object, XEvent* event) {
    if (!object || !event) return 0;
    // A callback may destroy the shell: the destroy waits for the release.
    _MLHoldObject(object);
    const int consumed = handle(static_cast<MLShell*>(object), event);
    _MLReleaseObject(object);
    return consumed;
}

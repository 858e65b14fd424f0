// Events of the window manager's own window: it is where other programs
// send their quit and restart requests, and the feedback window of moves
// made from the keyboard or a menu.
#include "toolkit/display/connection.h"
#include "toolkit/object/object.h"
#include "wm/dispatch/dispatch.h"
#include "wm/dynamics/dynamics.h"
#include "wm/frame/frame.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {

// Requests that arrive as client messages; other messages are not ours.
void client_message(XClientMessageEvent* message) {
    Atom request = static_cast<Atom>(message->data.l[0]);
    if (message->message_type == wm_atoms[WM_ATOM_WM_PROTOCOLS] && request == wm_atoms[WM_ATOM_WM_DELETE_WINDOW] &&
        request != None)
        wm_done();
    if (message->message_type == wm_atoms[WM_ATOM_QOR_WM_PROTOCOLS] && message->message_type != None) {
        if (request == wm_atoms[WM_ATOM_QOR_WM_QUIT]) wm_done();
        if (request == wm_atoms[WM_ATOM_QOR_WM_RESTART]) wm_restart();
    }
}

}  // namespace

void wm_handle_wm_window_event(XEvent* event) {
    WmScreen* screen = wm_sinfo;
    switch (event->type) {
    case DestroyNotify: wm_done();
    case ClientMessage: client_message(&event->xclient); break;
    case MotionNotify: wm_move_manual_adjust(screen->moving_frame, event); break;
    case ButtonRelease:
        if (wm_dynamics_active && screen->moving_frame) {
            WmFrame* frame = screen->moving_frame;
            wm_move_manual_end(frame, event);
            XMapWindow(wm_conn->display, reinterpret_cast<MLObject*>(frame)->window);
            XSync(wm_conn->display, False);
        }
        break;
    case KeyPress:
    case UnmapNotify:
    case MapNotify:
    case ReparentNotify:
    case ConfigureNotify:
    case GravityNotify:
    case CirculateNotify:
    case PropertyNotify: return;
    }
    wm_offer_to_grab_object(event);
}

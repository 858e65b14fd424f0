// The window an event is about, and the toolkit's default dispatcher.
#include "toolkit/display/connection.h"
#include "toolkit/display/keyboard.h"
#include "toolkit/events/events_private.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"

// Structure events name the window they describe (the window created, unmapped, configured and so
// on) rather than the window that selected them; a selection request names its requestor. Returns
// 0 for events without a window. The event must not be null, but the connection may be.
Window MLWindowOfEvent(MLConnection* conn, XEvent* event) {
    switch (event->type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
    case FocusIn:
    case FocusOut:
    case KeymapNotify:
    case Expose:
    case GraphicsExpose:
    case NoExpose:
    case VisibilityNotify:
    case ResizeRequest:
    case PropertyNotify:
    case SelectionClear:
    case SelectionNotify:
    case ColormapNotify:
    case ClientMessage: return event->xany.window;
    case CreateNotify: return event->xcreatewindow.window;
    case DestroyNotify: return event->xdestroywindow.window;
    case UnmapNotify: return event->xunmap.window;
    case MapNotify: return event->xmap.window;
    case MapRequest: return event->xmaprequest.window;
    case ReparentNotify: return event->xreparent.window;
    case ConfigureNotify: return event->xconfigure.window;
    case ConfigureRequest: return event->xconfigurerequest.window;
    case GravityNotify: return event->xgravity.window;
    case CirculateNotify: return event->xcirculate.window;
    case CirculateRequest: return event->xcirculaterequest.window;
    case SelectionRequest: return event->xselectionrequest.requestor;
    // A keyboard mapping change concerns the whole display, not one window.
    case MappingNotify: return 0;
    default:
        // ShapeNotify carries its window where every event has it.
        if (conn && conn->shape_present && event->type == conn->shape_event_base) return event->xany.window;
        return 0;
    }
}

int _MLDispatchEvent(MLConnection* conn, XEvent* event) {
    // A grab handler that returns non-zero ends dispatch; zero lets the event go on to the normal
    // routing.
    if (MLObject* grab = conn->grab_object) {
        if (_MLCallEventHandler(grab, event)) return 1;
    }
    switch (event->type) {
    case SelectionClear:
    case SelectionRequest:
    case SelectionNotify:
        // Selection events go to the hook first and reach an object only when the hook declines
        // them.
        if (conn->selection_hook && conn->selection_hook(conn, event)) return 1;
        break;
    case MappingNotify:
        // Handled for the whole connection, first in Xlib's tables and then the connection's; it
        // never reaches an object.
        XRefreshKeyboardMapping(&event->xmapping);
        MLRefreshKeyboardMapping(conn, &event->xmapping);
        return 1;
    default: break;
    }
    // An event without a window, or one on a window no object owns, finds no object and is
    // reported as unhandled with 0.
    auto* object = static_cast<MLObject*>(MLLookupHashTable(conn->window_table, MLWindowOfEvent(conn, event), nullptr));
    if (!object) return 0;
    // The flag is set before the handler runs, so the handler already sees the object marked as
    // exposed.
    if (event->type == Expose) object->flags |= MLObjectExposed;
    return _MLCallEventHandler(object, event);
}

// The selection hook: clears, conversion requests of other clients, and
// the answers to our own requests.
#include <X11/Xatom.h>

#include "toolkit/display/connection.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/selection/selection.h"
#include "toolkit/selection/selection_internal.h"

namespace {

// Errors of requests aimed at another client's window (it may be gone by
// the time they arrive) are counted here instead of ending the program.
int trapped_errors = 0;
int count_error(Display*, XErrorEvent*) {
    ++trapped_errors;
    return 0;
}

// Bytes of property data one ChangeProperty request can carry.
unsigned long property_room(Display* display) {
    long units = XExtendedMaxRequestSize(display);
    if (units <= 0) units = XMaxRequestSize(display);
    const long header = 32;
    return units * 4 > header ? static_cast<unsigned long>(units * 4 - header) : 0;
}

unsigned long wire_bytes(unsigned long length, int format) {
    return format == 32 ? length * 4 : format == 16 ? length * 2 : length;
}

void handle_clear(MLConnection* conn, const XSelectionClearEvent& clear) {
    MLSelectionOwner* owner = conn->selection_owner;
    if (!owner || !_MLOwnsSelectionAtom(owner, clear.selection) || !owner->object ||
        owner->object->window != clear.window)
        return;
    // A clear sent before we took the selection again is stale.
    if (XGetSelectionOwner(conn->display, clear.selection) == clear.window) return;
    MLObject* holder = owner->object;
    const MLSelectionLoseProc lose = owner->lose;
    _MLDropSelectionAtom(conn, clear.selection);
    if (lose) lose(holder, clear.selection);
}

// Every request is answered, a refusal with property None, so that a
// requestor never waits for its time-out.
void answer_request(MLConnection* conn, const XSelectionRequestEvent& request) {
    Display* display = conn->display;
    XSelectionEvent notify{};
    notify.type = SelectionNotify;
    notify.display = request.display;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.time = request.time;
    notify.property = None;
    const Atom property = request.property ? request.property : request.target;

    MLSelectionOwner* owner = conn->selection_owner;
    const bool ours = owner && owner->convert && owner->object && owner->object->window == request.owner &&
                      _MLOwnsSelectionAtom(owner, request.selection);
    trapped_errors = 0;
    XErrorHandler previous = XSetErrorHandler(count_error);
    if (ours) {
        Atom type = None;
        void* value = nullptr;
        unsigned long length = 0;
        int format = 8;
        if (owner->convert(owner->object, request.selection, request.target, &type, &value, &length, &format)) {
            if ((format == 8 || format == 16 || format == 32) && wire_bytes(length, format) <= property_room(display)) {
                XChangeProperty(display, request.requestor, property, type, format, PropModeReplace,
                                static_cast<unsigned char*>(value), static_cast<int>(length));
                notify.property = property;
            }
            MemFree(value);
        }
    }
    XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&notify));
    XSync(display, False);
    XSetErrorHandler(previous);
}

}  // namespace

int ml_selection_event(MLConnection* conn, XEvent* event) {
    if (!conn || !conn->display) return 0;
    switch (event->type) {
    case SelectionClear:
        handle_clear(conn, event->xselectionclear);
        return 1;
    case SelectionRequest:
        answer_request(conn, event->xselectionrequest);
        return 1;
    case SelectionNotify:
        return _MLReceiveSelection(conn, event->xselection);
    default:
        return 0;
    }
}

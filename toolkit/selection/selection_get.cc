// Asking for a selection's value: produced at once when this connection
// owns the selection, else converted by the owner into a property of the
// requesting window, with a time-out.
#include <X11/Xatom.h>

#include "toolkit/display/connection.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/selection/selection.h"
#include "toolkit/selection/selection_private.h"

const char MLSelectionValueProperty[] = "ML_SELECTION_VALUE";

namespace {

// Longest value read, in 32-bit units.
constexpr long kValueUnits = 100000;

void no_value(MLSelectionReceiveProc receive, MLObject* object, Atom selection) {
    if (receive) receive(object, selection, 0, nullptr, 0, 8);
}

// A request's timer holds it; a request replaced in the pending slot lives
// on until its own timer ends it.
int selection_timeout(MLConnection* conn, MLTimerRec* timer) {
    auto* request = static_cast<MLSelectionRequest*>(timer->client_data);
    _MLUnlistSelectionRequest(conn, request);
    request->timer = nullptr;
    no_value(request->receive, request->object, request->selection);
    MemFree(request);
    return 1;
}

}  // namespace

int MLGetSelection(MLObject* object, Atom selection, Atom target, MLSelectionReceiveProc receive, Time time) {
    if (!object || !object->connection || !object->connection->display) return 0;
    MLConnection* conn = object->connection;
    if (MLSelectionOwner* owner = conn->selection_owner; owner && _MLOwnsSelectionAtom(owner, selection)) {
        Atom type = None;
        void* value = nullptr;
        unsigned long length = 0;
        int format = 8;
        if (owner->convert && owner->convert(owner->object, selection, target, &type, &value, &length, &format)) {
            if (receive) receive(object, selection, type, value, length, format);
            MemFree(value);
        } else {
            no_value(receive, object, selection);
        }
        return 1;
    }

    auto* request = static_cast<MLSelectionRequest*>(MemCalloc(sizeof(MLSelectionRequest)));
    if (!request) return 0;
    request->receive = receive;
    request->selection = selection;
    request->target = target;
    request->object = object;
    Display* display = conn->display;
    const Atom property = XInternAtom(display, MLSelectionValueProperty, False);
    // Without its timer a request could wait for ever: it is not sent.
    request->timer = MLAddTimer(conn, request, MLSelectionTimeout, selection_timeout);
    if (!request->timer) {
        MemFree(request);
        return 0;
    }
    request->next = conn->selection_requests;
    conn->selection_requests = request;
    conn->selection_request = request;
    XConvertSelection(display, selection, target, property, object->window, time);
    XFlush(display);
    conn->selection_hook = ml_selection_event;
    return static_cast<int>(property);
}

int _MLReceiveSelection(MLConnection* conn, const XSelectionEvent& notify) {
    MLSelectionRequest* request = conn->selection_request;
    if (!request) return 0;
    Display* display = conn->display;
    const Atom value_property = XInternAtom(display, MLSelectionValueProperty, False);
    // Only the answer to our request into our property is taken.
    if (!request->object || notify.requestor != request->object->window ||
        (notify.property != None && notify.property != value_property))
        return 0;
    MLRemoveTimer(conn, request->timer);
    _MLUnlistSelectionRequest(conn, request);

    if (notify.property == None) {
        no_value(request->receive, request->object, request->selection);
        MemFree(request);
        return 1;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, notify.requestor, notify.property, 0, kValueUnits, False,
                                          AnyPropertyType, &type, &format, &count, &after, &data);
    XDeleteProperty(display, notify.requestor, notify.property);
    // A value sent in increments, or longer than one read, is not cut down
    // to a part: it counts as no value.
    const Atom incremental = XInternAtom(display, "INCR", False);
    if (status == Success && type != None && type != incremental && after == 0) {
        if (request->receive) request->receive(request->object, request->selection, type, data, count, format);
    } else {
        no_value(request->receive, request->object, request->selection);
    }
    if (data) XFree(data);
    MemFree(request);
    return 1;
}

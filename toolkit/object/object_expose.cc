// Objects draw only once their window has been exposed: before the first
// Expose the server would discard the drawing anyway.
#include "toolkit/display/connection.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"

// Looks for a pending Expose on the window and puts it back; once one is seen, the flag spares
// later calls this check. With none queued it returns 0.
int _MLIsOkayToDraw(MLObject* object) {
    if (!object || !object->window || !object->connection || !object->connection->display) return 0;
    Display* display = object->connection->display;
    XEvent event;
    if (!XCheckTypedWindowEvent(display, object->window, Expose, &event)) return 0;
    XPutBackEvent(display, &event);  // still dispatched as usual
    object->flags |= MLObjectExposed;
    return 1;
}

// Clears the window and hands the class handler a synthetic Expose covering the whole object from
// (0,0); zero-size or not-yet-exposed objects are skipped.
MLObject* _MLExposeObject(MLObject* object) {
    if (!object || !object->window || object->width <= 0 || object->height <= 0) return object;
    if (!(object->flags & MLObjectExposed) && !_MLIsOkayToDraw(object)) return object;
    Display* display = object->connection->display;
    XClearWindow(display, object->window);
    if (!object->class_rec || !object->class_rec->event_handler) return object;
    XEvent event{};
    event.xexpose.type = Expose;
    event.xexpose.display = display;
    event.xexpose.window = object->window;
    event.xexpose.width = object->width;
    event.xexpose.height = object->height;
    // Held as in _MLCallEventHandler, so a destroy from inside the handler waits for the release.
    _MLHoldObject(object);
    object->class_rec->event_handler(object, &event);
    _MLReleaseObject(object);
    return object;
}

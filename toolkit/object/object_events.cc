// Delivering events to objects.
#include "toolkit/object/object.h"

int _MLCallEventHandler(MLObject* object, XEvent* event)
{
    if (!object || !object->class_rec || !object->class_rec->event_handler) return 0;
    // The hold defers any destroy requested inside the handler until the release below.
    _MLHoldObject(object);
    const int consumed = object->class_rec->event_handler(object, event);
    _MLReleaseObject(object);
    return consumed;
}

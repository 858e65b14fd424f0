// The object core's toolkit-internal operations: those the classes, the
// connection and the wait call on objects, and those the core's sources
// share.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

#include "toolkit/object/object.h"
#include "toolkit/object/object_selections.h"

// ---- classes and the object tree -------------------------------------------
int _MLIsSubclass(const MLObject* object, const MLClassRec* class_rec);
// Class chains are static tables; the bound only keeps a broken table (a
// class that names itself as an ancestor) from hanging a walk.
constexpr int MLMaxClassDepth = 64;
// A slot as the object's class inherits it: the first class up the chain
// that sets it gives its value, else the slot's empty value.
template <typename T>
T _MLInheritedSlot(const MLObject* object, T MLClassRec::*slot) {
    int depth = 0;
    for (const MLClassRec* c = object ? object->class_rec : nullptr; c && depth < MLMaxClassDepth;
         c = c->superclass, depth++)
        if (c->*slot) return c->*slot;
    return T{};
}
int _MLIsComposite(const MLObject* object);
int _MLIsChild(const MLObject* object, const MLObject* ancestor);
MLObject* _MLFindAncestor(MLObject* object, const MLClassRec* class_rec);
MLObject* _MLNotifyChildHandler(MLObject* object, int code);

// ---- creation and realisation ----------------------------------------------
MLObject* _MLPrepareBaseObject(MLObject* object, MLConnection* conn, MLClassRec* class_rec, MLObject* parent);
MLObject* _MLManageObject(MLObject* object, int map);
MLObject* _MLManageObjectAndChildren(MLObject* object, int map);
Window _MLCreateWindow(MLObject* object, unsigned long mask, const XSetWindowAttributes* attributes,
                       int solid_background, int map);

// ---- geometry ---------------------------------------------------------------
int _MLConfigureObject(MLObject* object, unsigned int mask, int x, int y, int width, int height);
void _MLCompositeReconfigureChildren(MLObject* composite, int width_change, int height_change);
Window _MLGetObjectGeometry(const MLObject* object, int* x, int* y, int* width, int* height);
Window _MLGetParentGeometry(MLObject* object, int* x, int* y, int* width, int* height);
int _MLTranslateCoordinates(const MLObject* from, const MLObject* to, int x, int y, int16_t* out_x, int16_t* out_y);

// ---- destruction ------------------------------------------------------------
int _MLDestroyObject(MLObject* object, int destroy_window);
MLWorkProcRec* _MLQueueDestroyObject(MLObject* object);
// While an object is held (its own callback runs), a destroy asked for it
// waits until the last hold is released; the release then carries it out.
void _MLHoldObject(MLObject* object);
void _MLReleaseObject(MLObject* object);
// Hands an event to the object's class event handler with the object held,
// so a handler that destroys its own object (even from a nested wait) never
// runs on freed memory. Returns the handler's result, 0 without a handler.
int _MLCallEventHandler(MLObject* object, XEvent* event);

// ---- exposure ---------------------------------------------------------------
int _MLIsOkayToDraw(MLObject* object);
MLObject* _MLExposeObject(MLObject* object);

// ---- grabs ------------------------------------------------------------------
int _MLGrabEvents(MLObject* object);
int _MLUngrabEvents(MLObject* object);

// ---- the connection's selection records ------------------------------------
// Frees an owner record and the selections it lists.
void _MLFreeSelectionOwner(MLSelectionOwner* owner);
// Takes an ending request off the connection's list of waiting requests and
// out of the pending slot.
void _MLUnlistSelectionRequest(MLConnection* conn, MLSelectionRequest* request);
// The object is going: its owner record ends without calling its lose
// callback, and its requests, pending or replaced, end without calling
// their receivers.
void _MLForgetSelectionObject(MLConnection* conn, const MLObject* object);
// The connection is going: the owner record and every request end.
void _MLFreeSelectionState(MLConnection* conn);

// The stub: a bare placeholder window whose events go to a callback first.
#pragma once

#include <X11/Xlib.h>

#include "toolkit/object/object.h"

// (stub, event) -> non-zero when it consumed the event.
using MLStubEventProc = int (*)(MLObject* stub, XEvent* event);

struct MLStub : MLObject {
    MLStubEventProc event_callback;  // code 68
};

extern MLClassRec MLStubClassRec;

MLObject* MLCreateStub(MLConnection* conn, MLObject* parent, MLArg* args, int count);
int MLPrepareStub(MLObject* stub, MLArg* args, int count);
int MLDestroyStub(MLObject* stub, int destroy_window);
int MLStubInit(MLObject* stub, int map);
int MLSetStub(MLObject* stub, MLArg* args, int count);
int MLStubEventHandler(MLObject* stub, XEvent* event);

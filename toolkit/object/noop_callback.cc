// The callback that does nothing, for objects given none.
#include "toolkit/drawing/drawing.h"

MLObject* MLNoopCallback(MLObject* object, XEvent*, intptr_t) { return object; }

// The connection's toolkit-internal operations.
#pragma once

#include <X11/Xlib.h>

#include "toolkit/display/connection.h"

// A new cache entry, never an existing one (depth -1: ask
// the drawable).
MLGCRec* _MLNewGC(MLConnection* conn, Drawable drawable, unsigned long mask, XGCValues* values, int mode, int depth);

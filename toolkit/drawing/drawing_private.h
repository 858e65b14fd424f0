// The drawing vocabulary's toolkit-internal operations.
#pragma once

#include "toolkit/drawing/drawing.h"

// The object's extra border on its own window: etched when the object asks
// for a double border, plain otherwise.
MLObject* _MLDrawExtraBorder(MLObject* object, int x, int y, int width, int height, int thickness, MLGCRec* first,
                             MLGCRec* second);

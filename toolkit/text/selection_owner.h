// The connection's record of the one selection it owns.
#pragma once

#include <X11/Xlib.h>

struct MLObject;

using MLSelectionLoseProc = void (*)(MLObject* object, Atom selection);
// Non-zero when converted; the value is allocated with the toolkit allocator.
using MLSelectionConvertProc = int (*)(MLObject* object, Atom selection, Atom target, Atom* type, void** value,
                                       unsigned long* length, int* format);

struct MLSelectionOwner {
    MLObject* object;            // the owning object
    Time time;                   // time of ownership
    Atom selection;
    MLSelectionLoseProc lose;
    MLSelectionConvertProc convert;
};

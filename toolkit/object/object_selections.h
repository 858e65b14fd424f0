// The records of a connection's selections that name its objects: the one
// owner record and the requests waiting for another client's answer.
// Owning, asking and answering are the selection module's; the records are
// the object core's because an object's going ends those that name it
// (object_private.h).
#pragma once

#include <X11/Xlib.h>

struct MLConnection;
struct MLObject;
struct MLTimerRec;

using MLSelectionLoseProc = void (*)(MLObject* object, Atom selection);
// Non-zero when converted; the value is allocated with the toolkit allocator
// and `length` counts items of `format` bits (format 32 items are longs, as
// Xlib takes them).
using MLSelectionConvertProc = int (*)(MLObject* object, Atom selection, Atom target, Atom* type, void** value,
                                       unsigned long* length, int* format);
// Receives a selection's value: type 0, value null, length 0 and format 8
// when none came. The value stays the toolkit's and is released after the
// call; it is followed by a terminating zero byte.
using MLSelectionReceiveProc = void (*)(MLObject* object, Atom selection, Atom type, void* value, unsigned long length,
                                        int format);

// The connection's one owner record: one object and the selections it owns.
struct MLSelectionOwner {
    MLObject* object;
    Time time;         // time of the last ownership
    Atom* selections;  // toolkit-allocated, `count` atoms
    int count;
    MLSelectionLoseProc lose;
    MLSelectionConvertProc convert;
};

// A request sent to another client, waiting for its SelectionNotify.
struct MLSelectionRequest {
    MLSelectionReceiveProc receive;
    Atom selection;
    Atom target;
    MLObject* object;  // the requesting object, whose window gets the value
    MLTimerRec* timer;
    MLSelectionRequest* next;  // the connection's list of waiting requests
};

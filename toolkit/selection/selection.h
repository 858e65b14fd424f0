// X selections of a connection: owning selections and answering other
// clients' conversion requests, giving them up, and asking for a
// selection's value with a time-out.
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
};

// Milliseconds a request waits for the owner's answer.
constexpr unsigned long MLSelectionTimeout = 2000;
// Property on the requesting window into which owners convert.
extern const char MLSelectionValueProperty[];

int MLOwnSelection(MLObject* object, Atom selection, Time time, MLSelectionConvertProc convert,
                   MLSelectionLoseProc lose);
int MLDisownSelection(MLObject* object, Atom selection, Time time);
int MLGetSelection(MLObject* object, Atom selection, Atom target, MLSelectionReceiveProc receive, Time time);
int MLOwnStringSelections(MLObject* object, MLSelectionConvertProc convert, MLSelectionLoseProc lose);
int MLDisownStringSelections(MLObject* object);

// The connection's selection hook: 1 when the event was handled.
int ml_selection_event(MLConnection* conn, XEvent* event);

// X selections of a connection: owning selections and answering other
// clients' conversion requests, giving them up, and asking for a
// selection's value with a time-out.
#pragma once

#include <X11/Xlib.h>

#include "toolkit/object/object_selections.h"

struct MLConnection;
struct MLObject;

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

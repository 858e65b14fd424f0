// The event machinery's toolkit-internal operations: the parts of the wait
// and the default dispatcher that the connection and the wait call.
#pragma once

#include <X11/Xlib.h>
#include <sys/select.h>

#include "toolkit/events/events.h"

struct MLConnection;

// The parts of the wait. The runners return the count run.
int _MLRunTimers(MLConnection* conn);
int _MLRunWorkProcs(MLConnection* conn);
int _MLRunInputs(MLConnection* conn, fd_set* read_set, fd_set* write_set, fd_set* except_set);
int _MLFirstTimerDue(MLConnection* conn);
void _MLTimeUntilFirstTimer(MLConnection* conn, struct timeval* timeout);
// Drops (and reports) every input whose descriptor is no longer open.
int _MLDropClosedInputs(MLConnection* conn);
void _MLFreeEventSources(MLConnection* conn);
// The default dispatcher.
int _MLDispatchEvent(MLConnection* conn, XEvent* event);

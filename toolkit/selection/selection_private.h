// The selection records' toolkit-internal operations: those the
// connection and the object core call, and those the selection sources
// share.
#pragma once

#include <X11/Xlib.h>

#include "toolkit/selection/selection.h"

struct MLConnection;

// Delivers the answer to the pending request: 1 when the notify was ours.
int _MLReceiveSelection(MLConnection* conn, const XSelectionEvent& notify);
// The owner record ends without calling its lose callback
// (the object is going), and the object's pending requests are dropped
// without calling their receivers.
void _MLForgetSelectionObject(MLConnection* conn, const MLObject* object);
// Frees the owner record and every request, pending or replaced.
void _MLFreeSelectionState(MLConnection* conn);
// True when the record holds the selection.
int _MLOwnsSelectionAtom(const MLSelectionOwner* owner, Atom selection);
// Drops one selection from the record; the record is
// freed and cleared when it holds none.
void _MLDropSelectionAtom(MLConnection* conn, Atom selection);

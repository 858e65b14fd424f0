// The selection sources' shared toolkit-internal operations.
#pragma once

#include <X11/Xlib.h>

#include "toolkit/selection/selection.h"

struct MLConnection;

// Delivers the answer to the pending request: 1 when the notify was ours.
int _MLReceiveSelection(MLConnection* conn, const XSelectionEvent& notify);
// True when the record holds the selection.
int _MLOwnsSelectionAtom(const MLSelectionOwner* owner, Atom selection);
// Drops one selection from the record; the record is
// freed and cleared when it holds none.
void _MLDropSelectionAtom(MLConnection* conn, Atom selection);

// Toolkit-internal parts shared by the selection sources.
#pragma once

#include <X11/Xlib.h>

struct MLConnection;

// Delivers the answer to the pending request: 1 when the notify was ours.
int _MLReceiveSelection(MLConnection* conn, const XSelectionEvent& notify);

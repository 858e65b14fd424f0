// The shells' toolkit-internal operations.
#pragma once

#include <X11/Xlib.h>

#include "toolkit/shell/shell.h"

struct MLConnection;

// The connection's WM_PROTOCOLS atom, interned on first use.
Atom _MLShellProtocolsAtom(MLConnection* conn);

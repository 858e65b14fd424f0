// The shells' toolkit-internal operations.
#pragma once

#include <X11/Xlib.h>

#include "toolkit/shell/shell.h"

struct MLConnection;

// The connection's WM_PROTOCOLS atom, interned on first use.
Atom _MLShellProtocolsAtom(MLConnection* conn);

// Appends a shell to the connection's list, and takes it out again.
void _MLAddShell(MLConnection* conn, MLObject* shell);
void _MLRemoveShell(MLConnection* conn, MLObject* shell);
// 1 when the shell is on the connection's list.
int _MLIsListedShell(const MLConnection* conn, const MLObject* shell);

// The connection's list of top-level shells.
#pragma once

struct MLConnection;
struct MLObject;

// Appends a shell to the connection's list, and takes it out again.
void _MLAddShell(MLConnection* conn, MLObject* shell);
void _MLRemoveShell(MLConnection* conn, MLObject* shell);
// 1 when the shell is on the connection's list.
int _MLIsListedShell(const MLConnection* conn, const MLObject* shell);

// Unmaps the window of every top-level shell, then flushes unless the
// connection's no-flush flag is set.
MLConnection* MLUnmapShells(MLConnection* conn);

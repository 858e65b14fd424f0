// The connection's list of top-level shells.
#pragma once

struct MLConnection;
struct MLObject;

// Unmaps the window of every top-level shell, then flushes unless the
// connection's no-flush flag is set.
MLConnection* MLUnmapShells(MLConnection* conn);

// Walks over the connection's top-level shells.
#include "toolkit/connection.h"
#include "toolkit/shell_list.h"

MLConnection* MLUnmapShells(MLConnection* conn) {
    if (!conn || !conn->display) return conn;
    // Shells without a window are skipped; the unmap requests are sent by the flush below unless
    // no_flush is set.
    for (MLObject* shell = conn->first_shell; shell; shell = shell->next_sibling)
        if (shell->window) XUnmapWindow(conn->display, shell->window);
    if (!conn->no_flush) XFlush(conn->display);
    return conn;
}

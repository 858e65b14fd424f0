// The connection's top-level shells, linked through their sibling links.
#include "toolkit/display/connection.h"
#include "toolkit/shell/shell_list.h"
#include "toolkit/shell/shell_private.h"

namespace {

// The list as the object core's {first, last} pair; written back after.
template <typename Change>
void change_list(MLConnection* conn, Change change) {
    // Copies the connection's head and tail into a child list so the generic routines can edit it,
    // then stores both back. The shells' sibling links are changed in place.
    MLChildList list{conn->first_shell, conn->last_shell};
    change(&list);
    conn->first_shell = list.first;
    conn->last_shell = list.last;
}

}  // namespace

void _MLAddShell(MLConnection* conn, MLObject* shell) {
    // Adding a shell already on the list does nothing, so each shell appears at most once.
    if (!conn || !shell || _MLIsListedShell(conn, shell)) return;
    change_list(conn, [&](MLChildList* list) { MLAddChild(list, shell); });
}

void _MLRemoveShell(MLConnection* conn, MLObject* shell) {
    // Removing a shell that is not listed does nothing.
    if (!conn || !shell || !_MLIsListedShell(conn, shell)) return;
    change_list(conn, [&](MLChildList* list) { MLRemoveChild(list, shell); });
}

int _MLIsListedShell(const MLConnection* conn, const MLObject* shell) {
    if (!conn) return 0;
    // A linear walk from the head through the sibling links.
    for (const MLObject* listed = conn->first_shell; listed; listed = listed->next_sibling)
        if (listed == shell) return 1;
    return 0;
}

MLConnection* MLUnmapShells(MLConnection* conn) {
    // Returns conn in every case, null included, so calls can be chained.
    if (!conn || !conn->display) return conn;
    for (MLObject* shell = conn->first_shell; shell; shell = shell->next_sibling)
        if (shell->window) XUnmapWindow(conn->display, shell->window);
    // The flush sends the unmap requests at once.
    if (!conn->no_flush) XFlush(conn->display);
    return conn;
}

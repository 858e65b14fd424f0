// Owning and giving up selections: the connection's one owner record.
#include "toolkit/display/connection.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/selection/selection_private.h"

namespace {

// Adding a selection already held succeeds without growing the array. If MemRealloc fails, the old
// array and count are left untouched.
int add_atom(MLSelectionOwner* owner, Atom selection) {
    if (_MLOwnsSelectionAtom(owner, selection)) return 1;
    auto* grown = static_cast<Atom*>(MemRealloc(owner->selections, sizeof(Atom) * (owner->count + 1)));
    if (!grown) return 0;
    owner->selections = grown;
    owner->selections[owner->count++] = selection;
    return 1;
}

// Ends a record that another object's ownership replaces: its lose callback
// hears of every selection it held. The record is detached first, so the
// callback may own or disown selections itself.
void end_owner(MLConnection* conn) {
    MLSelectionOwner* old = conn->selection_owner;
    conn->selection_owner = nullptr;
    if (!old) return;
    for (int i = 0; i < old->count; ++i)
        if (old->lose) old->lose(old->object, old->selections[i]);
    // The record is freed only after the loop, because every callback call reads its fields.
    _MLFreeSelectionOwner(old);
}

}  // namespace

// A null record holds nothing. The check is a linear scan of the held atoms.
int _MLOwnsSelectionAtom(const MLSelectionOwner* owner, Atom selection) {
    if (!owner) return 0;
    for (int i = 0; i < owner->count; ++i)
        if (owner->selections[i] == selection) return 1;
    return 0;
}

void _MLDropSelectionAtom(MLConnection* conn, Atom selection) {
    MLSelectionOwner* owner = conn->selection_owner;
    if (!owner) return;
    for (int i = 0; i < owner->count; ++i) {
        if (owner->selections[i] != selection) continue;
        // The last atom moves into the freed slot, so the order is not kept. A selection not held
        // leaves the count as it was.
        owner->selections[i] = owner->selections[--owner->count];
        break;
    }
    if (owner->count == 0) {
        conn->selection_owner = nullptr;
        _MLFreeSelectionOwner(owner);
    }
}

// The server's owner is read back, and the record changes only when it names this window. The same
// object with the same callbacks adds to the existing record; anything else replaces it, and the
// old lose callback hears of every selection it held.
int MLOwnSelection(MLObject* object, Atom selection, Time time, MLSelectionConvertProc convert,
                   MLSelectionLoseProc lose) {
    if (!object || !object->connection || !object->connection->display || !object->window) return 0;
    MLConnection* conn = object->connection;
    Display* display = conn->display;
    XSetSelectionOwner(display, selection, object->window, time);
    if (XGetSelectionOwner(display, selection) != object->window) return 0;

    MLSelectionOwner* owner = conn->selection_owner;
    const bool same_owner = owner && owner->object == object && owner->convert == convert && owner->lose == lose;
    if (!same_owner) {
        // The new record is allocated before the old one is ended, so a failed allocation leaves
        // the old record in place.
        owner = static_cast<MLSelectionOwner*>(MemCalloc(sizeof(MLSelectionOwner)));
        if (!owner) return 0;
        end_owner(conn);
        owner->object = object;
        owner->convert = convert;
        owner->lose = lose;
        conn->selection_owner = owner;
    }
    if (!add_atom(owner, selection)) {
        // A fresh record that got no atom is empty. Dropping it frees the record and clears the
        // connection's pointer.
        if (owner->count == 0) _MLDropSelectionAtom(conn, selection);
        return 0;
    }
    owner->time = time;
    // The hook routes clear and request events to ml_selection_event.
    conn->selection_hook = ml_selection_event;
    return 1;
}

int MLDisownSelection(MLObject* object, Atom selection, Time time) {
    if (!object || !object->connection) return 0;
    MLConnection* conn = object->connection;
    MLSelectionOwner* owner = conn->selection_owner;
    // Only a selection the record still holds is given up: one that another
    // client has taken meanwhile is left to its new owner.
    if (!owner || !_MLOwnsSelectionAtom(owner, selection)) return 0;
    // The holder and callback are copied first, since dropping the last atom frees the record.
    MLObject* holder = owner->object;
    const MLSelectionLoseProc lose = owner->lose;
    _MLDropSelectionAtom(conn, selection);
    if (lose) lose(holder, selection);
    Display* display = conn->display;
    // Ownership is given up at the server only while this window still holds it.
    if (display && holder->window && XGetSelectionOwner(display, selection) == holder->window)
        XSetSelectionOwner(display, selection, None, time);
    return 1;
}

// Null atoms are skipped. The result is 1 when at least one selection was owned.
int MLOwnStringSelections(MLObject* object, MLSelectionConvertProc convert, MLSelectionLoseProc lose) {
    if (!object || !object->connection) return 0;
    MLConnection* conn = object->connection;
    int owned = 0;
    for (int i = 0; i < conn->selection_atom_count; ++i)
        if (conn->selection_atoms[i] && MLOwnSelection(object, conn->selection_atoms[i], CurrentTime, convert, lose))
            owned = 1;
    return owned;
}

// The result is 1 when at least one selection was given up.
int MLDisownStringSelections(MLObject* object) {
    if (!object || !object->connection) return 0;
    MLConnection* conn = object->connection;
    int disowned = 0;
    for (int i = 0; i < conn->selection_atom_count; ++i)
        if (conn->selection_atoms[i] && MLDisownSelection(object, conn->selection_atoms[i], CurrentTime)) disowned = 1;
    return disowned;
}

// Ending the connection's selection records: those that name an object
// when it is destroyed, and all of them when the connection closes.
#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "toolkit/object/object_private.h"
#include "toolkit/object/object_selections.h"
#include "toolkit/runtime/runtime.h"

namespace {

// Clears the connection's pointer after freeing so later checks see no owner.
// `_MLFreeSelectionOwner` accepts null, so this may run when there is no owner.
void free_owner_record(MLConnection* conn) {
    _MLFreeSelectionOwner(conn->selection_owner);
    conn->selection_owner = nullptr;
}

// The request ends without a word to its receiver.
template <typename Match>
void drop_requests(MLConnection* conn, Match match) {
    // `next` is read before the body runs because unlisting sets `request->next` to null and
    // `MemFree` releases the record.
    for (MLSelectionRequest* request = conn->selection_requests; request;) {
        MLSelectionRequest* next = request->next;
        if (match(request)) {
            // Unlisting first also clears `conn->selection_request` when it names this request.
            // The request's timer is removed before its record is freed.
            _MLUnlistSelectionRequest(conn, request);
            MLRemoveTimer(conn, request->timer);
            MemFree(request);
        }
        request = next;
    }
}

}  // namespace

void _MLFreeSelectionOwner(MLSelectionOwner* owner) {
    if (!owner) return;
    MemFree(owner->selections);
    MemFree(owner);
}

void _MLUnlistSelectionRequest(MLConnection* conn, MLSelectionRequest* request) {
    if (conn->selection_request == request) conn->selection_request = nullptr;
    // Walking a pointer to each link unlinks the head and inner records the same way. A request
    // not on the list leaves the list unchanged.
    for (MLSelectionRequest** link = &conn->selection_requests; *link; link = &(*link)->next)
        if (*link == request) {
            *link = request->next;
            break;
        }
    request->next = nullptr;
}

// Drops the owner record only when it names this object, and every waiting request that names it.
// Records naming other objects stay.
void _MLForgetSelectionObject(MLConnection* conn, const MLObject* object) {
    if (!conn || !object) return;
    if (conn->selection_owner && conn->selection_owner->object == object) free_owner_record(conn);
    drop_requests(conn, [object](const MLSelectionRequest* request) { return request->object == object; });
}

// Frees the owner record whatever object it names and drops every waiting request.
void _MLFreeSelectionState(MLConnection* conn) {
    if (!conn) return;
    free_owner_record(conn);
    drop_requests(conn, [](const MLSelectionRequest*) { return true; });
}

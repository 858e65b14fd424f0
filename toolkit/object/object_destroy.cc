// Destroying objects: at once, or queued to a work procedure so that an
// object never frees itself inside its own callback. Every destroy goes
// through _MLDestroyObject, which runs at most once per object: a queued
// destroy is cancelled when the object goes first, a destroy asked for
// while the object is already being destroyed is ignored, and a destroy
// asked for while the object is held waits for the last release.
#include <algorithm>
#include <vector>

#include "toolkit/display/connection.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/runtime.h"

namespace {

struct Hold {
    MLObject* object;
    int count;
    bool destroy_pending;
    int destroy_window;
};

// Objects whose callbacks are running, and objects between the start and
// the end of their destruction. Both stay as deep as the call nesting.
std::vector<Hold> holds;
std::vector<MLObject*> dying;

Hold* find_hold(const MLObject* object) {
    for (Hold& hold : holds)
        if (hold.object == object) return &hold;
    return nullptr;
}

bool is_dying(const MLObject* object) { return std::find(dying.begin(), dying.end(), object) != dying.end(); }

int destroy_queued(MLConnection*, MLWorkProcRec* work) {
    auto* object = static_cast<MLObject*>(work->client_data);
    work->client_data = nullptr;  // done: no longer a pending destroy of the object
    if (object) _MLDestroyObject(object, 1);
    return 1;
}

MLWorkProcRec* queued_destroy_of(MLConnection* conn, const MLObject* object) {
    for (MLWorkProcRec* work = conn->work_procs; work; work = work->next)
        if (work->procedure == destroy_queued && work->client_data == object) return work;
    return nullptr;
}

void cancel_queued_destroy(MLObject* object) {
    if (MLConnection* conn = object->connection)
        while (MLWorkProcRec* work = queued_destroy_of(conn, object)) MLRemoveWorkProc(conn, work);
}

// Children still listed after MLDestroyChildren are held: their destroy
// waits for the release, by which time this parent is gone.
void detach_remaining_children(MLComposite* composite) {
    MLObject* child = composite->children.first;
    while (child) {
        MLObject* next = child->next_sibling;
        child->parent = nullptr;
        child->prev_sibling = child->next_sibling = nullptr;
        child = next;
    }
    composite->children = {};
}

}  // namespace

void _MLHoldObject(MLObject* object) {
    if (!object) return;
    if (Hold* hold = find_hold(object))
        hold->count++;
    else
        holds.push_back({object, 1, false, 0});
}

void _MLReleaseObject(MLObject* object) {
    auto it = std::find_if(holds.begin(), holds.end(), [&](const Hold& h) { return h.object == object; });
    if (it == holds.end() || --it->count > 0) return;
    const Hold released = *it;
    holds.erase(it);
    if (released.destroy_pending) _MLDestroyObject(object, released.destroy_window);
}

void MLDestroyChildren(MLObject* first_child, int destroy_window) {
    MLObject* child = first_child;
    while (child) {
        MLObject* next = child->next_sibling;  // the child unlinks itself as it goes
        _MLDestroyObject(child, destroy_window);
        child = next;
    }
}

int _MLDestroyObject(MLObject* object, int destroy_window) {
    if (!object || is_dying(object)) return 0;
    if (Hold* hold = find_hold(object)) {
        hold->destroy_pending = true;
        hold->destroy_window |= destroy_window;
        return 0;
    }
    cancel_queued_destroy(object);
    MLConnection* conn = object->connection;
    // A holder of the grab (a posted menu chain) whose owner or one of
    // whose objects goes is taken down first, so no grab outlives them.
    if (MLObject* holder = conn ? conn->grab_object : nullptr)
        if (const auto told = _MLInheritedSlot(holder, &MLClassRec::grab_owner_destroyed)) told(holder, object);
    if (conn && conn->grab_object == object) conn->grab_object = nullptr;

    dying.push_back(object);
    if (_MLIsComposite(object)) {
        auto* composite = static_cast<MLComposite*>(object);
        MLDestroyChildren(composite->children.first, 0);  // their windows go with this one
        detach_remaining_children(composite);
    }
    _MLNotifyChildHandler(object, MLChildDestroyed);
    const MLDestroyProc destroy = object->class_rec ? object->class_rec->destroy : nullptr;
    const bool free_record = !destroy || destroy(object, destroy_window) != 0;
    dying.erase(std::find(dying.begin(), dying.end(), object));
    if (!free_record) return 0;  // the class keeps the record and its window

    _MLForgetSelectionObject(conn, object);
    const Window window = object->window;
    MemFree(object);
    if (!window || !conn) return 1;
    if (destroy_window && conn->display) XDestroyWindow(conn->display, window);
    return MLRemoveHashTable(conn->window_table, window);
}

MLWorkProcRec* _MLQueueDestroyObject(MLObject* object) {
    if (!object || !object->connection || is_dying(object)) return nullptr;
    MLConnection* conn = object->connection;
    if (MLWorkProcRec* pending = queued_destroy_of(conn, object)) return pending;
    MLWorkProcRec* work = MLAddWorkProc(conn, destroy_queued, object);
    if (work && conn->display && !conn->no_flush) XFlush(conn->display);
    return work;
}

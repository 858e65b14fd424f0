// Class chains, the object tree, the default child handler of composites,
// handing an event to an object's class, and the callback that does nothing.
#include <algorithm>

#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"

// The composite marker is defined empty: it is only compared by address, so a class is composite
// when this record appears in its superclass chain.
MLCompositeClassRec MLCompositeMetaClassRec{};

namespace {

// Yields the class record in the composite layout only when the marker is in the object's chain; a
// null object fails that test and gives null.
MLCompositeClassRec* composite_class(const MLObject* object) {
    return _MLIsComposite(object) ? static_cast<MLCompositeClassRec*>(object->class_rec) : nullptr;
}

}  // namespace

int _MLIsSubclass(const MLObject* object, const MLClassRec* class_rec) {
    if (!object || !class_rec) return 0;
    // The depth cap stops the walk after MLMaxClassDepth records, so a cyclic or overlong
    // superclass chain returns 0 instead of looping.
    int depth = 0;
    for (const MLClassRec* c = object->class_rec; c && depth < MLMaxClassDepth; c = c->superclass, depth++)
        if (c == class_rec) return 1;
    return 0;
}

int _MLIsComposite(const MLObject* object) { return _MLIsSubclass(object, &MLCompositeMetaClassRec); }

// The object itself is checked first, so an object counts as its own child.
int _MLIsChild(const MLObject* object, const MLObject* ancestor) {
    for (const MLObject* o = object; o; o = o->parent)
        if (o == ancestor) return 1;
    return 0;
}

MLObject* _MLFindAncestor(MLObject* object, const MLClassRec* class_rec) {
    for (MLObject* o = object; o; o = o->parent)
        if (_MLIsSubclass(o, class_rec)) return o;
    return nullptr;
}

// With no composite parent, or a parent class without a child handler, the object comes back
// unchanged; the handler is given null mask and changes, so this path cannot carry geometry.
MLObject* _MLNotifyChildHandler(MLObject* object, int code) {
    if (!object) return nullptr;
    MLCompositeClassRec* parent_class = composite_class(object->parent);
    if (!parent_class || !parent_class->child_handler) return object;
    return parent_class->child_handler(object, code, nullptr, nullptr);
}

// Appends at the tail and overwrites the object's sibling links, so the object must not still be
// linked into another list.
MLChildList* MLAddChild(MLChildList* list, MLObject* object) {
    if (!list || !object) return list;
    object->prev_sibling = list->last;
    object->next_sibling = nullptr;
    if (list->last)
        list->last->next_sibling = object;
    else
        list->first = object;
    list->last = object;
    return list;
}

MLChildList* MLRemoveChild(MLChildList* list, MLObject* object) {
    if (!list || !object) return list;
    // An object that is not in this list leaves the list alone.
    if (!object->prev_sibling && list->first != object) return list;
    if (object->prev_sibling)
        object->prev_sibling->next_sibling = object->next_sibling;
    else
        list->first = object->next_sibling;
    if (object->next_sibling)
        object->next_sibling->prev_sibling = object->prev_sibling;
    else
        list->last = object->prev_sibling;
    // Clearing both links makes a second removal of the same object return early as not present.
    object->prev_sibling = object->next_sibling = nullptr;
    return list;
}

MLObject* MLCompositeChildHandler(MLObject* child, int code, unsigned int*, MLGeometryChanges* changes) {
    if (!child || !_MLIsComposite(child->parent)) return child;
    auto* parent = static_cast<MLComposite*>(child->parent);
    switch (code) {
    case MLChildDestroyed: MLRemoveChild(&parent->children, child); break;
    case MLChildAdded: MLAddChild(&parent->children, child); break;
    case MLChildGeometry:
        if (changes) {
            // The right and bottom edges are clamped to 0..INT16_MAX before narrowing: x 100 and
            // width 50 give 150, and a sum past 32767 stores 32767. Extents only grow and never
            // shrink here.
            long right = std::clamp<long>(long{changes->x} + changes->width, 0, INT16_MAX);
            long bottom = std::clamp<long>(long{changes->y} + changes->height, 0, INT16_MAX);
            parent->extent_width = static_cast<int16_t>(std::max<long>(parent->extent_width, right));
            parent->extent_height = static_cast<int16_t>(std::max<long>(parent->extent_height, bottom));
        }
        break;
    default: break;
    }
    return child;
}

// Returns 0 when the object, its class or its event handler is missing; otherwise the handler's
// result, with the object held for the length of the call.
int _MLCallEventHandler(MLObject* object, XEvent* event) {
    if (!object || !object->class_rec || !object->class_rec->event_handler) return 0;
    _MLHoldObject(object);
    const int consumed = object->class_rec->event_handler(object, event);
    _MLReleaseObject(object);
    return consumed;
}

// The callback that does nothing, for objects given none.
MLObject* MLNoopCallback(MLObject* object, XEvent*, intptr_t) { return object; }

// Relayout of a composite's children by their ratios, and geometry changes
// passed to an object's own set operation.
#include <algorithm>

#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"

namespace {

// The share of a size change that a ratio gives; the whole change when the
// ratio is 1, and nothing for an unattached ratio.
long ratio_part(const MLRatio& ratio, int change) {
    if (!ratio.denominator) return 0;
    if (ratio.numerator == ratio.denominator) return change;
    return long{change} * ratio.numerator / ratio.denominator;
}

int16_t clamp16(long value, long low) { return static_cast<int16_t>(std::clamp<long>(value, low, INT16_MAX)); }

// Calls the object's own set operation while it is marked as being laid out.
void set_laid_out(MLObject* child, MLArg* args, int count) {
    const uint16_t saved = child->flags & MLObjectBeingLaidOut;
    child->flags |= MLObjectBeingLaidOut;
    _MLHoldObject(child);
    child->class_rec->set(child, args, count);
    child->flags = static_cast<uint16_t>((child->flags & ~MLObjectBeingLaidOut) | saved);
    _MLReleaseObject(child);
}

void relayout_child(MLObject* child, int dw, int dh) {
    if (!child->base_width) child->base_width = child->width;
    if (!child->base_height) child->base_height = child->height;
    MLArg args[4];
    int count = 0;
    const MLRatio* r = child->ratios;
    if (r[MLRatioX].denominator) args[count++] = {MLArgX, clamp16(child->x + ratio_part(r[MLRatioX], dw), INT16_MIN)};
    if (r[MLRatioY].denominator) args[count++] = {MLArgY, clamp16(child->y + ratio_part(r[MLRatioY], dh), INT16_MIN)};
    if (r[MLRatioWidth].denominator) {
        child->base_width = clamp16(child->base_width + ratio_part(r[MLRatioWidth], dw), 1);
        args[count++] = {MLArgWidth, child->base_width};
    }
    if (r[MLRatioHeight].denominator) {
        child->base_height = clamp16(child->base_height + ratio_part(r[MLRatioHeight], dh), 1);
        args[count++] = {MLArgHeight, child->base_height};
    }
    if (count && child->class_rec && child->class_rec->set) set_laid_out(child, args, count);
}

}  // namespace

void _MLCompositeReconfigureChildren(MLObject* composite, int width_change, int height_change) {
    if (!_MLIsComposite(composite)) return;
    MLChildList& children = static_cast<MLComposite*>(composite)->children;
    // Shrinking vertically lays out from the top, growing from the bottom,
    // so that children moving down never pass over those below them first.
    const bool forward = height_change < 1;
    MLObject* child = forward ? children.first : children.last;
    while (child) {
        MLObject* next = forward ? child->next_sibling : child->prev_sibling;
        relayout_child(child, width_change, height_change);
        child = next;
    }
}

int _MLConfigureObject(MLObject* object, unsigned int mask, int x, int y, int width, int height) {
    if (!object || !mask || !object->class_rec || !object->class_rec->set) return 0;
    MLArg args[4];
    int count = 0;
    if (mask & MLGeometryX) args[count++] = {MLArgX, x};
    if (mask & MLGeometryY) args[count++] = {MLArgY, y};
    if (mask & MLGeometryWidth) args[count++] = {MLArgWidth, width};
    if (mask & MLGeometryHeight) args[count++] = {MLArgHeight, height};
    if (!count) return 0;
    _MLHoldObject(object);
    object->class_rec->set(object, args, count);
    _MLReleaseObject(object);
    return 1;
}

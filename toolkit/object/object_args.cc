// The argument codes every class accepts: geometry, flags, shadow width,
// user data, layout ratios and the exposed flag.
#include <algorithm>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"

namespace {

// Positions are 16-bit signed; sizes 16-bit and never negative (a negative
// size asks for no size at all, as 0 does).
int16_t position_value(intptr_t value) {
    // Out-of-range values saturate rather than wrap: 40000 becomes 32767 and -40000 becomes
    // -32768.
    return static_cast<int16_t>(std::clamp<intptr_t>(value, INT16_MIN, INT16_MAX));
}

// Clamping to 0..INT16_MAX maps -5 to 0 and 70000 to 32767.
int16_t size_value(intptr_t value) { return static_cast<int16_t>(std::clamp<intptr_t>(value, 0, INT16_MAX)); }

// Any nonzero value sets the flag and only 0 clears it; the cast keeps the complement within the
// 16-bit flags field.
void set_flag(MLObject* object, uint16_t flag, intptr_t on) {
    if (on)
        object->flags |= flag;
    else
        object->flags &= static_cast<uint16_t>(~flag);
}

// Asks a composite parent; it may change the geometry or clear the mask.
void ask_parent(MLObject* object, unsigned int* mask, MLGeometryChanges* changes) {
    // Only a composite parent is consulted; for any other parent the mask and changes pass through
    // untouched and the request is applied as asked.
    if (!_MLIsComposite(object->parent)) return;
    auto* parent_class = static_cast<MLCompositeClassRec*>(object->parent->class_rec);
    // The handler gets pointers so it can rewrite the values or zero the mask to refuse; a
    // composite class without a handler accepts the request unchanged.
    if (parent_class->child_handler) parent_class->child_handler(object, MLChildGeometry, mask, changes);
}

void apply_geometry(MLObject* object, unsigned int mask, const MLGeometryChanges& changes) {
    // Each field is clamped again because the parent's handler may have written out-of-range
    // values into the 32-bit change fields.
    if (mask & MLGeometryX) object->x = position_value(changes.x);
    if (mask & MLGeometryY) object->y = position_value(changes.y);
    if (mask & MLGeometryWidth) object->width = size_value(changes.width);
    if (mask & MLGeometryHeight) object->height = size_value(changes.height);
    // Without a window or display only the record changes, and nothing is sent to the server.
    if (!object->window || !object->connection || !object->connection->display) return;

    Display* display = object->connection->display;
    XWindowChanges wc{};
    wc.x = object->x;
    wc.y = object->y;
    // The server rejects zero sizes, so a 0 width is sent as 1 while the record keeps 0.
    wc.width = std::max<int>(object->width, 1);
    wc.height = std::max<int>(object->height, 1);
    const bool zero_size = object->width == 0 || object->height == 0;
    const bool resized = mask & (MLGeometryWidth | MLGeometryHeight);
    // Only a resize to zero unmaps, and only once; the flag remembers it so that a later growth
    // maps the window again.
    if (resized && zero_size && !(object->flags & MLObjectZeroSizeUnmapped)) {
        XUnmapWindow(display, object->window);
        object->flags |= MLObjectZeroSizeUnmapped;
    }
    XConfigureWindow(display, object->window, mask, &wc);
    // A window that was unmapped for zero size is remapped once it has a real size; otherwise a
    // pure move of an object flagged for redraw-on-move repaints it.
    if ((object->flags & MLObjectZeroSizeUnmapped) && !zero_size) {
        XMapWindow(display, object->window);
        object->flags &= static_cast<uint16_t>(~MLObjectZeroSizeUnmapped);
    } else if ((object->flags & MLObjectRedrawOnMove) && !resized) {
        _MLExposeObject(object);
    }
}

}  // namespace

// Each recognised base code is applied or collected and then marked consumed, so the class sees
// only its own codes; geometry is gathered over the whole list and applied once at the end.
void MLSetBaseArgs(MLObject* object, MLArg* args, int count) {
    if (!object || !args || count <= 0) return;
    unsigned int mask = 0;
    // Starting from the current geometry means fields no argument mentions reach the parent with
    // their present values.
    MLGeometryChanges changes{object->x, object->y, object->width, object->height};
    // Only a value other than the object's current one is a change.
    auto change = [&](int32_t& field, int16_t value, int16_t current, unsigned int bit) {
        field = value;
        if (value != current)
            mask |= bit;
        else
            mask &= ~bit;
    };
    for (int i = 0; i < count; i++) {
        MLArg& arg = args[i];
        switch (arg.code) {
        case MLArgDoubleBorder: set_flag(object, MLObjectDoubleBorder, arg.value); break;
        case MLArgReconfigureChildren: set_flag(object, MLObjectRelayoutChildren, arg.value); break;
        case MLArgWidth: change(changes.width, size_value(arg.value), object->width, MLGeometryWidth); break;
        case MLArgHeight: change(changes.height, size_value(arg.value), object->height, MLGeometryHeight); break;
        case MLArgX: change(changes.x, position_value(arg.value), object->x, MLGeometryX); break;
        case MLArgY: change(changes.y, position_value(arg.value), object->y, MLGeometryY); break;
        case MLArgShadowWidth: object->shadow_width = static_cast<int16_t>(arg.value); break;
        case MLArgUserData: object->user_data = arg.value; break;
        case MLArgLayout:
            // A null layout pointer leaves the ratios as they are, but the argument is still
            // marked consumed.
            if (const auto* layout = reinterpret_cast<const MLLayoutRec*>(arg.value))
                std::memcpy(object->ratios, layout->ratios, sizeof object->ratios);
            break;
        case MLArgExposed: set_flag(object, MLObjectExposed, arg.value); break;
        // `continue` skips the marking below, so the code stays in the list for the class.
        default: continue;  // not a base code: left for the class
        }
        arg.code = MLArgConsumed;
    }
    // With no real geometry change, neither the parent nor the server is asked.
    if (!mask) return;
    ask_parent(object, &mask, &changes);
    // The parent may have cleared every bit, and the request is then dropped.
    if (mask) apply_geometry(object, mask, changes);
}

// Filling an object's base part, realising objects and making their windows.
#include "toolkit/display/connection.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"

namespace {

// Copies the attribute of every bit of `mask` from `from` into `to`.
void copy_attributes(XSetWindowAttributes* to, const XSetWindowAttributes* from, unsigned long mask) {
    // Only the fields named in `mask` are copied; every other field of `to` keeps its value, which
    // is what lets callers merge attributes into existing defaults.
    if (mask & CWBackPixmap) to->background_pixmap = from->background_pixmap;
    if (mask & CWBackPixel) to->background_pixel = from->background_pixel;
    if (mask & CWBorderPixmap) to->border_pixmap = from->border_pixmap;
    if (mask & CWBorderPixel) to->border_pixel = from->border_pixel;
    if (mask & CWBitGravity) to->bit_gravity = from->bit_gravity;
    if (mask & CWWinGravity) to->win_gravity = from->win_gravity;
    if (mask & CWBackingStore) to->backing_store = from->backing_store;
    if (mask & CWBackingPlanes) to->backing_planes = from->backing_planes;
    if (mask & CWBackingPixel) to->backing_pixel = from->backing_pixel;
    if (mask & CWOverrideRedirect) to->override_redirect = from->override_redirect;
    if (mask & CWSaveUnder) to->save_under = from->save_under;
    if (mask & CWEventMask) to->event_mask = from->event_mask;
    if (mask & CWDontPropagate) to->do_not_propagate_mask = from->do_not_propagate_mask;
    if (mask & CWColormap) to->colormap = from->colormap;
    if (mask & CWCursor) to->cursor = from->cursor;
}

}  // namespace

// The connection supplies defaults for user data and shadow width, which MLSetBaseArgs can
// override later; the parent is told of the child before the child has a window.
MLObject* _MLPrepareBaseObject(MLObject* object, MLConnection* conn, MLClassRec* class_rec, MLObject* parent) {
    if (!object) return nullptr;
    object->connection = conn;
    object->class_rec = class_rec;
    object->parent = parent;
    if (conn) {
        object->user_data = conn->default_user_data;
        object->shadow_width = static_cast<int16_t>(conn->common.shadowWidth);
    }
    _MLNotifyChildHandler(object, MLChildAdded);
    return object;
}

MLObject* _MLManageObject(MLObject* object, int map) {
    // An object that already has a window is returned unchanged, so managing twice does nothing.
    if (!object || object->window) return object;
    if (!object->class_rec || !object->class_rec->init) return object;
    object->class_rec->init(object, map);
    // Success is judged only by whether the class init set object->window.
    if (!object->window) return object;  // the class could not make its window
    MLConnection* conn = object->connection;
    // Registering the window in the connection's table, keyed by window, lets events on that
    // window be matched to this object.
    MLAddHashTable(&conn->window_table, object->window, object, MLHashTypeObject);
    _MLNotifyChildHandler(object, MLChildManaged);
    return object;
}

// The caller's attributes are merged over the connection's window defaults just for this one
// manage, and both the mask and the attributes are restored afterwards. For example, saved
// CWBackPixel plus caller CWCursor gives CWBackPixel|CWCursor during the class init.
MLObject* MLManageObjectWithAttributes(MLObject* object, int map, unsigned long mask,
                                       const XSetWindowAttributes* attributes) {
    // With nothing to add, this is a plain manage.
    if (!object || !object->connection || !attributes || !mask) return _MLManageObject(object, map);
    MLConnection* conn = object->connection;
    const unsigned long saved_mask = conn->window_mask;
    const XSetWindowAttributes saved = conn->window_attributes;
    conn->window_mask |= mask;
    copy_attributes(&conn->window_attributes, attributes, mask);
    _MLManageObject(object, map);
    conn->window_mask = saved_mask;
    conn->window_attributes = saved;
    return object;
}

// Depth-first: the object is managed first, then each child in sibling order; children are always
// mapped, whatever `map` the top object got.
MLObject* _MLManageObjectAndChildren(MLObject* object, int map) {
    if (!object) return nullptr;
    _MLManageObject(object, map);
    if (_MLIsComposite(object))
        for (MLObject* child = static_cast<MLComposite*>(object)->children.first; child; child = child->next_sibling)
            _MLManageObjectAndChildren(child, 1);
    return object;
}

Window _MLCreateWindow(MLObject* object, unsigned long mask, const XSetWindowAttributes* given, int solid_background,
                       int map) {
    if (!object || !object->connection || !object->connection->display) return 0;
    MLConnection* conn = object->connection;
    Display* display = conn->display;

    unsigned int border = 0;
    // A parent whose geometry gives no window, or no parent at all, puts the window on the root.
    Window parent_window = object->parent ? _MLGetParentGeometry(object, nullptr, nullptr, nullptr, nullptr) : 0;
    const bool on_root = !parent_window;
    if (on_root) {
        parent_window = RootWindow(display, conn->screen);
        // A border width is taken only for parentless objects; a child placed on the root because
        // its parent has no window gets border 0.
        if (!object->parent)
            border = static_cast<unsigned int>(_MLInheritedSlot(object, &MLClassRec::root_border_width));
    }

    XSetWindowAttributes attributes{};
    if (given) attributes = *given;
    // A ParentRelative background becomes the connection's solid pixel when a solid background is
    // asked for; otherwise, on a visual with at most two colormap entries, the object is flagged
    // so that moves expose it again.
    if ((mask & CWBackPixmap) && attributes.background_pixmap == ParentRelative) {
        if (solid_background) {
            mask = (mask & ~CWBackPixmap) | CWBackPixel;
            attributes.background_pixel = conn->solid_background_pixel;
        } else if (DefaultVisual(display, conn->screen)->map_entries <= 2) {
            object->flags |= MLObjectRedrawOnMove;  // monochrome: moves do not repaint
        }
    }

    // The parent is told just before the window is created.
    _MLNotifyChildHandler(object, MLChildWindowComing);

    // Root-level windows get a black border unless the caller chose a border.
    if (on_root && !(mask & (CWBorderPixmap | CWBorderPixel))) {
        mask |= CWBorderPixel;
        attributes.border_pixel = conn->black_pixel;
    }

    // A window cannot have a zero size: it is made 1 pixel wide or high and
    // stays unmapped until the object gets a real size.
    const bool zero_size = object->width <= 0 || object->height <= 0;
    // For example, width 0 and height 30 give a 1x30 window that is left unmapped and flagged, so
    // apply_geometry maps it once a real size arrives.
    const auto width = static_cast<unsigned int>(zero_size && object->width <= 0 ? 1 : object->width);
    const auto height = static_cast<unsigned int>(zero_size && object->height <= 0 ? 1 : object->height);
    object->window = XCreateWindow(display, parent_window, object->x, object->y, width, height, border, conn->depth,
                                   InputOutput, conn->visual, mask, &attributes);
    if (!object->window) return 0;
    // The flag is set only when mapping was asked for, so an unmapped zero-size window is not
    // mapped later by a resize.
    if (map) {
        if (zero_size)
            object->flags |= MLObjectZeroSizeUnmapped;
        else
            XMapWindow(display, object->window);
    }
    return object->window;
}

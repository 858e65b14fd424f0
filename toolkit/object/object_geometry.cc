// Where objects are: their geometry, the window their children go in, and
// points carried from one object's coordinates into another's.
#include "toolkit/display/connection.h"
#include "toolkit/object/object.h"
#include "toolkit/object/object_private.h"

namespace {

// Null output pointers are skipped, so callers ask only for the values they need.
void put(int* out, int value) {
    if (out) *out = value;
}

void put16(int16_t* out, long value) {
    // The long is truncated to 16 bits, not clamped.
    if (out) *out = static_cast<int16_t>(value);
}

// Asks the server; an object without a window cannot be translated.
int server_translate(Display* display, Window from, Window to, int x, int y, int16_t* out_x, int16_t* out_y) {
    // Returns 0 for a missing window or display, or when XTranslateCoordinates reports the windows
    // are on different screens.
    if (!display || !from || !to) return 0;
    int tx = 0, ty = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, from, to, x, y, &tx, &ty, &child)) return 0;
    put16(out_x, tx);
    put16(out_y, ty);
    return 1;
}

Display* display_of(const MLObject* object) { return object->connection ? object->connection->display : nullptr; }

Window root_of(const MLObject* object) {
    const MLConnection* conn = object->connection;
    // Without a display there is no root, and the server translation then fails.
    return conn && conn->display ? RootWindow(conn->display, conn->screen) : 0;
}

}  // namespace

// Returns the object's window, which is 0 before realisation.
Window _MLGetObjectGeometry(const MLObject* object, int* x, int* y, int* width, int* height) {
    if (!object) return 0;
    put(x, object->x);
    put(y, object->y);
    put(width, object->width);
    put(height, object->height);
    return object->window;
}

Window _MLGetParentGeometry(MLObject* object, int* x, int* y, int* width, int* height) {
    MLObject* parent = object ? object->parent : nullptr;
    // With no parent everything is zero and the window is 0, which is what makes _MLCreateWindow
    // place parentless objects on the root.
    if (!parent) {
        put(x, 0), put(y, 0), put(width, 0), put(height, 0);
        return 0;
    }
    if (_MLIsComposite(parent)) {
        auto* parent_class = static_cast<MLCompositeClassRec*>(parent->class_rec);
        // A composite parent's hook chooses the window and area children go in, which may differ
        // from the parent's own; otherwise the parent's own geometry and window are used.
        if (parent_class->parent_geometry) {
            int px = 0, py = 0, pw = 0, ph = 0;
            Window window = parent_class->parent_geometry(object, &px, &py, &pw, &ph, parent);
            put(x, px), put(y, py), put(width, pw), put(height, ph);
            return window;
        }
    }
    return _MLGetObjectGeometry(parent, x, y, width, height);
}

// It first tries local arithmetic up the parent chain in each direction, then falls back to the
// server; a null object stands for the root window, and with both null the point is returned
// unchanged.
int _MLTranslateCoordinates(const MLObject* from, const MLObject* to, int x, int y, int16_t* out_x, int16_t* out_y) {
    if (from && to) {
        long dx = 0, dy = 0;
        const MLObject* o = from;
        // The offsets summed belong to `from` and its ancestors below `to`: if `from` sits at
        // (5,7) directly inside `to`, the point (1,1) becomes (6,8). When `from` equals `to`,
        // nothing is added.
        for (; o && o != to; o = o->parent) dx += o->x, dy += o->y;
        if (o == to) {
            put16(out_x, x + dx);
            put16(out_y, y + dy);
            return 1;
        }
        dx = dy = 0;
        // `from` is an ancestor of `to`, so the offsets are subtracted: the reverse of the example
        // gives (1,1) from (6,8).
        for (o = to; o && o != from; o = o->parent) dx += o->x, dy += o->y;
        if (o == from) {
            put16(out_x, x - dx);
            put16(out_y, y - dy);
            return 1;
        }
        // The objects lie in different branches, so only the server can relate their windows.
        return server_translate(display_of(from), from->window, to->window, x, y, out_x, out_y);
    }
    if (from) return server_translate(display_of(from), from->window, root_of(from), x, y, out_x, out_y);
    if (to) return server_translate(display_of(to), root_of(to), to->window, x, y, out_x, out_y);
    put16(out_x, x);
    put16(out_y, y);
    return 1;
}

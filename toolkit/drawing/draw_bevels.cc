// 3-D bevels, etched grooves and etched lines.
#include <vector>

#include "toolkit/display/connection.h"
#include "toolkit/drawing/bevel_rects.h"
#include "toolkit/drawing/drawing.h"
#include "toolkit/drawing/drawing_private.h"

int ml_forced_colour_screen = -1;

int ml_colour_screen(const MLConnection* conn) {
    // The forced answer is checked before the connection, so a test gets it even with a null
    // connection.
    if (ml_forced_colour_screen >= 0) return ml_forced_colour_screen;
    if (!conn || !conn->display) return 0;
    // A visual with 2 colormap entries gives 0 (monochrome); one with 256 gives 1.
    return DefaultVisual(conn->display, conn->screen)->map_entries > 2;
}

namespace {

XRectangle rect(int x, int y, int width, int height) {
    return {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
            static_cast<unsigned short>(height)};
}

}  // namespace

// All rectangles go out in one request; a null record, a null GC or an empty list draws nothing.
void MLFillRects(Display* display, Drawable drawable, const MLGCRec* gc, const std::vector<XRectangle>& rects) {
    if (gc && gc->gc && !rects.empty())
        XFillRectangles(display, drawable, gc->gc, const_cast<XRectangle*>(rects.data()),
                        static_cast<int>(rects.size()));
}

// Halving stops once twice the thickness fits both sides: width 10, height 30, t 8 gives 4. A
// width of 1 halves t down to 0, and a negative t gives 0.
int MLBorderThickness(int width, int height, int t) {
    while (t > 0 && (2 * t > width || 2 * t > height)) t /= 2;
    return t > 0 ? t : 0;
}

// Rectangles are appended, not replacing what the vectors hold; false, with nothing appended, when
// no thickness fits.
bool MLBorderRects(int x, int y, int width, int height, int t, std::vector<XRectangle>* top_left,
                   std::vector<XRectangle>* bottom_right) {
    t = MLBorderThickness(width, height, t);
    if (t <= 0) return false;
    // The bottom band spans the full width; the right band ends where the bottom band begins,
    // height - t.
    bottom_right->push_back(rect(x, y + height - t, width, t));
    bottom_right->push_back(rect(x + width - t, y, t, height - t));
    // The top-left GC also takes the upper-left triangle of the two corners
    // where the bands meet: one strip per row, one pixel shorter each row.
    top_left->push_back(rect(x, y, width - t, t));
    // The top band stops short of the right band; the left band is added only when rows remain
    // between the top and bottom bands.
    if (height > 2 * t) top_left->push_back(rect(x, y + t, t, height - 2 * t));
    // With t = 3: k = 2 puts a 2-pixel strip on the first row of each corner, k = 1 a 1-pixel
    // strip on the second row, and the third row stays dark.
    for (int k = t - 1; k >= 1; k--) {
        int j = t - 1 - k;
        top_left->push_back(rect(x + width - t, y + j, k, 1));
        top_left->push_back(rect(x, y + height - t + j, k, 1));
    }
    return true;
}

void MLDrawBorder(MLConnection* conn, Drawable drawable, int x, int y, int width, int height, int t, MLGCRec* top_left,
                  MLGCRec* bottom_right) {
    if (!conn || !conn->display || !drawable) return;
    // Kept from one bevel to the next, so that drawing allocates nothing
    // (the toolkit runs on one thread).
    static std::vector<XRectangle> light, dark;
    // Cleared because MLBorderRects appends to them.
    light.clear();
    dark.clear();
    if (!MLBorderRects(x, y, width, height, t, &light, &dark)) return;
    if (!top_left) top_left = conn->top_shadow_gc;
    if (!bottom_right) bottom_right = conn->bottom_shadow_gc;
    // Dark goes first so the light corner strips, which overlap the dark bands, win the diagonal.
    MLFillRects(conn->display, drawable, bottom_right, dark);
    MLFillRects(conn->display, drawable, top_left, light);
}

void MLDrawDoubleBorder(MLConnection* conn, Drawable drawable, int x, int y, int width, int height, int t,
                        MLGCRec* top_left, MLGCRec* bottom_right) {
    if (!conn) return;
    // Defaults first, so that the inner bevel swaps the real GCs.
    if (!top_left) top_left = conn->top_shadow_gc;
    if (!bottom_right) bottom_right = conn->bottom_shadow_gc;
    // An odd thickness gives the extra pixel to the inner bevel: t = 5 draws 2 outside and 3
    // inside, offset by 2. With t = 1 the outer bevel is 0 and draws nothing, leaving only the
    // swapped inner one.
    int half = t / 2;
    MLDrawBorder(conn, drawable, x, y, width, height, half, top_left, bottom_right);
    MLDrawBorder(conn, drawable, x + half, y + half, width - 2 * half, height - 2 * half, t - half, bottom_right,
                 top_left);
}

MLObject* _MLDrawExtraBorder(MLObject* object, int x, int y, int width, int height, int t, MLGCRec* first,
                             MLGCRec* second) {
    // The border goes on the object's own window; the checks on connection and display are left to
    // the bevel functions.
    if (!object || !object->window) return object;
    if (object->flags & MLObjectDoubleBorder)
        MLDrawDoubleBorder(object->connection, object->window, x, y, width, height, t, first, second);
    else
        MLDrawBorder(object->connection, object->window, x, y, width, height, t, first, second);
    return object;
}

MLObject* MLDrawLine(MLObject* object, int horizontal, int x, int y, int width, int height, MLGCRec* first,
                     MLGCRec* second) {
    if (!object || !object->window || !object->connection || !object->connection->display) return object;
    MLConnection* conn = object->connection;
    if (!first) first = conn->top_shadow_gc;
    if (!second) second = conn->bottom_shadow_gc;
    Display* display = conn->display;
    // An odd size gives the extra pixel to the second GC: a height of 3 is split 1 over 2, and a
    // height of 1 leaves the first half empty.
    if (horizontal) {
        MLFillRects(display, object->window, first, {rect(x, y, width, height / 2)});
        MLFillRects(display, object->window, second, {rect(x, y + height / 2, width, height - height / 2)});
    } else {
        MLFillRects(display, object->window, first, {rect(x, y, width / 2, height)});
        MLFillRects(display, object->window, second, {rect(x + width / 2, y, width - width / 2, height)});
    }
    return object;
}

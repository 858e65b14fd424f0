// The connection's cache of built-in bitmaps: pixmaps and cursors made on
// first use, the bits handed out by name, and their drawing.
#include <cstring>

#include "toolkit/drawing/builtin_bitmaps.h"
#include "toolkit/display/connection.h"
#include "toolkit/runtime/runtime.h"

// Read on every lookup, so setting it changes only later calls; while it is non-zero the logo's
// own slot is never filled.
unsigned char UseOEMMode = 0;

namespace {

// The bound check in MLGetBuiltinBitmap follows the table's real size, and the assertion below
// stops the build when the table and MLBuiltinBitmapCount disagree.
constexpr int kCount = static_cast<int>(sizeof ml_builtin_bitmaps / sizeof ml_builtin_bitmaps[0]);
static_assert(kCount == MLBuiltinBitmapCount);

// Makes a depth-1 pixmap on the screen of drawable from XBM bits; callers treat a zero result as
// failure.
Pixmap bitmap_from(Display* display, Drawable drawable, const unsigned char* bits, int width, int height) {
    return XCreateBitmapFromData(display, drawable, reinterpret_cast<const char*>(bits), static_cast<unsigned>(width),
                                 static_cast<unsigned>(height));
}

}  // namespace

MLBitmapSlot* MLGetBuiltinBitmap(MLConnection* conn, int index) {
    if (!conn || !conn->display || index < 0 || index >= kCount) return nullptr;
    // The remap comes before the slot is chosen, so the logo request is served from, and fills,
    // the information symbol's slot.
    if (UseOEMMode && index == MLBitmapQorLogo) index = MLBitmapInfo;
    MLBitmapSlot& slot = conn->bitmaps[index];
    // A non-zero bitmap marks a filled slot, so each connection makes the pixmaps of an index at
    // most once.
    if (slot.bitmap) return &slot;
    const MLBuiltinBitmap& row = ml_builtin_bitmaps[index];
    Display* display = conn->display;
    Pixmap bitmap = bitmap_from(display, conn->private_window, row.bits, row.width, row.height);
    if (!bitmap) return nullptr;
    // With no mask bits the mask aliases the bitmap; the cursor and drawing code test mask !=
    // bitmap to tell a real mask from this alias.
    Pixmap mask = bitmap;
    // When the mask fails, the bits pixmap is freed and the slot stays empty, so the next call
    // tries again from scratch.
    if (row.mask_bits && !(mask = bitmap_from(display, conn->private_window, row.mask_bits, row.width, row.height))) {
        XFreePixmap(display, bitmap);
        return nullptr;
    }
    slot.width = row.width;
    slot.height = row.height;
    slot.bits = row.bits;
    slot.mask_bits = row.mask_bits ? row.mask_bits : row.bits;
    slot.bitmap = bitmap;
    slot.mask = mask;
    // The cursor is made only on request, by MLGetBuiltinBitmapCursor.
    slot.cursor = 0;
    slot.hot_x = row.hot_x;
    slot.hot_y = row.hot_y;
    return &slot;
}

Cursor MLGetBuiltinBitmapCursor(MLConnection* conn, int index) {
    MLBitmapSlot* slot = MLGetBuiltinBitmap(conn, index);
    if (!slot) return 0;
    if (slot->cursor) return slot->cursor;
    // Black is the zero-initialised colour; white sets every component to 65535, and the flags
    // make Xlib use all three.
    XColor black{}, white{};
    white.red = white.green = white.blue = 65535;
    black.flags = white.flags = DoRed | DoGreen | DoBlue;
    // Set bits show black and clear bits white; with no real mask None is passed, so the whole
    // width x height rectangle is shown.
    slot->cursor =
        XCreatePixmapCursor(conn->display, slot->bitmap, slot->mask != slot->bitmap ? slot->mask : None, &black, &white,
                            static_cast<unsigned>(slot->hot_x), static_cast<unsigned>(slot->hot_y));
    return slot->cursor;
}

int MLGetNamedBitmapData(const char* name, unsigned char** data, int* width, int* height, int* hot_x, int* hot_y) {
    const MLBuiltinBitmap* row = nullptr;
    // The loop has no break, so when two names match regardless of case the later row wins; a null
    // name matches nothing and gives 1.
    for (const MLBuiltinBitmap& candidate : ml_builtin_bitmaps)
        if (name && strcmpnocase(name, candidate.name) == 0) row = &candidate;
    if (!row) return 1;
    // Checked after the name, so an unknown name reports 1 even when the outputs are also missing.
    if (!data || (!width && !height)) return 2;
    // Rows are padded to whole bytes: a 20 x 10 bitmap takes (20 + 7) / 8 = 3 bytes per row, 30
    // bytes in all.
    const size_t size = static_cast<size_t>((row->width + 7) / 8) * static_cast<size_t>(row->height);
    auto* copy = static_cast<unsigned char*>(MemMalloc(size));
    if (!copy) return 3;
    // Only the bits are copied; the mask is not handed out.
    memcpy(copy, row->bits, size);
    *data = copy;
    // No output is written until the copy is made, so a failure at 1, 2 or 3 leaves all of them
    // untouched.
    if (width) *width = row->width;
    if (height) *height = row->height;
    if (hot_x) *hot_x = row->hot_x;
    if (hot_y) *hot_y = row->hot_y;
    return 0;
}

MLConnection* MLDrawImageFromBitmaps(MLConnection* conn, Drawable drawable, MLBitmapSlot* slot, int x, int y,
                                     int clear) {
    if (!conn || !conn->display || !conn->default_gc || !slot || !slot->bitmap) return conn;
    Display* display = conn->display;
    const unsigned width = static_cast<unsigned>(slot->width), height = static_cast<unsigned>(slot->height);
    // Exposures are off, so clearing sends no Expose back to the window.
    if (clear) XClearArea(display, drawable, x, y, width, height, False);
    XGCValues values{};
    // Stippled filling paints only where the stipple has 1 bits; the origin at (x, y) lines the
    // bitmap's first pixel up with the rectangle's corner.
    values.fill_style = FillStippled;
    values.ts_x_origin = x;
    values.ts_y_origin = y;
    const unsigned long mask = GCFillStyle | GCStipple | GCTileStipXOrigin | GCTileStipYOrigin | GCForeground;
    // A real mask paints the shape in the solid background first, so the black bits drawn next
    // land on it.
    if (slot->mask && slot->mask != slot->bitmap) {
        values.stipple = slot->mask;
        values.foreground = conn->solid_background_pixel;
        MLChangeGC(conn->default_gc, mask, &values, 0);
        XFillRectangle(display, drawable, conn->default_gc->gc, x, y, width, height);
    }
    // The second pass runs in every case, painting the set bits in black through the connection's
    // shared default GC.
    values.stipple = slot->bitmap;
    values.foreground = conn->black_pixel;
    MLChangeGC(conn->default_gc, mask, &values, 0);
    XFillRectangle(display, drawable, conn->default_gc->gc, x, y, width, height);
    return conn;
}

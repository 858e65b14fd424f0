// Small helpers on object windows: event selection and icon bitmaps.
#include "toolkit/display/connection.h"
#include "toolkit/object/object.h"

// Changes only the bits given in `your_event_mask`, this client's selection, and keeps the others.
// For example, KeyPress|ButtonPress with `on` = 0 and ButtonPress leaves KeyPress. Nothing changes
// when the attributes cannot be read.
void MLSelectEvent(MLConnection* conn, Window window, long event_mask, int on) {
    if (!conn || !conn->display || !window) return;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(conn->display, window, &attributes)) return;
    long mask = on ? attributes.your_event_mask | event_mask : attributes.your_event_mask & ~event_mask;
    XSelectInput(conn->display, window, mask);
}

MLConnection* MLMakeIcon(MLConnection* conn, MLIconPixmaps* out, const unsigned char* bits, int width, int height,
                         const unsigned char* mask_bits, int mask_width, int mask_height) {
    // Cleared first so that every early return leaves both pixmaps at 0.
    if (!out) return conn;
    *out = {};
    if (!conn || !conn->display || !bits || width <= 0 || height <= 0) return conn;
    Display* display = conn->display;
    const Window root = RootWindow(display, conn->screen);
    out->bitmap = XCreateBitmapFromData(display, root, reinterpret_cast<const char*>(bits),
                                        static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Without mask bits, only the bitmap is kept.
    if (!out->bitmap || !mask_bits) return conn;
    if (mask_width > 0 && mask_height > 0)
        out->mask = XCreateBitmapFromData(display, root, reinterpret_cast<const char*>(mask_bits),
                                          static_cast<unsigned>(mask_width), static_cast<unsigned>(mask_height));
    // A mask was asked for but not made, for example because of a non-positive mask size. The
    // bitmap is then freed too, so the result holds neither pixmap.
    if (!out->mask) {
        XFreePixmap(display, out->bitmap);
        out->bitmap = 0;
    }
    return conn;
}

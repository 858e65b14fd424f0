// Window backgrounds from a look's pattern pixmaps. A pattern of one colour
// throughout is given to the window as that pixel: the same look, which
// the server paints into newly exposed parts without tiling (scrolling the
// icon box exposes a whole row of icons at a time).
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "wm/screen/screen.h"

namespace {

// What was read of each pattern, in the display's own context table (it
// goes with the display, so a later display never finds an earlier one's
// answers): the pixel shifted up by one, bit 0 set for one colour.
XContext pattern_context() {
    static const XContext context = XUniqueContext();
    return context;
}

// Patterns larger than this are weaves, never read back.
constexpr unsigned kLargestSolid = 16;

uintptr_t read_pattern(Display* display, Pixmap pixmap) {
    Window root;
    int x, y;
    unsigned width = 0, height = 0, border, depth;
    if (!XGetGeometry(display, pixmap, &root, &x, &y, &width, &height, &border, &depth) || !width || !height ||
        width > kLargestSolid || height > kLargestSolid)
        return 0;
    XImage* image = XGetImage(display, pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    bool solid = true;
    for (unsigned row = 0; row < height && solid; ++row)
        for (unsigned column = 0; column < width && solid; ++column)
            solid = XGetPixel(image, static_cast<int>(column), static_cast<int>(row)) == pixel;
    XDestroyImage(image);
    return solid ? (static_cast<uintptr_t>(pixel) << 1) | 1 : 0;
}

}  // namespace

void wm_window_background(Display* display, Pixmap pattern, XSetWindowAttributes* attributes, unsigned long* mask) {
    if (!display || !pattern) return;
    XPointer found = nullptr;
    uintptr_t known = 0;
    if (XFindContext(display, pattern, pattern_context(), &found) == 0) {
        known = reinterpret_cast<uintptr_t>(found);
    } else {
        known = read_pattern(display, pattern);
        XSaveContext(display, pattern, pattern_context(), reinterpret_cast<XPointer>(known));
    }
    if (known & 1) {
        attributes->background_pixel = static_cast<unsigned long>(known >> 1);
        *mask = (*mask & ~CWBackPixmap) | CWBackPixel;
    } else {
        attributes->background_pixmap = pattern;
        *mask = (*mask & ~CWBackPixel) | CWBackPixmap;
    }
}

// Window backgrounds from a look's pattern pixmaps. A pattern of one colour
// throughout is given to the window as that pixel: the same look, which
// the server paints into newly exposed parts without tiling (scrolling the
// icon box exposes a whole row of icons at a time).
#include <X11/Xutil.h>

#include <vector>

#include "wm/icon/icon.h"

namespace {

struct Pattern {
    Display* display;
    Pixmap pixmap;
    bool solid;
    unsigned long pixel;
};

// Read once per pattern: the looks keep theirs for the whole run.
std::vector<Pattern> patterns;

// Patterns larger than this are weaves, never read back.
constexpr unsigned kLargestSolid = 16;

Pattern read_pattern(Display* display, Pixmap pixmap)
{
    Pattern pattern{display, pixmap, false, 0};
    Window root;
    int x, y;
    unsigned width = 0, height = 0, border, depth;
    if (!XGetGeometry(display, pixmap, &root, &x, &y, &width, &height, &border, &depth) || !width || !height ||
        width > kLargestSolid || height > kLargestSolid)
        return pattern;
    XImage* image = XGetImage(display, pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return pattern;
    pattern.pixel = XGetPixel(image, 0, 0);
    pattern.solid = true;
    for (unsigned row = 0; row < height && pattern.solid; ++row)
        for (unsigned column = 0; column < width && pattern.solid; ++column)
            pattern.solid = XGetPixel(image, static_cast<int>(column), static_cast<int>(row)) == pattern.pixel;
    XDestroyImage(image);
    return pattern;
}

}  // namespace

void wm_window_background(Display* display, Pixmap pattern, XSetWindowAttributes* attributes, unsigned long* mask)
{
    if (!display || !pattern) return;
    const Pattern* known = nullptr;
    for (const Pattern& p : patterns)
        if (p.display == display && p.pixmap == pattern) known = &p;
    if (!known) {
        patterns.push_back(read_pattern(display, pattern));
        known = &patterns.back();
    }
    if (known->solid) {
        attributes->background_pixel = known->pixel;
        *mask = (*mask & ~CWBackPixmap) | CWBackPixel;
    } else {
        attributes->background_pixmap = pattern;
        *mask = (*mask & ~CWBackPixel) | CWBackPixmap;
    }
}

// Colour allocation and the three colour sets of the common look: the
// normal set from background, the foreground set and the active set from
// highlightColor, each with its background and select pixmaps.
#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing_util.h"
#include "toolkit/resources/resources.h"

namespace {

// Patterns in X bitmap order (rows padded to bytes, least significant bit first).
const unsigned char kActiveGround[] = {0x0a, 0x00, 0x05, 0x00};  // 4 x 4
const unsigned char kNormalGround[] = {0xfe, 0xfd};              // 2 x 2
const unsigned char kSelectWeave[] = {0x08, 0x01, 0x42, 0x00, 0x10, 0x02, 0x84, 0x00, 0x21, 0x00,
                                      0x08, 0x01, 0x42, 0x00, 0x10, 0x02, 0x84, 0x00, 0x21, 0x00};  // 10 x 10

// A pixmap: set bits in one pixel on a ground of another.
struct Pattern {
    Pixmap pixmap = None;
    unsigned long set_bits = 0;
    unsigned long ground = 0;
};

Pattern make_pattern(MLConnection* conn, const unsigned char* bits, int width, int height, unsigned long set_bits,
                     unsigned long ground) {
    Pixmap pixmap = XCreatePixmapFromBitmapData(conn->display, conn->private_window,
                                                const_cast<char*>(reinterpret_cast<const char*>(bits)), width, height,
                                                set_bits, ground, conn->depth);
    return {pixmap, set_bits, ground};
}

Pattern solid(MLConnection* conn, unsigned long pixel) { return make_pattern(conn, kNormalGround, 2, 2, pixel, pixel); }

// Fills one set from a colour name. Returns whether the colour allocated.
bool allocate_base(MLConnection* conn, bool colour, const char* name, MLColorSet& set) {
    XColor color{};
    if (!colour || !MLAllocColor(conn, conn->colormap, name, &color)) return false;
    set.base = color.pixel;
    MLBlurColors(conn, conn->colormap, &color, &set.select, 0, &set.bottom_shadow, &set.top_shadow);
    return true;
}

// The select pixmap of a set: a solid one of its select pixel, or, when it
// has none, the weave in the ground pixmap's two pixels with swapped roles
// (reusing an existing weave of the same pixels).
void make_select_pixmap(MLConnection* conn, MLColorSet& set, const Pattern& ground, Pattern* weave) {
    if (set.select != MLNoPixel) {
        set.select_pixmap = solid(conn, set.select).pixmap;
        return;
    }
    set.select = set.bottom_shadow;
    if (weave->pixmap == None || weave->set_bits != ground.ground || weave->ground != ground.set_bits)
        *weave = make_pattern(conn, kSelectWeave, 10, 10, ground.ground, ground.set_bits);
    set.select_pixmap = weave->pixmap;
}

}  // namespace

int MLAllocColor(MLConnection* conn, Colormap colormap, const char* name, XColor* color) {
    if (!conn || !conn->display || !name || !color) return 0;
    return XParseColor(conn->display, colormap, name, color) && XAllocColor(conn->display, colormap, color);
}

MLConnection* MLGetCommonColors(MLConnection* conn) {
    if (!conn || !conn->display) return conn;
    const bool colour = conn->depth > 2;
    const unsigned long light = conn->white_pixel, dark = conn->black_pixel;
    Pattern weave;

    MLColorSet& active = conn->active_colors;
    active = {MLNoPixel, MLNoPixel, dark, light, None, None};
    Pattern ground = allocate_base(conn, colour, conn->common.highlightColor, active)
                         ? solid(conn, active.base)
                         : make_pattern(conn, kActiveGround, 4, 4, dark, light);
    active.background_pixmap = ground.pixmap;
    make_select_pixmap(conn, active, ground, &weave);

    MLColorSet& normal = conn->normal_colors;
    normal = {light, MLNoPixel, dark, light, None, None};
    ground = allocate_base(conn, colour, conn->common.background, normal)
                 ? solid(conn, normal.base)
                 : make_pattern(conn, kNormalGround, 2, 2, dark, light);
    normal.background_pixmap = ground.pixmap;
    make_select_pixmap(conn, normal, ground, &weave);

    MLColorSet& foreground = conn->foreground_colors;
    XColor color{};
    foreground.base =
        colour && MLAllocColor(conn, conn->colormap, conn->common.foreground, &color) ? color.pixel : dark;
    foreground.select = dark;
    foreground.bottom_shadow = dark;
    foreground.top_shadow = light;
    return conn;
}

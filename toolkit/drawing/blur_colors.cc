// Select and shadow colours derived from a base colour in hue, saturation
// and value (the hexcone model).
#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing_util.h"

#include <algorithm>
#include <cmath>

namespace {

struct Hsv {
    double hue;  // degrees; meaningless for a grey
    double saturation;
    double value;
};

Hsv to_hsv(const XColor& color) {
    double r = color.red / 65535.0, g = color.green / 65535.0, b = color.blue / 65535.0;
    double largest = std::max({r, g, b}), smallest = std::min({r, g, b});
    // Saturation is the range over the largest component, and value is the largest component.
    // Example: pure red gives hue 0, saturation 1, value 1. A grey returns early with saturation 0
    // and hue 0.
    Hsv hsv{0.0, largest > 0.0 ? (largest - smallest) / largest : 0.0, largest};
    if (hsv.saturation == 0.0) return hsv;
    double delta = largest - smallest;
    if (r == largest)
        hsv.hue = (g - b) / delta;
    else if (g == largest)
        hsv.hue = 2.0 + (b - r) / delta;
    else
        hsv.hue = 4.0 + (r - g) / delta;
    hsv.hue *= 60.0;
    if (hsv.hue < 0.0) hsv.hue += 360.0;
    return hsv;
}

// A value above 1 (the lighter top shadow) would overflow 16 bits: clamp.
unsigned short to_component(double level) {
    // Example: a value of 0.9 times 1.15 is 1.035, which scales above 65535 and is clamped to
    // 65535.
    double scaled = level * 65535.0 + 0.5;
    return static_cast<unsigned short>(std::clamp(scaled, 0.0, 65535.0));
}

XColor to_rgb(const Hsv& hsv) {
    double r, g, b;
    double v = hsv.value, s = hsv.saturation;
    if (s == 0.0) {
        r = g = b = v;
    } else {
        // A hue of 360 wraps to 0, so the sector is 0 to 5 and the default case covers sector 5.
        double h = hsv.hue >= 360.0 ? 0.0 : hsv.hue / 60.0;
        int sector = static_cast<int>(std::floor(h));
        double f = h - sector;
        double p = v * (1.0 - s), q = v * (1.0 - s * f), t = v * (1.0 - s * (1.0 - f));
        switch (sector) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    XColor color{};
    color.red = to_component(r);
    color.green = to_component(g);
    color.blue = to_component(b);
    color.flags = DoRed | DoGreen | DoBlue;
    return color;
}

}  // namespace

void ml_blur_targets(const XColor* base, XColor* select, int lighter, XColor* bottom, XColor* top) {
    if (!base) return;
    Hsv hsv = to_hsv(*base);
    // The bottom shadow halves saturation and value, the select colour dims value by 1.5, and the
    // lighter top raises value by 1.15. The other top colour has a fixed value of 0.96 and a third
    // of the saturation.
    if (bottom) *bottom = to_rgb({hsv.hue, hsv.saturation * 0.5, hsv.value * 0.5});
    if (select) *select = to_rgb({hsv.hue, hsv.saturation / 1.05, hsv.value / 1.5});
    if (top)
        *top = lighter ? to_rgb({hsv.hue, hsv.saturation / 3.0, hsv.value * 1.15})
                       : to_rgb({hsv.hue, hsv.saturation * 0.33, 0.96});
}

void MLBlurColors(MLConnection* conn, Colormap colormap, const XColor* base, unsigned long* select, int lighter,
                  unsigned long* bottom, unsigned long* top) {
    if (!conn || !conn->display || !base) return;
    XColor colors[3];
    // Only the requested colours are computed.
    ml_blur_targets(base, select ? &colors[0] : nullptr, lighter, bottom ? &colors[1] : nullptr,
                    top ? &colors[2] : nullptr);
    unsigned long* outputs[3] = {select, bottom, top};
    for (int i = 0; i < 3; i++) {
        // A failed allocation leaves that output unchanged.
        if (outputs[i] && XAllocColor(conn->display, colormap, &colors[i])) *outputs[i] = colors[i].pixel;
    }
}

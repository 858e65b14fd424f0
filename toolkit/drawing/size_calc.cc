// Natural sizes of bevelled texts (buttons, labels) and the placement of
// their text.
#include <algorithm>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"
#include "toolkit/object/object.h"

int mlstrlen(const char* text) { return text ? static_cast<int>(strlen(text)) : 0; }

int MLScanSetDefaultSizeArgs(MLObject* object, MLArg* args, int count) {
    if (!object) return 0;
    // Starting flags come from the object's current zero width or height; each width or height
    // argument then overrides them, and a later argument wins over an earlier one.
    int flags = (object->width == 0 ? MLDefaultWidth : 0) | (object->height == 0 ? MLDefaultHeight : 0);
    for (int i = 0; args && i < count; i++) {
        int bit = args[i].code == MLArgWidth ? MLDefaultWidth : args[i].code == MLArgHeight ? MLDefaultHeight : 0;
        if (!bit) continue;
        // Only the low 16 bits count: a value whose low 16 bits are zero, such as 65536, is taken
        // as a request for the natural size.
        if (static_cast<uint16_t>(args[i].value) != 0) {
            flags &= ~bit;
        } else {
            flags |= bit;
            // A zero pair is marked consumed, so it does not go on to set a size of 0.
            args[i].code = MLArgConsumed;
        }
    }
    return flags;
}

namespace {

// Out-of-range values are clamped, not wrapped: 40000 becomes 32767.
int16_t narrow(long value) { return static_cast<int16_t>(std::clamp<long>(value, INT16_MIN, INT16_MAX)); }

void put(int16_t* out, long value) {
    if (out) *out = narrow(value);
}

}  // namespace

MLFontRec* MLButtonSizes(MLFontRec* font, const char* text, int length, int extra_width, int extra_height, int t,
                         int16_t* width, int16_t* height, int16_t* label_x, int16_t* label_y, int16_t* text_width,
                         int16_t* text_height) {
    if (!font || !font->font) return font;
    const XFontStruct* info = font->font;
    // With t 2, glyph width 8, ascent 10, descent 3, no extras and text 40 wide, the result is
    // width 52, height 24, label at (6, 15), text 40 x 13.
    long drawn = text && length > 0 ? XTextWidth(const_cast<XFontStruct*>(info), text, length) : 0;
    // A thickness of 0 adds no padding: the width is just the extras plus the text, and the height
    // is one line.
    long across = t ? info->max_bounds.width + 2L * t : 0;
    long down = t ? info->descent + 4L * t : 0;
    long line = long{info->ascent} + info->descent + extra_height;
    long w = across + extra_width + drawn;
    put(width, w);
    put(height, line + down);
    // Neither label coordinate goes below t, so the text never starts on the bevel.
    put(label_x, std::max<long>((w - (extra_width + drawn)) / 2, t));
    // The y is a baseline: half the padded height less the descent.
    put(label_y, std::max<long>((2 * line + down) / 2 - info->descent, t));
    put(text_width, extra_width + drawn);
    put(text_height, line);
    return font;
}

MLObject* MLComputeLabelSize(MLObject* object, MLFontRec* font, const char* text, int length, int extra_width,
                             int extra_height, int t, int flags, int16_t* label_x, int16_t* label_y,
                             int16_t* text_width, int16_t* text_height) {
    if (!object || !font || !font->font) return object;
    int16_t width = 0, height = 0, drawn_width = 0, drawn_height = 0;
    MLButtonSizes(font, text, length, extra_width, extra_height, t, &width, &height, nullptr, nullptr, &drawn_width,
                  &drawn_height);
    MLArg pairs[2];
    int n = 0;
    if (flags & MLDefaultWidth) pairs[n++] = {MLArgWidth, width};
    if (flags & MLDefaultHeight) pairs[n++] = {MLArgHeight, height};
    // Only the requested dimensions are set, and only when the class has a set operation;
    // otherwise the object keeps its size.
    if (n && object->class_rec && object->class_rec->set) object->class_rec->set(object, pairs, n);
    // Centring uses the object's size after the set, whatever the class accepted: width 100 and
    // text 40 give x 30.
    put(label_x, std::max<long>((long{object->width} - drawn_width) / 2, t));
    // Height 30, text height 13 and descent 3 give baseline (30 + 13) / 2 - 3 = 18.
    put(label_y, std::max<long>((long{object->height} + drawn_height) / 2 - font->font->descent, t));
    put(text_width, drawn_width);
    put(text_height, drawn_height);
    return object;
}

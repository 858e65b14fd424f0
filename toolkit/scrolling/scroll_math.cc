// The scroll bar's arithmetic, in int, with the range held to 16 bits.
#include "toolkit/scrolling/scroll_math.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "toolkit/scrolling/scroll_bar.h"

namespace {

// Clamps to the int16_t limits before narrowing, so an out-of-range value saturates at -32768 or
// 32767 rather than wrapping.
int16_t to16(long value) { return static_cast<int16_t>(std::clamp<long>(value, INT16_MIN, INT16_MAX)); }

}  // namespace

void ml_scroll_derive(MLScrollBar* bar) {
    const int shadow = bar->shadow_width;
    long arrow = 0, track = 0;
    if (bar->orientation == MLOrientHorizontal) {
        // Horizontal arrows include the label width, and the track removes the label once plus
        // both arrows without it; for example, width 200, label 20, height 16 and shadow 2 give an
        // arrow of 34 and a track of 200 - 20 - 2 * 14 = 152.
        arrow = long{bar->label_width} + bar->height - shadow;
        track = long{bar->width} - bar->label_width - 2 * (arrow - bar->label_width);
        bar->arrows[0].direction = MLArrowLeft;
        bar->arrows[1].direction = MLArrowRight;
    } else {
        arrow = long{bar->width} - shadow;
        track = long{bar->height} - 2 * arrow;
        bar->arrows[0].direction = MLArrowUp;
        bar->arrows[1].direction = MLArrowDown;
    }
    bar->arrow_length = to16(arrow);
    // A track of at least 1 keeps the pixel-to-value division in ml_scroll_value_at off zero.
    bar->track = to16(std::max<long>(track, 1));
    if (bar->minimum == 0 && bar->maximum == 0) {
        bar->maximum = bar->track;
        bar->shown = 1;
    }
    if (bar->shown < 0) bar->shown = 0;
    bar->range = to16(std::min<long>(std::labs(long{bar->maximum} - bar->minimum), INT16_MAX));
    const int range = bar->range;
    // The thumb length is the track share that shown covers, rounded up: track 152, shown 10 and
    // range 100 give (1520 + 99) / 100 = 16. An empty range gives the whole track.
    const int length = range ? (bar->track * bar->shown + range - 1) / range : bar->track;
    bar->thumb_length = to16(std::min(length, int{bar->track}));
    // The value is clamped again because range and shown may just have changed.
    bar->value = to16(ml_scroll_clamp_value(bar, bar->value));
}

bool ml_scroll_thumb_moves(const MLScrollBar* bar) {
    return bar->range != 0 && bar->shown < bar->range && bar->min_thumb < bar->track;
}

int ml_scroll_drawn_thumb(const MLScrollBar* bar) {
    // A thumb that cannot move fills the whole track.
    if (!ml_scroll_thumb_moves(bar)) return bar->track;
    return std::max(bar->thumb_length, bar->min_thumb);
}

int ml_scroll_max_value(const MLScrollBar* bar) { return std::max(bar->range - bar->shown, 0); }

int ml_scroll_clamp_value(const MLScrollBar* bar, long value) {
    return static_cast<int>(std::clamp<long>(value, 0, ml_scroll_max_value(bar)));
}

int ml_scroll_thumb_position(const MLScrollBar* bar) {
    int position = 0;
    if (ml_scroll_thumb_moves(bar)) {
        const int range = bar->range, shown = bar->shown, track = bar->track, value = bar->value;
        // A thumb shorter than min_thumb is drawn at min_thumb, so values 0 to range - shown are
        // spread over track - min_thumb pixels instead.
        if (bar->thumb_length >= bar->min_thumb)
            position = (value * track + range - 1) / range;
        else
            position = (value * (track - bar->min_thumb) + range - shown) / (range - shown + 1);
    }
    // The clamp keeps the drawn thumb's end inside the track.
    const int last = bar->track - ml_scroll_drawn_thumb(bar);
    return std::clamp(position, 0, std::max(last, 0));
}

int ml_scroll_value_at(const MLScrollBar* bar, int q) {
    long value = 0;
    if (ml_scroll_thumb_moves(bar)) {
        const long range = bar->range, shown = bar->shown, track = bar->track;
        if (bar->thumb_length >= bar->min_thumb) {
            // Rounds to the nearest value: track 152, range 100 and q 76 give (7600 + 76) / 152 =
            // 50.
            value = (q * range + track / 2) / track;
        } else {
            const long usable = track - bar->min_thumb;
            value = (q * (range - shown + 1) + usable / 2) / usable;
        }
    }
    return ml_scroll_clamp_value(bar, value);
}

int ml_scroll_centred_value(const MLScrollBar* bar, int p) {
    // Subtracting half the thumb makes p its middle: p 100 with a 16-pixel thumb asks for the
    // value at 92.
    return ml_scroll_value_at(bar, p - std::max(bar->thumb_length, bar->min_thumb) / 2);
}

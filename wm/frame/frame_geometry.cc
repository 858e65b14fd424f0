// Geometry rules of frames: a requested client size bent to the client's
// size hints, window gravity as edge offsets, and the rules that hold a
// frame on the screen. Pure arithmetic on the frame record and the screen.
//
// Clients supply the hints, so every product is taken in 64 bits, an aspect
// with a zero term is no aspect, an increment below 1 is 1, and sizes come
// back inside the 16-bit range X window sizes live in.
#include <algorithm>
#include <cstdint>

#include "wm/frame/frame.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {

constexpr int64_t kLargestSize = 32767;

int64_t clamp_size(int64_t size) { return std::clamp<int64_t>(size, 1, kLargestSize); }

// A maximum the hints leave empty does not limit.
int64_t hint_maximum(int maximum) { return maximum >= 1 ? maximum : kLargestSize; }

int64_t hint_increment(int increment) { return increment >= 1 ? increment : 1; }

int screen_width() { return wm_sinfo && wm_sinfo->screen ? WidthOfScreen(wm_sinfo->screen) : 0; }

int screen_height() { return wm_sinfo && wm_sinfo->screen ? HeightOfScreen(wm_sinfo->screen) : 0; }

// Brings `grow` : `other` up to at least `a` : `b` by growing `grow` in whole
// increments; when that would pass `grow`'s maximum, `other` shrinks
// instead, as long as it stays at or above its minimum. An aspect with a
// zero term is no aspect.
void meet_aspect(int64_t& grow, int64_t& other, int64_t a, int64_t b, int64_t grow_inc, int64_t other_inc,
                 int64_t grow_max, int64_t other_min) {
    if (a <= 0 || b <= 0 || b * grow >= a * other) return;
    const int64_t grown = grow + ((a * other / b - grow) / grow_inc) * grow_inc;
    if (grown <= grow_max) {
        grow = grown;
        return;
    }
    const int64_t shrunk = other - ((other - grow * b / a) / other_inc) * other_inc;
    if (shrunk >= other_min) other = shrunk;
}

// Width (height) taken by the frame's decorations around the client.
int decoration_width(const WmFrame* frame) { return 2 * frame->border_width; }

int decoration_height(const WmFrame* frame) {
    return 2 * frame->border_width + wm_frame_title_offset(frame) + frame->footer_height;
}

// Clamps one coordinate of a frame of `size` so that `keep` pixels of its
// client area stay on a screen of `screen` pixels; the whole frame when the
// client area is no larger than `keep` (or `keep` is negative). `lead` is the
// decoration before the client area, `trail` after it.
int keep_coordinate(int position, int size, int screen, int keep, int lead, int trail) {
    int low, high;
    if (keep < 0 || keep >= size - lead - trail) {
        low = 0;
        high = std::max(screen - size, 0);
    } else {
        low = lead + keep - size;
        high = screen - lead - keep;
    }
    position = std::max(position, low);
    return std::min(position, high);
}

}  // namespace

void wm_gravity_offsets(int gravity, int* x_offset, int* y_offset) {
    int x = 0, y = 0;
    switch (gravity) {
    case NorthWestGravity:
        x = -1;
        y = -1;
        break;
    case NorthGravity: y = -1; break;
    case NorthEastGravity:
        x = 1;
        y = -1;
        break;
    case WestGravity: x = -1; break;
    case EastGravity: x = 1; break;
    case SouthWestGravity:
        x = -1;
        y = 1;
        break;
    case SouthGravity: y = 1; break;
    case SouthEastGravity:
        x = 1;
        y = 1;
        break;
    default: break;  // Forget, Center, Static and anything unknown
    }
    if (x_offset) *x_offset = x;
    if (y_offset) *y_offset = y;
}

void wm_frame_get_gravity_offsets(const WmFrame* frame, int* x_offset, int* y_offset) {
    wm_gravity_offsets(frame->size_hints.win_gravity, x_offset, y_offset);
}

void wm_frame_fix_client_size(const WmFrame* frame, int width, int height, int* out_width, int* out_height,
                              int increments) {
    const XSizeHints& hints = frame->size_hints;
    const int64_t max_w = hint_maximum(hints.max_width);
    const int64_t max_h = hint_maximum(hints.max_height);
    int64_t w = clamp_size(std::max<int64_t>(width, hints.min_width));
    int64_t h = clamp_size(std::max<int64_t>(height, hints.min_height));

    const bool icon_box = wm_sinfo && frame == wm_sinfo->iconbox_frame;
    if (wm_resources.limitResize && !icon_box) {
        w = std::min(w, max_w);
        h = std::min(h, max_h);
    }

    if (increments) {
        const int64_t inc_w = hint_increment(hints.width_inc);
        const int64_t inc_h = hint_increment(hints.height_inc);
        w = hints.base_width + ((w - hints.base_width) / inc_w) * inc_w;
        h = hints.base_height + ((h - hints.base_height) / inc_h) * inc_h;

        if (hints.flags & PAspect) {
            meet_aspect(w, h, hints.min_aspect.x, hints.min_aspect.y, inc_w, inc_h, max_w, hints.min_height);
            meet_aspect(h, w, hints.max_aspect.y, hints.max_aspect.x, inc_h, inc_w, max_h, hints.min_width);
        }
    }
    *out_width = static_cast<int>(clamp_size(w));
    *out_height = static_cast<int>(clamp_size(h));
}

void wm_frame_to_client_units(const WmFrame* frame, int frame_width, int frame_height, int* width, int* height) {
    int w, h;
    wm_frame_fix_client_size(frame, frame_width - decoration_width(frame), frame_height - decoration_height(frame), &w,
                             &h, 1);
    const XSizeHints& hints = frame->size_hints;
    if (hints.flags & PResizeInc) {
        w = static_cast<int>((w - static_cast<int64_t>(hints.base_width)) / hint_increment(hints.width_inc));
        h = static_cast<int>((h - static_cast<int64_t>(hints.base_height)) / hint_increment(hints.height_inc));
    }
    *width = w;
    *height = h;
}

void wm_frame_keep_on_screen(const WmFrame* frame, int* x, int* y, int* width, int* height) {
    const int keep = static_cast<int>(std::clamp<long>(wm_resources.keepOnScreen, -1, kLargestSize));
    const int border = frame->border_width;
    const int title = wm_frame_title_offset(frame);
    *x = keep_coordinate(*x, *width, screen_width(), keep, border, border);
    *y = keep_coordinate(*y, *height, screen_height(), keep, title + border, frame->footer_height + border);
}

void wm_frame_confine_to_screen(const WmFrame*, int* x, int* y, int* width, int* height) {
    const int sw = screen_width(), sh = screen_height();
    *x = std::clamp(*x, 0, std::max(sw - *width, 0));
    *y = std::clamp(*y, 0, std::max(sh - *height, 0));
    *width = std::min(*width, sw);
    *height = std::min(*height, sh);
}

void wm_frame_fix_position_and_size(WmFrame* frame, int gravity, int* x, int* y, int* width, int* height,
                                    int increments) {
    if (gravity >= 0) {
        const int client_w = *width - decoration_width(frame);
        const int client_h = *height - decoration_height(frame);
        int fixed_w, fixed_h;
        wm_frame_fix_client_size(frame, client_w, client_h, &fixed_w, &fixed_h, increments);
        int x_offset, y_offset;
        wm_gravity_offsets(gravity, &x_offset, &y_offset);
        // The edge the gravity names stays where it is.
        if (fixed_w != client_w && x_offset == 1) *x -= fixed_w - client_w;
        if (fixed_h != client_h && y_offset == 1) *y -= fixed_h - client_h;
        *width = fixed_w + decoration_width(frame);
        *height = fixed_h + decoration_height(frame);
    }
    if (wm_resources.keepOnScreen != 0) wm_frame_keep_on_screen(frame, x, y, width, height);
}

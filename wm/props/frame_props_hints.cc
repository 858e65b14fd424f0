// WM_HINTS and WM_NORMAL_HINTS: what the client asks of its icon, input and
// group, and the sizes it accepts, bent into limits the frame can keep.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "wm/props/icccm_readers.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/icon/icon.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {

// Upper bound for any window extent below; widths, heights and maximized sizes are clamped to it
// so they fit the int16_t fields they end in.
constexpr long kLargestWindow = 32767;  // X coordinates are 16-bit

// When high is below low, low wins. For example, clamp_long(50, 1, 20) gives 20 and clamp_long(-5,
// 1, 20) gives 1.
long clamp_long(long value, long low, long high) { return std::max(low, std::min(value, high)); }

// A missing hints struct and a missing WindowGroupHint both give None, so an absent group and a
// dropped hint compare equal.
Window group_of(const XWMHints* hints) {
    return hints && (hints->flags & WindowGroupHint) ? hints->window_group : None;
}

// An icon window must be a window of the client's own: never the client
// itself, the root, or a window the window manager manages or made (the
// frame's own icon entry for that window excepted).
bool foreign_icon_window(const WmFrame* frame, Window window) {
    // Without screen info or a connection nothing counts as foreign, so the hint is kept.
    if (!wm_sinfo || !wm_conn) return false;
    if (window == wm_sinfo->root || window == wm_sinfo->wm_window || window == wm_sinfo->blocker ||
        window == wm_sinfo->icon_popup)
        return true;
    int tag = 0;
    // Any window in the connection's table counts as foreign unless the lookup tags it as an icon
    // and it is this frame's own icon record.
    void* record = MLLookupHashTable(wm_conn->window_table, window, &tag);
    return record && !(tag == WmHashTypeIcon && record == frame->icon);
}

// Edits the hints in place, and these are the frame's stored wm_hints, so later readers no longer
// see IconWindowHint. A hint naming None with the flag set also falls through and has the flag
// cleared.
void take_icon_window_hint(WmFrame* frame, XWMHints* hints) {
    if (!(hints->flags & IconWindowHint)) return;
    if (hints->icon_window == frame->client) {
        std::fputs("Warning: client window same as wm_hint icon window - ignoring hint\n", stderr);
    } else if (hints->icon_window != None && !foreign_icon_window(frame, hints->icon_window)) {
        return;
    }
    hints->icon_window = None;
    hints->flags &= ~IconWindowHint;
}

// One aspect term pair made non-negative; true when it is an aspect at all
// (a zero term in either place leaves that limit out).
bool fix_aspect(int* x, int* y) {
    // The values are widened to long before labs so INT_MIN does not overflow. For example, x =
    // INT_MIN gives 2147483648, which is then clamped to 2147483647.
    const long ax = std::labs(static_cast<long>(*x)), ay = std::labs(static_cast<long>(*y));
    *x = static_cast<int>(std::min(ax, static_cast<long>(INT32_MAX)));
    *y = static_cast<int>(std::min(ay, static_cast<long>(INT32_MAX)));
    return *x != 0 && *y != 0;
}

int gravity_from_place(const WmFrame* frame) {
    // Infers a gravity from where the client placed itself: within a title height of the bottom or
    // right screen edge. For example, a screen 1024 high, client_y 900, height 100 and border 1
    // leave 22 below; with a title height of 24 that counts as near the bottom.
    if (!wm_sinfo || !wm_sinfo->screen) return NorthWestGravity;
    const long border2 = 2L * frame->client_border_width;
    const long below = HeightOfScreen(wm_sinfo->screen) - (frame->client_y + frame->client_height + border2);
    const long right = WidthOfScreen(wm_sinfo->screen) - (frame->client_x + frame->client_width + border2);
    const bool near_bottom = below < frame->title_height;
    const bool near_right = right < frame->title_height;
    if (near_bottom && near_right) return SouthEastGravity;
    if (near_bottom) return SouthWestGravity;
    if (near_right) return NorthEastGravity;
    return NorthWestGravity;
}

// The maximum maximized size rounded down to the increments above the base,
// kept within what a window can be.
int16_t maximized_extent(long screen_max, long base, long increment) {
    // For example, screen_max 1000, base 10 and increment 7 give 990 / 7 * 7 = 987. When
    // screen_max is below base the result is negative and clamps to 0. The increment is at least
    // 1, as set by wm_frame_read_normal_hints.
    long extent = (screen_max - base) / increment * increment;
    return static_cast<int16_t>(clamp_long(extent, 0, kLargestWindow));
}

}  // namespace

// The frame keeps given, or a freshly read struct, as its wm_hints. The old struct is freed only
// when a different one replaces it, with icon decorations unset before and set again at the end.
void wm_frame_read_wm_hints(WmFrame* frame, XWMHints* given) {
    if (!frame || !wm_conn) return;
    // The old group is taken before the old hints are freed, because group_of reads
    // frame->wm_hints.
    const Window old_group = (frame->frame_flags & WM_FRAME_HIDDEN_WITH_LEADER) ? group_of(frame->wm_hints) : None;
    if (frame->wm_hints && frame->wm_hints != given) {
        wm_icon_unset_decorations(frame);
        XFree(frame->wm_hints);
    }
    // The read may still give null; the flags below are then cleared and none are set.
    frame->wm_hints = given ? given : wm_read_wm_hints(wm_conn->display, frame->client);
    XWMHints* hints = frame->wm_hints;
    if (hints) take_icon_window_hint(frame, hints);

    // Only a frame hidden together with its leader follows a change of group
    // out of hiding; an iconified group member stays iconified.
    const Window new_group = group_of(hints);
    if ((frame->frame_flags & WM_FRAME_HIDDEN_WITH_LEADER) && new_group != old_group) wm_deiconify(frame);

    // Both flags are cleared first so a hint the client removed drops them.
    frame->frame_flags &= ~(WM_FRAME_INPUT | WM_FRAME_GROUP_MEMBER);
    if (hints && (hints->flags & InputHint) && hints->input) frame->frame_flags |= WM_FRAME_INPUT;
    // Naming itself as the group does not make a client a group member.
    if (new_group != None && new_group != frame->client) frame->frame_flags |= WM_FRAME_GROUP_MEMBER;
    wm_icon_set_decorations(frame);
}

// Rewrites frame->size_hints into consistent limits (min ≤ max ≤ the largest window, increment
// within the maximum, valid gravity), then derives the frame's largest maximized size from them.
void wm_frame_read_normal_hints(WmFrame* frame) {
    if (!frame || !wm_conn) return;
    XSizeHints& h = frame->size_hints;

    const long title_offset = wm_frame_title_offset(frame);
    // For example, a title height of 20 with 2 buttons gives a floor of 60, so the title and its
    // buttons fit.
    const long min_width_floor = std::max(3L, static_cast<long>(frame->title_height) * (frame->title_button_count + 1));
    const long largest_width = kLargestWindow - 2L * frame->border_width;
    // For example, a border of 5 gives 32757 for the width; a footer of 20 and a title offset of
    // 25 then give 32712 for the height.
    const long largest_height = largest_width - frame->footer_height - title_offset;
    long W = largest_width, H = largest_height;

    long supplied = 0;
    // The icon box uses the screen's stored hints, and supplied becomes all bits, as if the client
    // had given every field.
    if (wm_sinfo && frame == wm_sinfo->iconbox_frame) {
        h = wm_sinfo->iconbox_hints;
        supplied = ~0L;
    } else {
        std::memset(&h, 0, sizeof h);
        if (!wm_read_normal_hints(wm_conn->display, frame->client, &h)) std::memset(&h, 0, sizeof h);
        supplied = h.flags;
    }
    // flags keeps only the honoured hints, while supplied remembers what the client actually set.
    // The two differ later for the minimum-size fix and for gravity.
    h.flags &= frame->honoured_size_hints;
    const long flags = h.flags;

    // Minimum and base stand in for each other.
    long min_w, min_h, base_w, base_h;
    if (flags & PMinSize)
        min_w = h.min_width, min_h = h.min_height;
    else if (flags & PBaseSize)
        min_w = h.base_width, min_h = h.base_height;
    else
        min_w = min_width_floor, min_h = 3;
    if (flags & PBaseSize)
        base_w = h.base_width, base_h = h.base_height;
    else if (flags & PMinSize)
        base_w = h.min_width, base_h = h.min_height;
    else
        base_w = base_h = 0;
    min_w = std::max(min_w, min_width_floor);
    min_h = std::max(min_h, 3L);

    // maximumClientSize counts in the client's increments (1 when it has none).
    const long read_inc_w = (flags & PResizeInc) && h.width_inc > 0 ? h.width_inc : 1;
    const long read_inc_h = (flags & PResizeInc) && h.height_inc > 0 ? h.height_inc : 1;
    // The increment read here is the raw one, because inc is not yet validated. For example,
    // max_client_width 80, increment 7 and base 4 give 564, capped at largest_width.
    if (frame->max_client_width > 0) W = std::min(largest_width, frame->max_client_width * read_inc_w + base_w);
    if (frame->max_client_height > 0) H = std::min(largest_height, frame->max_client_height * read_inc_h + base_h);
    // A negative base can make the product negative; W and H stay at least 1, and the minimum is
    // then pulled down to them.
    W = std::max(W, 1L);
    H = std::max(H, 1L);
    min_w = std::min(min_w, W);
    min_h = std::min(min_h, H);

    if (flags & PAspect) {
        const bool has_min = fix_aspect(&h.min_aspect.x, &h.min_aspect.y);
        const bool has_max = fix_aspect(&h.max_aspect.x, &h.max_aspect.y);
        // Ratios are compared in double. For example, a minimum of 16/9 and a maximum of 4/3 are
        // swapped.
        if (has_min && has_max &&
            static_cast<double>(h.max_aspect.x) / h.max_aspect.y < static_cast<double>(h.min_aspect.x) / h.min_aspect.y)
            std::swap(h.min_aspect, h.max_aspect);
        // PAspect is dropped only from h.flags when neither pair names a limit.
        if (!has_min && !has_max) h.flags &= ~PAspect;
    }

    // A maximum below 1 is ignored; the result lies between the minimum and W.
    long max_w = (flags & PMaxSize) && h.max_width >= 1 ? h.max_width : W;
    long max_h = (flags & PMaxSize) && h.max_height >= 1 ? h.max_height : H;
    max_w = std::min(std::max(max_w, min_w), W);
    max_h = std::min(std::max(max_h, min_h), H);
    long inc_w = 1, inc_h = 1;
    if (flags & PResizeInc) {
        // Each increment is kept between 1 and the maximum, so one step never exceeds the largest
        // size.
        inc_w = clamp_long(h.width_inc, 1, max_w);
        inc_h = clamp_long(h.height_inc, 1, max_h);
    }

    h.min_width = static_cast<int>(min_w), h.min_height = static_cast<int>(min_h);
    h.max_width = static_cast<int>(max_w), h.max_height = static_cast<int>(max_h);
    h.base_width = static_cast<int>(clamp_long(base_w, INT32_MIN, INT32_MAX));
    h.base_height = static_cast<int>(clamp_long(base_h, INT32_MIN, INT32_MAX));
    h.width_inc = static_cast<int>(inc_w), h.height_inc = static_cast<int>(inc_h);

    int fixed_w = 0, fixed_h = 0;
    // The minimum goes through wm_frame_fix_client_size only when the client's property had
    // PMinSize, even if the honoured mask removed it. The maximum always does.
    if (supplied & PMinSize) {
        wm_frame_fix_client_size(frame, h.min_width, h.min_height, &fixed_w, &fixed_h, 1);
        h.min_width = fixed_w, h.min_height = fixed_h;
    }
    wm_frame_fix_client_size(frame, h.max_width, h.max_height, &fixed_w, &fixed_h, 1);
    h.max_width = fixed_w, h.max_height = fixed_h;

    if (!(flags & PWinGravity)) {
        // A gravity the client gave but that is not honoured becomes NorthWestGravity. Without a
        // given position it is also NorthWest; otherwise it is inferred from the placement.
        if ((supplied & PWinGravity) || !(flags & (USPosition | PPosition)))
            h.win_gravity = NorthWestGravity;
        else
            h.win_gravity = gravity_from_place(frame);
    }
    // Values outside ForgetGravity..StaticGravity fall back to NorthWestGravity.
    if (h.win_gravity < ForgetGravity || h.win_gravity > StaticGravity) h.win_gravity = NorthWestGravity;

    // Without screen info the maximum is 0, and maximized_extent then clamps to 0.
    const long screen_max_w = wm_sinfo ? wm_sinfo->max_maximized_width : 0;
    const long screen_max_h = wm_sinfo ? wm_sinfo->max_maximized_height : 0;
    frame->max_maximized_width = maximized_extent(screen_max_w, h.base_width, h.width_inc);
    frame->max_maximized_height = maximized_extent(screen_max_h, h.base_height, h.height_inc);
}

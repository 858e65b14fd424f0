// A frame's border: the eight input-only handle windows that start a resize
// from each side and corner, and the drawing of the border itself (a raised
// bevel, notches where the corner handles end, and sunken lines around the
// title bar and the client).
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

#include "toolkit/display/connection.h"
#include "toolkit/drawing/bevel_rects.h"
#include "toolkit/drawing/drawing.h"
#include "toolkit/events/events.h"
#include "wm/frame/frame.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/wm.h"

namespace {

constexpr long kHandleEvents =
    KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionHintMask | ButtonMotionMask;

struct Box {
    int x, y, width, height;
};

// Handle rectangles in handle order (NW, N, NE, E, SE, S, SW, W). X refuses
// empty windows, so a side too short for its handle still gets one pixel.
void handle_boxes(int w, int h, int bw, int e, Box out[WM_HANDLE_COUNT]) {
    const int across = std::max(w - 2 * e, 1), down = std::max(h - 2 * e, 1);
    out[WM_HANDLE_NW] = {0, 0, e, e};
    out[WM_HANDLE_N] = {e, 0, across, bw};
    out[WM_HANDLE_NE] = {w - e, 0, e, e};
    out[WM_HANDLE_E] = {w - bw, e, bw, down};
    out[WM_HANDLE_SE] = {w - e, h - e, e, e};
    out[WM_HANDLE_S] = {e, h - bw, across, bw};
    out[WM_HANDLE_SW] = {0, h - e, e, e};
    out[WM_HANDLE_W] = {0, e, bw, down};
}

bool has_handles(const WmFrame* frame) {
    return std::any_of(std::begin(frame->handles), std::end(frame->handles), [](Window w) { return w != None; });
}

using Segments = std::vector<XSegment>;

void add(Segments& list, int x1, int y1, int x2, int y2) {
    list.push_back({static_cast<short>(x1), static_cast<short>(y1), static_cast<short>(x2), static_cast<short>(y2)});
}

// Where each corner handle meets its side handle, a dark line ends the piece
// before it and a light one starts the piece after it, across the border.
// Inner lines are left alone.
void add_notches(Segments& dark, Segments& light, int w, int h, int depth, int e) {
    for (int x : {e, w - e}) {
        add(dark, x - 1, 0, x - 1, depth - 1);
        add(light, x, 0, x, depth - 1);
        add(dark, x - 1, h - depth, x - 1, h - 1);
        add(light, x, h - depth, x, h - 1);
    }
    for (int y : {e, h - e}) {
        add(dark, 0, y - 1, depth - 1, y - 1);
        add(light, 0, y, depth - 1, y);
        add(dark, w - depth, y - 1, w - 1, y - 1);
        add(light, w - depth, y, w - 1, y);
    }
}

// A sunken line just inside the border around everything it holds, and the
// groove between the title bar and the client (the title's light bottom
// edge, then the client's dark top edge).
void add_inner_lines(Segments& dark, Segments& light, const WmFrame* frame) {
    const int w = frame->width, h = frame->height, bw = frame->border_width;
    add(dark, bw - 1, bw - 1, w - bw - 1, bw - 1);
    add(dark, bw - 1, bw - 1, bw - 1, h - bw - 1);
    add(light, bw - 1, h - bw, w - bw, h - bw);
    add(light, w - bw, bw - 1, w - bw, h - bw);
    if (frame->title_height > 0) {
        const int y = bw + frame->title_height;
        add(light, bw, y, w - bw - 1, y);
        add(dark, bw, y + 1, w - bw - 1, y + 1);
    }
}

// Lines one pixel wide, as the rectangles a thin line covers (both ends
// drawn), so that they go out with the bevel's rectangles of their colour.
void add_rects(std::vector<XRectangle>& rects, const Segments& lines) {
    for (const XSegment& line : lines)
        rects.push_back({std::min(line.x1, line.x2), std::min(line.y1, line.y2),
                         static_cast<unsigned short>(std::abs(line.x2 - line.x1) + 1),
                         static_cast<unsigned short>(std::abs(line.y2 - line.y1) + 1)});
}

// What is left of `from` outside `cut`, appended to `out`: up to four
// pieces (above, below, left and right of the cut).
void subtract(const XRectangle& from, const XRectangle& cut, std::vector<XRectangle>& out) {
    const int x1 = from.x, y1 = from.y, x2 = from.x + from.width, y2 = from.y + from.height;
    const int cx1 = std::max<int>(x1, cut.x), cy1 = std::max<int>(y1, cut.y);
    const int cx2 = std::min<int>(x2, cut.x + cut.width), cy2 = std::min<int>(y2, cut.y + cut.height);
    if (cx1 >= cx2 || cy1 >= cy2) {
        out.push_back(from);
        return;
    }
    auto piece = [&](int x, int y, int right, int bottom) {
        if (right > x && bottom > y)
            out.push_back({static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(right - x),
                           static_cast<unsigned short>(bottom - y)});
    };
    piece(x1, y1, x2, cy1);
    piece(x1, cy2, x2, y2);
    piece(x1, cy1, cx1, cy2);
    piece(cx2, cy1, x2, cy2);
}

// The rectangles with every cut taken out of them; `spare` is scratch.
void cut_out(std::vector<XRectangle>& rects, const std::vector<XRectangle>& cuts, std::vector<XRectangle>& spare) {
    for (const XRectangle& cut : cuts) {
        spare.clear();
        for (const XRectangle& rect : rects) subtract(rect, cut, spare);
        rects.swap(spare);
    }
}

// The lists a border is computed in, kept from one drawing to the next so
// that a focus change allocates nothing (there is one event thread).
struct BorderLists {
    std::vector<XRectangle> dark, light, cuts, spare;
    Segments dark_lines, light_lines;
    void clear() {
        for (auto* list : {&dark, &light, &cuts, &spare}) list->clear();
        dark_lines.clear();
        light_lines.clear();
    }
};

// The outer bevel's thickness; 0 for none.
int bevel_thickness(const WmFrame* frame) {
    const int bw = frame->border_width, hw = frame->connection->common.highlightWidth;
    if (bw <= 0) return 0;
    return hw + 1 < bw ? hw : (bw > 2 ? 2 : 0);
}

}  // namespace

void wm_resize_configure_handles(WmFrame* frame, int force) {
    if (!frame || !frame->connection) return;
    MLConnection* conn = frame->connection;
    const int bw = frame->border_width, w = frame->width, h = frame->height;

    // The corners are as long as a title-bar button is high, but never more
    // than a fifth of a small frame and never shorter than the border is wide.
    const MLFontRec* font = conn->common.font ? conn->common.font : conn->default_font;
    int a = wm_font_height(font) + 2 * conn->common.shadowWidth + bw;
    const int smaller = std::min(w, h);
    if (3 * a > smaller) a = smaller / 5;
    const int e = a < bw ? bw : std::max(a, 1);
    frame->corner_size = static_cast<int16_t>(e);

    if (bw <= 0 || !frame->window || !conn->display) return;
    if (!force && !has_handles(frame)) return;

    Display* display = conn->display;
    Box boxes[WM_HANDLE_COUNT];
    handle_boxes(w, h, bw, e, boxes);
    for (int i = 0; i < WM_HANDLE_COUNT; i++) {
        const Box& box = boxes[i];
        const auto width = static_cast<unsigned>(std::max(box.width, 1));
        const auto height = static_cast<unsigned>(std::max(box.height, 1));
        if (frame->handles[i]) {
            XMoveResizeWindow(display, frame->handles[i], box.x, box.y, width, height);
            continue;
        }
        XSetWindowAttributes attributes{};
        attributes.event_mask = kHandleEvents;
        attributes.cursor = wm_sinfo ? wm_sinfo->cursors[i] : None;
        const Window handle = XCreateWindow(display, frame->window, box.x, box.y, width, height, 0, 0, InputOnly,
                                            CopyFromParent, CWEventMask | CWCursor, &attributes);
        if (!handle) continue;
        frame->handles[i] = handle;
        MLAddHashTable(&conn->window_table, handle, frame, WmHashTypeResizeHandle);
    }
}

void wm_resize_draw_handles(WmFrame* frame) {
    if (!frame || !frame->window || !frame->connection || !frame->connection->display) return;
    // This drawing answers every exposure already queued for the frame.
    MLTakeQueuedEvents(frame->connection->display, frame->window, Expose);
    wm_frame_draw_border(frame);
}

void wm_frame_draw_border(WmFrame* frame) {
    if (!frame || !frame->window || !frame->connection || !frame->connection->display) return;
    MLConnection* conn = frame->connection;
    Display* display = conn->display;
    const Window window = frame->window;
    if (frame->footer_height > 0) wm_frame_draw_footer(frame, 0);

    const WmLook* look = nullptr;
    if (wm_sinfo) look = wm_sinfo->focus_owner == frame ? &wm_sinfo->focused : &wm_sinfo->unfocused;
    MLGCRec* top = look && look->top_gc ? look->top_gc : conn->top_shadow_gc;
    MLGCRec* bottom = look && look->bottom_gc ? look->bottom_gc : conn->bottom_shadow_gc;

    const int bw = frame->border_width, w = frame->width, h = frame->height;
    // Two fills, dark then light. The dark lines cross the bevel's light
    // bands where a notch cuts them, so the light fill leaves them out; what
    // else is light goes over the dark bands, as it must.
    static BorderLists lists;
    lists.clear();
    if (bw > 0) {
        MLBorderRects(0, 0, w, h, bevel_thickness(frame), &lists.light, &lists.dark);
        const bool inner = bw > 2;
        if (has_handles(frame))
            add_notches(lists.dark_lines, lists.light_lines, w, h, inner ? bw - 1 : bw, frame->corner_size);
        if (inner) add_inner_lines(lists.dark_lines, lists.light_lines, frame);
    } else if (frame->title_height > 0) {
        const int y = frame->title_height;
        add(lists.dark_lines, 0, y, w - 1, y);
        add(lists.light_lines, 0, y + 1, w - 1, y + 1);
    }
    add_rects(lists.cuts, lists.dark_lines);
    cut_out(lists.light, lists.cuts, lists.spare);
    lists.dark.insert(lists.dark.end(), lists.cuts.begin(), lists.cuts.end());
    add_rects(lists.light, lists.light_lines);
    MLFillRects(display, window, bottom, lists.dark);
    MLFillRects(display, window, top, lists.light);
}

void wm_frame_repaint_border(WmFrame* frame) {
    if (!frame || !frame->window || !frame->connection || !frame->connection->display) return;
    // The bevel covers its band whole: only the inside of it is cleared.
    const int t = MLBorderThickness(frame->width, frame->height, bevel_thickness(frame));
    const int width = frame->width - 2 * t, height = frame->height - 2 * t;
    if (t > 0 && width > 0 && height > 0)
        XClearArea(frame->connection->display, frame->window, t, t, static_cast<unsigned>(width),
                   static_cast<unsigned>(height), False);
    else
        XClearWindow(frame->connection->display, frame->window);
    wm_frame_draw_border(frame);
}

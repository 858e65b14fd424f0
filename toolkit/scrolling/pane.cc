// The pane class: its record and arguments, its window and clip window, its
// border, and what it does when children come, go or ask for geometry.
#include "toolkit/object/object_private.h"
#include "toolkit/scrolling/pane.h"

#include <algorithm>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "toolkit/drawing/drawing.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/scrolling/pane_internal.h"
#include "toolkit/scrolling/scroll_bar.h"

// The class record hooks the pane into the object system. It supplies the create, prepare,
// destroy, init, set and event procedures, and the two composite hooks that react to children and
// hand out their parent geometry.
MLCompositeClassRec MLPaneClassRec{
    {&MLCompositeMetaClassRec, MLCreatePane, MLPreparePane, MLDestroyPane, MLPaneInit, MLSetPane, MLPaneEventHandler},
    MLPaneChildHandler,
    MLPaneParentGeom,
};

namespace {

// Both bar bits together. MLArgScrollBars replaces only these bits, and MLSetPane compares them to
// old flags to find bars that appeared or went.
constexpr uint16_t kBarBits = MLPaneVerticalBar | MLPaneHorizontalBar;

// Clamps instead of wrapping, so an argument of 40000 becomes 32767 rather than a negative size.
int16_t to16(intptr_t value) { return static_cast<int16_t>(std::clamp<intptr_t>(value, INT16_MIN, INT16_MAX)); }

// Scroll steps are at least a pixel: a step of 0 would divide by zero.
int16_t step_value(intptr_t value) { return static_cast<int16_t>(std::clamp<intptr_t>(value, 1, INT16_MAX)); }

void set_flag(uint16_t& flags, uint16_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }

// Gives the parent only when it is a pane or a subclass of one. A null child or a parent of
// another class gives null, and the child handler then stops after the composite handling.
MLPane* pane_parent(MLObject* child) {
    MLObject* parent = child ? child->parent : nullptr;
    return parent && _MLIsSubclass(parent, &MLPaneClassRec) ? static_cast<MLPane*>(parent) : nullptr;
}

bool is_bar(const MLObject* object) { return _MLIsSubclass(object, &MLScrollBarClassRec); }

// Does nothing until both the clip window and the display exist, so it is harmless before
// MLPaneInit.
void resize_clip(MLPane* pane) {
    if (!pane->clip_window || !pane->connection->display) return;
    int width = 0, height = 0;
    ml_pane_viewport(pane, &width, &height);
    // A window is at least a pixel in each direction.
    XResizeWindow(pane->connection->display, pane->clip_window, static_cast<unsigned>(std::max(width, 1)),
                  static_cast<unsigned>(std::max(height, 1)));
}

// A solid pane paints the connection's solid pixel. Otherwise ParentRelative lets the pane
// window's background show through. The clear makes the new background visible at once.
void set_clip_background(MLPane* pane) {
    MLConnection* conn = pane->connection;
    if (!pane->clip_window || !conn->display) return;
    if (pane->pane_flags & MLPaneSolidBackground)
        XSetWindowBackground(conn->display, pane->clip_window, conn->solid_background_pixel);
    else
        XSetWindowBackgroundPixmap(conn->display, pane->clip_window, ParentRelative);
    XClearWindow(conn->display, pane->clip_window);
}

// A hidden bar keeps its object and is only unmapped, so showing it again reuses it.
void unmap_bar(MLObject* bar) {
    if (bar && bar->window && bar->connection->display) XUnmapWindow(bar->connection->display, bar->window);
}

// The frame covers the pane minus the gap of each shown bar, so the bars sit outside it. For
// example, a width of 200 with a vertical bar and a gap of 19 gives a frame 181 wide. A double
// border is drawn twice as thick.
void draw_border(MLPane* pane) {
    const int gap = ml_pane_bar_gap(pane);
    const int width = pane->width - ((pane->pane_flags & MLPaneVerticalBar) ? gap : 0);
    const int height = pane->height - ((pane->pane_flags & MLPaneHorizontalBar) ? gap : 0);
    if (pane->flags & MLObjectDoubleBorder)
        MLDrawDoubleBorder(pane->connection, pane->window, 0, 0, width, height, 2 * pane->shadow_width,
                           pane->top_left_gc, pane->bottom_right_gc);
    else
        MLDrawBorder(pane->connection, pane->window, 0, 0, width, height, pane->shadow_width, pane->top_left_gc,
                     pane->bottom_right_gc);
}

}  // namespace

// The record is zeroed, so fields that prepare does not set start at 0 or null. The parent hears
// MLChildCreated only after the arguments are applied.
MLObject* MLCreatePane(MLConnection* conn, MLObject* parent, MLArg* args, int count) {
    if (!conn) return nullptr;
    auto* pane = static_cast<MLPane*>(MemCalloc(sizeof(MLPane)));
    if (!pane) return nullptr;
    _MLPrepareBaseObject(pane, conn, &MLPaneClassRec, parent);
    MLPreparePane(pane, args, count);
    _MLNotifyChildHandler(pane, MLChildCreated);
    return pane;
}

// Sets the defaults: a double border, a solid background on a screen that is not colour, the
// connection's bar width and steps of 1. It then applies the arguments through the class's set
// procedure, so a subclass's set runs too.
int MLPreparePane(MLObject* object, MLArg* args, int count) {
    auto* pane = static_cast<MLPane*>(object);
    MLConnection* conn = pane->connection;
    pane->flags |= MLObjectDoubleBorder;
    if (!ml_colour_screen(conn)) pane->pane_flags |= MLPaneSolidBackground;
    pane->bar_width = to16(conn->common.scrollbarWidth);
    pane->x_step = pane->y_step = 1;
    // A sunken frame: dark at the top left, light at the bottom right.
    pane->top_left_gc = MLRefGC(conn->bottom_shadow_gc);
    // Both GCs are taken as references; MLDestroyPane releases them.
    pane->bottom_right_gc = MLRefGC(conn->top_shadow_gc);
    pane->x_offset = pane->y_offset = 0;
    pane->wanted_width = pane->wanted_height = 0;
    pane->content = nullptr;
    const MLSetProc set = pane->class_rec && pane->class_rec->set ? pane->class_rec->set : MLSetPane;
    return set(pane, args, count);
}

// Releases the two GC references and nulls them, so no stale pointer is left in the record.
int MLDestroyPane(MLObject* object, int) {
    auto* pane = static_cast<MLPane*>(object);
    MLFreeGC(pane->top_left_gc);
    MLFreeGC(pane->bottom_right_gc);
    pane->top_left_gc = pane->bottom_right_gc = nullptr;
    return 1;
}

// Makes the pane window first. Init stops early when that fails, because the clip window is
// created as its child.
int MLPaneInit(MLObject* object, int map) {
    auto* pane = static_cast<MLPane*>(object);
    MLConnection* conn = pane->connection;
    XSetWindowAttributes attributes = conn->window_attributes;
    unsigned long mask = conn->window_mask | CWBackingStore | CWEventMask;
    attributes.backing_store = NotUseful;
    // The connection's event mask is used only when its window mask carries CWEventMask. Exposure
    // is always added because the border is drawn on expose.
    attributes.event_mask = ((conn->window_mask & CWEventMask) ? attributes.event_mask : NoEventMask) | ExposureMask;
    MLGetDefaultCursor(conn, MLCursorLeftPtr, &mask, &attributes);
    if (!_MLCreateWindow(pane, mask, &attributes, 0, 0)) return 1;

    // The viewport: the same attributes without events, so that the
    // content child's events are its own.
    unsigned long clip_mask = mask & ~CWEventMask;
    XSetWindowAttributes clip_attributes = attributes;
    // A solid pane swaps the background pixmap attribute for a background pixel.
    if (pane->pane_flags & MLPaneSolidBackground) {
        clip_mask = (clip_mask & ~CWBackPixmap) | CWBackPixel;
        clip_attributes.background_pixel = conn->solid_background_pixel;
    }
    // The viewport starts at (border, border) inside the pane window, which is also where
    // MLPaneParentGeom puts the content child's origin.
    const int border = ml_pane_border(pane);
    int width = 0, height = 0;
    ml_pane_viewport(pane, &width, &height);
    pane->clip_window =
        XCreateWindow(conn->display, pane->window, border, border, static_cast<unsigned>(std::max(width, 1)),
                      static_cast<unsigned>(std::max(height, 1)), 0, conn->depth, InputOutput, conn->visual, clip_mask,
                      &clip_attributes);
    if (pane->clip_window) XMapWindow(conn->display, pane->clip_window);

    // A pane with no size is not mapped but is marked MLObjectZeroSizeUnmapped.
    if (map) {
        if (pane->width <= 0 || pane->height <= 0)
            pane->flags |= MLObjectZeroSizeUnmapped;
        else
            XMapWindow(conn->display, pane->window);
    }
    // Runs after both windows exist, so the bars can be made and placed.
    ml_pane_update_bars(pane, nullptr);
    return 1;
}

// Snapshots the old values, then applies base and pane arguments, marking each pane argument
// MLArgConsumed; unknown codes are left as they are. It then reacts in order to changes of GCs,
// background, bars and size, and exposes once.
int MLSetPane(MLObject* object, MLArg* args, int count) {
    auto* pane = static_cast<MLPane*>(object);
    MLConnection* conn = pane->connection;
    const int16_t old_width = pane->width, old_height = pane->height;
    const uint16_t old_flags = pane->pane_flags;
    const int16_t old_bar_width = pane->bar_width, old_x_step = pane->x_step, old_y_step = pane->y_step;
    MLSetBaseArgs(pane, args, count);

    bool new_top_left = false, new_bottom_right = false;
    MLGCRec *top_left = nullptr, *bottom_right = nullptr;
    for (int i = 0; args && i < count; i++) {
        const intptr_t value = args[i].value;
        switch (args[i].code) {
        case MLArgSolidBackground:
        case MLArgOpaque: set_flag(pane->pane_flags, MLPaneSolidBackground, value != 0); break;
        case 41:
        case 46:
        case 47:
        case 51:
        case 64: break;  // accepted, no meaning for a pane
        case MLArgXStep: pane->x_step = step_value(value); break;
        case MLArgYStep: pane->y_step = step_value(value); break;
        case MLArgScrollBars:
            // Only the bar bits come from the value, so a value of 3 shows both bars and keeps the
            // other flags.
            pane->pane_flags = static_cast<uint16_t>((pane->pane_flags & ~kBarBits) | (value & kBarBits));
            break;
        case MLArgScrollBarWidth:
            // A negative width clamps to 0.
            pane->bar_width = static_cast<int16_t>(std::clamp<intptr_t>(value, 0, INT16_MAX));
            break;
        case MLArgTopShadowGC:
            // A zero value picks a GC of the connection instead of a caller's GC.
            top_left = value ? reinterpret_cast<MLGCRec*>(value) : conn->bottom_shadow_gc;
            new_top_left = true;
            break;
        case MLArgBottomShadowGC:
            bottom_right = value ? reinterpret_cast<MLGCRec*>(value) : conn->select_gc;
            new_bottom_right = true;
            break;
        case MLArgUnsteppedY: set_flag(pane->pane_flags, MLPaneUnsteppedY, value != 0); break;
        default: continue;
        }
        args[i].code = MLArgConsumed;
    }

    bool changed = new_top_left || new_bottom_right;
    if (new_top_left) MLReplaceGC(&pane->top_left_gc, top_left);
    if (new_bottom_right) MLReplaceGC(&pane->bottom_right_gc, bottom_right);

    // The background is repainted only once the window exists.
    if ((pane->pane_flags ^ old_flags) & MLPaneSolidBackground && pane->window) {
        set_clip_background(pane);
        changed = true;
    }

    const uint16_t bar_change = (pane->pane_flags ^ old_flags) & kBarBits;
    if (bar_change) {
        const uint16_t shown = pane->pane_flags & kBarBits;
        // Newly shown bars are made or placed through the update. Bars that went are unmapped, not
        // destroyed.
        if (bar_change & shown) ml_pane_update_bars(pane, nullptr);
        if ((bar_change & MLPaneVerticalBar) && !(shown & MLPaneVerticalBar)) unmap_bar(pane->vertical_bar);
        if ((bar_change & MLPaneHorizontalBar) && !(shown & MLPaneHorizontalBar)) unmap_bar(pane->horizontal_bar);
        changed = true;
    } else if (pane->bar_width != old_bar_width || pane->x_step != old_x_step || pane->y_step != old_y_step) {
        ml_pane_update_bars(pane, nullptr);
        changed = true;
    }

    const bool resized = pane->width != old_width || pane->height != old_height;
    // The child is placed before the bars are updated, because the bars are set from the child's
    // geometry.
    if (resized || bar_change) {
        ml_pane_place_child(pane, false, nullptr, nullptr);
        ml_pane_update_bars(pane, nullptr);
        resize_clip(pane);
        int end = 0;
        // Only a content child that reports its end is moved. With a viewport 300 high and an end
        // of 420, it scrolls to -120, and MLScrollPane keeps that inside the range.
        if (pane->height != old_height && pane->content && ml_pane_follow_end &&
            ml_pane_follow_end(pane->content, &end)) {
            int viewport_height = 0;
            ml_pane_viewport(pane, nullptr, &viewport_height);
            MLScrollPane(pane, viewport_height - end);
        }
        changed = true;
    }
    if (changed && pane->window) _MLExposeObject(pane);
    return 1;
}

// Acts only on the last Expose of the pane's own window. It drops the queued exposures of that
// window and redraws the border once. Anything else returns 0 for other handlers.
int MLPaneEventHandler(MLObject* object, XEvent* event) {
    if (!object || !event) return 0;
    auto* pane = static_cast<MLPane*>(object);
    if (event->type != Expose || event->xexpose.window != pane->window || event->xexpose.count != 0) return 0;
    Display* display = pane->connection->display;
    MLTakeQueuedEvents(display, pane->window, Expose);
    draw_border(pane);
    return 1;
}

// The composite handling runs first. For a bar, the only pane work is forgetting its pointer when
// it is destroyed.
MLObject* MLPaneChildHandler(MLObject* child, int code, unsigned int* mask, MLGeometryChanges* changes) {
    MLCompositeChildHandler(child, code, mask, changes);
    MLPane* pane = pane_parent(child);
    if (!pane) return child;
    if (is_bar(child)) {
        if (code == MLChildDestroyed) {
            if (pane->vertical_bar == child) pane->vertical_bar = nullptr;
            if (pane->horizontal_bar == child) pane->horizontal_bar = nullptr;
        }
        return child;
    }
    switch (code) {
    case MLChildCreated:
        // A new non-bar child becomes the content. Its position becomes the offsets and its size
        // the wanted size, and placement is forced.
        pane->content = child;
        pane->x_offset = child->x;
        pane->y_offset = child->y;
        pane->wanted_width = child->width;
        pane->wanted_height = child->height;
        ml_pane_place_child(pane, true, nullptr, nullptr);
        ml_pane_update_bars(pane, nullptr);
        break;
    case MLChildWindowComing:
        if (child == pane->content) {
            pane->wanted_width = child->width;
            pane->wanted_height = child->height;
        }
        break;
    case MLChildGeometry:
        // Geometry requests count only from the content child. Notices from the pane's own
        // configuring (MLPaneConfiguring) are ignored, so they are not taken for the child's
        // wishes. The proposal is rewritten in place for the caller.
        if (child != pane->content || (pane->pane_flags & MLPaneConfiguring) || !mask || !changes) break;
        if (*mask & MLGeometryWidth) pane->wanted_width = to16(changes->width);
        if (*mask & MLGeometryHeight) pane->wanted_height = to16(changes->height);
        ml_pane_place_child(pane, false, changes, mask);
        ml_pane_update_bars(pane, changes);
        break;
    case MLChildDestroyed:
        // A content child that goes leaves no pointer behind.
        if (child == pane->content) pane->content = nullptr;
        break;
    default: break;
    }
    return child;
}

// Bars are placed in the pane's own geometry. The content child gets the clip window as its
// parent, its origin at the border and the viewport size. Without a pane the result is 0.
Window MLPaneParentGeom(MLObject* child, int* x, int* y, int* width, int* height, MLObject* parent) {
    auto* pane = static_cast<MLPane*>(parent ? parent : child->parent);
    if (!pane) return 0;
    if (is_bar(child)) return _MLGetObjectGeometry(pane, x, y, width, height);
    const int border = ml_pane_border(pane);
    if (x) *x = border;
    if (y) *y = border;
    ml_pane_viewport(pane, width, height);
    return pane->clip_window;
}

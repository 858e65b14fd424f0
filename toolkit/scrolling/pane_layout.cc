// Where the pane puts its content child and its scroll bars: the placement
// rule, the bars' geometry and values, and scrolling from the bars.
#include <algorithm>
#include <cstdint>

#include "toolkit/display/connection.h"
#include "toolkit/object/object_private.h"
#include "toolkit/scrolling/pane.h"
#include "toolkit/scrolling/pane_internal.h"
#include "toolkit/scrolling/scroll_bar.h"

MLPaneFollowEndProc ml_pane_follow_end = nullptr;

namespace {

// Saturates instead of wrapping, so an offset or size outside the 16-bit range becomes the nearest
// limit; 40000 turns into 32767.
int16_t to16(long value) { return static_cast<int16_t>(std::clamp<long>(value, INT16_MIN, INT16_MAX)); }

// The size the rule gives one axis: never below the viewport; a size above
// what the child asked for shrinks back to that request, or to the viewport
// when the request is smaller.
int fitted_size(int size, int viewport, int wanted) {
    if (size < viewport) return viewport;
    if (size > wanted) return std::max(wanted, viewport);
    return size;
}

}  // namespace

// Offsets are zero or negative, and bottom is the most negative offset that still fills the
// viewport. Because integer division truncates toward zero, last_step is the multiple of step
// nearest zero that is not past bottom, and an offset beyond it snaps to bottom itself. Other
// offsets round to the nearest multiple, with halves rounding away from zero. With viewport 100,
// size 345 and step 10, bottom is -245 and last_step -240, so -243 gives -245, -238 gives -240 and
// -25 gives -30.
int ml_pane_round_offset(int offset, int viewport, int size, int step) {
    // A step of zero or less counts as 1, which keeps the divisions below defined.
    step = std::max(step, 1);
    const int bottom = viewport - size;
    const int last_step = bottom / step * step;
    if (offset < last_step) return bottom;
    return (offset - step / 2) / step * step;
}

// Sizes are fitted first so that the offset clamps below measure against the final width and
// height.
void ml_pane_apply_rule(MLPanePlacement* p) {
    p->height = fitted_size(p->height, p->viewport_height, p->wanted_height);
    p->width = fitted_size(p->width, p->viewport_width, p->wanted_width);

    // Content whose far edge stops short of the viewport is pulled back so that it ends exactly at
    // the viewport's edge.
    if (p->y_offset + p->height < p->viewport_height) p->y_offset = p->viewport_height - p->height;
    // The content never starts past the viewport's origin.
    if (p->y_offset > 0) p->y_offset = 0;
    if (p->child_x + p->width < p->viewport_width) p->x_offset = p->viewport_width - p->width;
    if (p->x_offset > 0) p->x_offset = 0;

    // Without the stepped flag, y is only kept from going past the bottom. Otherwise y, and x in
    // every case, snaps to its step grid.
    if (p->unstepped_y)
        p->y_offset = std::max(p->y_offset, p->viewport_height - p->height);
    else
        p->y_offset = ml_pane_round_offset(p->y_offset, p->viewport_height, p->height, p->y_step);
    p->x_offset = ml_pane_round_offset(p->x_offset, p->viewport_width, p->width, p->x_step);
}

// ---- geometry of the pane's parts ----------------------------------------------

int ml_pane_border(const MLPane* pane) {
    // A double border is twice the shadow width on each side.
    return (pane->flags & MLObjectDoubleBorder) ? 2 * pane->shadow_width : pane->shadow_width;
}

// Room a bar takes from the viewport: the bar itself, a shadow and one pixel of spacing.
int ml_pane_bar_gap(const MLPane* pane) { return pane->bar_width + pane->shadow_width + 1; }

// Each axis loses the border on both sides, plus the bar gap when the bar across that axis is
// shown. The result is clamped to 0 through INT16_MAX, and a null output pointer is skipped. With
// width 200, a double border of shadow 2 and a 15-pixel vertical bar, the width is 200 - 8 - 18 =
// 174.
void ml_pane_viewport(const MLPane* pane, int* width, int* height) {
    const int border = ml_pane_border(pane), gap = ml_pane_bar_gap(pane);
    const int w = pane->width - 2 * border - ((pane->pane_flags & MLPaneVerticalBar) ? gap : 0);
    const int h = pane->height - 2 * border - ((pane->pane_flags & MLPaneHorizontalBar) ? gap : 0);
    if (width) *width = std::clamp(w, 0, int{INT16_MAX});
    if (height) *height = std::clamp(h, 0, int{INT16_MAX});
}

MLObject* MLGetPaneSizes(MLObject* object, int* width, int* height) {
    // A null object writes nothing to the outputs and is returned as is.
    if (object) ml_pane_viewport(static_cast<MLPane*>(object), width, height);
    return object;
}

// ---- the content child ------------------------------------------------------------

void ml_pane_place_child(MLPane* pane, bool force, MLGeometryChanges* proposed, unsigned int* mask) {
    MLObject* child = pane->content;
    if (!child) return;
    MLPanePlacement p{};
    ml_pane_viewport(pane, &p.viewport_width, &p.viewport_height);
    p.wanted_width = pane->wanted_width;
    p.wanted_height = pane->wanted_height;
    p.x_step = pane->x_step;
    p.y_step = pane->y_step;
    p.unstepped_y = pane->pane_flags & MLPaneUnsteppedY;
    // A proposed geometry stands in for the child's current one, so a pending change is measured
    // before it happens.
    p.child_x = proposed ? proposed->x : child->x;
    p.width = proposed ? proposed->width : child->width;
    p.height = proposed ? proposed->height : child->height;
    p.x_offset = pane->x_offset;
    p.y_offset = pane->y_offset;
    ml_pane_apply_rule(&p);
    // The child's request may exceed the 16-bit range, so the sizes are capped only after the rule
    // has used them.
    p.width = std::min(p.width, int{INT16_MAX});
    p.height = std::min(p.height, int{INT16_MAX});
    // The clamped and rounded offsets are kept on the pane, so the next placement and the bars
    // start from them.
    pane->x_offset = to16(p.x_offset);
    pane->y_offset = to16(p.y_offset);

    if (proposed) {
        *proposed = {pane->x_offset, pane->y_offset, p.width, p.height};
        if (mask) *mask |= MLGeometryX | MLGeometryY | MLGeometryWidth | MLGeometryHeight;
        return;
    }
    // The size counts too: a pane that grows with its offsets unchanged
    // must still stretch the child to the new viewport.
    if (!force && pane->x_offset == child->x && pane->y_offset == child->y && p.width == child->width &&
        p.height == child->height)
        return;
    // The flag is raised only for the span of the child's configure call and is cleared straight
    // after.
    pane->pane_flags |= MLPaneConfiguring;
    _MLConfigureObject(child, MLGeometryX | MLGeometryY | MLGeometryWidth | MLGeometryHeight, pane->x_offset,
                       pane->y_offset, p.width, p.height);
    pane->pane_flags &= static_cast<uint16_t>(~MLPaneConfiguring);
    MLConnection* conn = pane->connection;
    // Unless the connection defers flushing, XSync makes the server carry out the move before the
    // call returns.
    if (conn->display && !conn->no_flush) XSync(conn->display, False);
}

// ---- the scroll bars ----------------------------------------------------------------

namespace {

// Each bar reports its changes to ml_pane_scroll_cb, which maps them back onto the pane's offsets.
MLObject* make_bar(MLPane* pane, long orientation) {
    MLArg args[] = {{MLArgOrientation, orientation}, {MLArgCallback, reinterpret_cast<intptr_t>(ml_pane_scroll_cb)}};
    return MLCreateScrollBar(pane->connection, pane, args, 2);
}

// One bar: its place, step and, with a content child, its limits and value
// from the child's extent along the bar (position, size) and the viewport.
void update_bar(MLPane* pane, MLObject** slot, long orientation, int x, int y, int width, int height, int step,
                bool content, int child_position, int child_size, int viewport) {
    // The bar is created on its first update and kept in the pane's slot afterwards.
    if (!*slot) *slot = make_bar(pane, orientation);
    MLObject* bar = *slot;
    if (!bar) return;  // the pane works without it
    MLArg args[8];
    int count = 0;
    args[count++] = {MLArgX, x};
    args[count++] = {MLArgY, y};
    // Negative sizes from a pane smaller than the gap become 0.
    args[count++] = {MLArgWidth, std::max(width, 0)};
    args[count++] = {MLArgHeight, std::max(height, 0)};
    args[count++] = {MLArgStep, step};
    if (content) {
        // A child shorter than the viewport fills the thumb and sits at value 0. Otherwise the
        // value is the distance scrolled, the negated offset. A child at y -120, 500 high, in a
        // 200-pixel viewport gives maximum 500, shown 200 and value 120.
        const bool shorter = child_size < viewport;
        args[count++] = {MLArgMaximum, child_size};
        args[count++] = {MLArgShown, shorter ? child_size : viewport};
        args[count++] = {MLArgValue, shorter ? 0 : -child_position};
    }
    // The class's set entry is used so that the bar re-derives its thumb and redraws.
    bar->class_rec->set(bar, args, count);
    // Before the pane has a window the bar is only configured, not shown.
    if (!pane->window) return;
    if (bar->window)
        XMapWindow(pane->connection->display, bar->window);
    else
        _MLManageObject(bar, 1);
}

}  // namespace

// A given geometry replaces the child's current one, so the bars can reflect a proposed placement.
void ml_pane_update_bars(MLPane* pane, const MLGeometryChanges* geometry) {
    MLGeometryChanges child{};
    const bool content = pane->content != nullptr;
    if (geometry)
        child = *geometry;
    else if (content)
        child = {pane->content->x, pane->content->y, pane->content->width, pane->content->height};
    int viewport_width = 0, viewport_height = 0;
    ml_pane_viewport(pane, &viewport_width, &viewport_height);
    const int gap = ml_pane_bar_gap(pane), bar_width = pane->bar_width;
    const bool vertical = pane->pane_flags & MLPaneVerticalBar, horizontal = pane->pane_flags & MLPaneHorizontalBar;
    // The vertical bar runs down the right edge. It is cut short by the gap when a horizontal bar
    // also runs along the bottom, so the two never overlap in the corner.
    if (vertical)
        update_bar(pane, &pane->vertical_bar, MLOrientVertical, pane->width - bar_width, 0, bar_width,
                   pane->height - (horizontal ? gap : 0), pane->y_step, content, child.y, child.height,
                   viewport_height);
    if (horizontal)
        update_bar(pane, &pane->horizontal_bar, MLOrientHorizontal, 0, pane->height - bar_width,
                   pane->width - (vertical ? gap : 0), bar_width, pane->x_step, content, child.x, child.width,
                   viewport_width);
}

namespace {

// Takes the object itself if it is a pane, else its parent. A bar's parent is the pane that made
// it.
MLPane* pane_of(MLObject* object) {
    for (MLObject* o : {object, object ? object->parent : nullptr})
        if (o && _MLIsSubclass(o, &MLPaneClassRec)) return static_cast<MLPane*>(o);
    return nullptr;
}

}  // namespace

MLObject* ml_pane_scroll_cb(MLObject* object, XEvent* event, intptr_t reason) {
    // Reason 0 and button releases change nothing here. A release repeats the last gesture's
    // reason, so acting on it would move the child twice.
    if (!object || reason == 0 || (event && event->type == ButtonRelease)) return object;
    MLPane* pane = pane_of(object);
    if (!pane) return object;
    const bool vertical = object == pane->vertical_bar, horizontal = object == pane->horizontal_bar;
    if ((vertical || horizontal) && pane->content) {
        auto* bar = static_cast<MLScrollBar*>(object);
        // A reversed bar (maximum below minimum) counts its position down from the minimum.
        const long position =
            bar->maximum < bar->minimum ? long{bar->minimum} - bar->value : long{bar->minimum} + bar->value;
        const long size = vertical ? pane->content->height : pane->content->width;
        const long maximum = bar->maximum;
        // Bar units are turned into pixels of the child, rounded to nearest. Position 120 of
        // maximum 500 on a 500-pixel child gives (-60000 - 250) / 500 = -120. A zero maximum gives
        // offset 0.
        const long offset = maximum ? (-(position * size) - maximum / 2) / maximum : 0;
        (vertical ? pane->y_offset : pane->x_offset) = to16(offset);
    }
    // Placement then clamps the new offset and snaps it to the step grid.
    ml_pane_place_child(pane, false, nullptr, nullptr);
    return object;
}

MLObject* MLScrollPane(MLObject* object, int y) {
    auto* pane = static_cast<MLPane*>(object);
    if (!pane || !pane->content) return object;
    int viewport_height = 0;
    ml_pane_viewport(pane, nullptr, &viewport_height);
    // Taking the minimum with 0 pins a child shorter than the viewport at 0. A 500-pixel child in
    // a 200-pixel viewport gives bottom -300, so y -400 becomes -300.
    const int bottom = std::min(viewport_height - pane->content->height, 0);
    pane->y_offset = to16(std::clamp(y, bottom, 0));
    ml_pane_place_child(pane, false, nullptr, nullptr);
    // The bar is told the offset that placement settled on, which may be rounded, not the y that
    // was asked for.
    if (pane->vertical_bar) {
        MLArg args[] = {{MLArgValue, -pane->y_offset}};
        pane->vertical_bar->class_rec->set(pane->vertical_bar, args, 1);
    }
    return object;
}

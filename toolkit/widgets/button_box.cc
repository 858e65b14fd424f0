// The button box class and the spacing of its buttons.
#include "toolkit/object/object_private.h"
#include "toolkit/widgets/button_box.h"

#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"
#include "toolkit/runtime/runtime.h"

// The record puts the composite meta class and this file's functions together with the common
// composite child handler.
MLCompositeClassRec MLButtonBoxClassRec{
    {&MLCompositeMetaClassRec, MLCreateButtonBox, MLPrepareButtonBox, MLDestroyButtonBox, MLButtonBoxInit,
     MLSetButtonBox, MLButtonBoxEventHandler},
    MLCompositeChildHandler,
    nullptr,
};

namespace {

// In a box whose height is filled in, kExtraHeight is added to the first button's height: a
// 25-pixel button gives a 39-pixel box.
constexpr int kSideMargin = 6;  // left of the first and right of the last button
constexpr int kTopMargin = 8;   // below the etched line
constexpr int kExtraHeight = 14;

MLObject* first_button(MLObject* box) { return static_cast<MLComposite*>(box)->children.first; }

// Only a zero dimension is filled in; a size already set is kept.
void fill_zero_size(MLObject* box) {
    int width = 0, height = 0;
    MLButtonBoxGetSizes(box, &width, &height);
    if (!box->width) box->width = static_cast<int16_t>(width);
    if (!box->height) box->height = static_cast<int16_t>(height);
}

// Only x and y change. Every button sits kTopMargin pixels from the box's top.
void place(MLObject* button, int x) { _MLConfigureObject(button, MLGeometryX | MLGeometryY, x, kTopMargin, 0, 0); }

}  // namespace

MLObject* MLCreateButtonBox(MLConnection* conn, MLObject* parent, MLArg* args, int count) {
    if (!conn) return nullptr;
    auto* box = static_cast<MLButtonBox*>(MemCalloc(sizeof(MLButtonBox)));
    if (!box) return nullptr;
    _MLPrepareBaseObject(box, conn, &MLButtonBoxClassRec, parent);
    MLPrepareButtonBox(box, args, count);
    _MLNotifyChildHandler(box, MLChildCreated);
    return box;
}

int MLPrepareButtonBox(MLObject* box, MLArg* args, int count) {
    // Stays at the bottom of its parent and takes its whole width.
    box->ratios[MLRatioX] = {0, 0};
    box->ratios[MLRatioY] = {1, 1};
    box->ratios[MLRatioWidth] = {1, 1};
    box->ratios[MLRatioHeight] = {0, 0};
    // The setter comes from the object's class record, so a class with its own setter has it
    // applied here. MLSetButtonBox is the fallback.
    const MLSetProc set = box->class_rec && box->class_rec->set ? box->class_rec->set : MLSetButtonBox;
    return set(box, args, count);
}

int MLDestroyButtonBox(MLObject*, int) { return 1; }

int MLButtonBoxInit(MLObject* box, int map) {
    fill_zero_size(box);
    MLConnection* conn = box->connection;
    XSetWindowAttributes attributes = conn->window_attributes;
    // The box's window never asks for backing store or save-under, whatever the connection's
    // defaults say.
    const unsigned long mask = conn->window_mask | CWEventMask | CWBackingStore | CWSaveUnder;
    attributes.event_mask =
        ((conn->window_mask & CWEventMask) ? attributes.event_mask : NoEventMask) | StructureNotifyMask | ExposureMask;
    attributes.backing_store = NotUseful;
    attributes.save_under = False;
    _MLCreateWindow(box, mask, &attributes, 0, map);
    return 1;
}

int MLSetButtonBox(MLObject* box, MLArg* args, int count) {
    const int16_t old_width = box->width, old_height = box->height;
    MLSetBaseArgs(box, args, count);
    // Buttons are spaced again only when the size changed.
    if (box->width != old_width || box->height != old_height) MLButtonBoxRespace(box);
    return 1;
}

int MLButtonBoxEventHandler(MLObject* box, XEvent* event) {
    if (!box || !event) return 0;
    switch (event->type) {
    case ConfigureNotify:
        // Only ConfigureNotify for the box's own window updates its geometry.
        if (event->xconfigure.window != box->window) return 0;
        box->x = static_cast<int16_t>(event->xconfigure.x);
        box->y = static_cast<int16_t>(event->xconfigure.y);
        box->width = static_cast<int16_t>(event->xconfigure.width);
        box->height = static_cast<int16_t>(event->xconfigure.height);
        return 1;
    case Expose:
        if (event->xexpose.count == 0) {
            MLConnection* conn = box->connection;
            // Each exposure series ends with the etched line drawn along the box's top edge.
            MLDrawLine(box, 1, 0, 0, box->width, 2, conn->bottom_shadow_gc, conn->top_shadow_gc);
        }
        return 1;
    default: return 0;
    }
}

void MLButtonBoxRespace(MLObject* box) {
    if (!box) return;
    if (!box->width || !box->height) fill_zero_size(box);
    int count = 0, total_width = 0;
    for (MLObject* button = first_button(box); button; button = button->next_sibling) {
        count++;
        total_width += button->width;
    }
    if (count == 0) return;
    MLObject* first = first_button(box);
    // One button sits at the left margin. Two buttons sit at the left and right margins. Three or
    // more share equal gaps: with a width of 300 and three 60-pixel buttons, the gap is (300 - 180
    // - 12) / 2 = 54, so x is 6, 120 and 234, and the last button ends at 294.
    place(first, kSideMargin);
    if (count == 1) return;
    if (count == 2) {
        MLObject* last = first->next_sibling;
        place(last, box->width - last->width - kSideMargin);
        return;
    }
    const int gap = (box->width - total_width - 2 * kSideMargin) / (count - 1);
    int x = kSideMargin;
    for (MLObject* button = first; button; button = button->next_sibling) {
        if (button != first) place(button, x);
        x += button->width + gap;
    }
}

MLObject* MLButtonBoxGetSizes(MLObject* box, int* width, int* height) {
    if (!box) return nullptr;
    // The width is the parent's width minus twice x, leaving equal space on both sides. Without a
    // parent it is 0. The height is 0 while the box has no buttons.
    if (width) *width = box->parent ? box->parent->width - 2 * box->x : 0;
    if (height) {
        MLObject* first = first_button(box);
        *height = first ? first->height + kExtraHeight : 0;
    }
    return box;
}

// Walks index siblings from the first button. A negative index, or one past the last button, gives
// null.
MLObject* MLButtonBoxGetButton(MLObject* box, int index) {
    if (!box || index < 0) return nullptr;
    MLObject* button = first_button(box);
    while (button && index-- > 0) button = button->next_sibling;
    return button;
}

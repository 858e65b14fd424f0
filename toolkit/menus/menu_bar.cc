// The menu bar: a composite row of menu buttons across its parent's width,
// drawn as a raised band; its buttons take the look of the menus they post.
#include "toolkit/display/connection.h"
#include "toolkit/menus/menu.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/runtime.h"

// The bar's class record derives from the composite meta class and keeps the composite child
// handler. Its own slots are, in order, creation, set-up, destruction, window init, argument
// setting and event handling.
MLCompositeClassRec MLMenuBarClassRec{
    {reinterpret_cast<MLClassRec*>(&MLCompositeMetaClassRec), MLCreateMenuBar, MLPrepareMenuBar, MLDestroyMenuBar,
     MLMenuBarInit, MLSetMenuBar, MLMenuBarEventHandler},
    MLCompositeChildHandler,
    nullptr};
// ml_in_menu_bar tests an object's parent against this pointer, so only children of a bar take the
// bar-only paths in the menu button.
MLClassRec* MLMenuBarClassPtr = &MLMenuBarClassRec;

namespace {

// The bevel of a button in a bar: only while pressed, in its menu's look.
int menu_bar_entry(MLButton* button, int* thickness, MLGCRec** top, MLGCRec** bottom) {
    // A 0 result tells the hook's caller the button is outside a bar, and the three outputs are
    // left as they were.
    if (!ml_in_menu_bar(button)) return 0;
    // Only a menu button has a menu. A plain button in a bar, or a menu button with no menu yet,
    // uses its own shadow width and GCs.
    const MLMenu* menu =
        _MLIsSubclass(button, MLMenuButtonClassPtr) ? static_cast<MLMenuButton*>(button)->menu : nullptr;
    *thickness = menu ? menu->shadow_width : button->shadow_width;
    *top = menu ? menu->top_gc : button->top_gc;
    *bottom = menu ? menu->bottom_gc : button->bottom_gc;
    return 1;
}

}  // namespace

MLObject* MLCreateMenuBar(MLConnection* conn, MLObject* parent, MLArg* args, int count) {
    if (!conn) return nullptr;
    // The allocation is zeroed, so every field that set-up does not touch starts at 0;
    // MLMenuBarInit relies on this for a width of 0.
    auto* bar = static_cast<MLMenuBar*>(MemCalloc(sizeof(MLMenuBar)));
    if (!bar) return nullptr;
    _MLPrepareBaseObject(bar, conn, MLMenuBarClassPtr, parent);
    MLPrepareMenuBar(bar, args, count);
    // The child handler is told only after the arguments are applied, so it sees the bar's final
    // size.
    _MLNotifyChildHandler(bar, MLChildCreated);
    return bar;
}

int MLPrepareMenuBar(MLObject* object, MLArg* args, int count) {
    auto* bar = static_cast<MLMenuBar*>(object);
    MLConnection* conn = bar->connection;
    // This is a single global hook. Every bar's set-up stores the same function, so a second bar
    // changes nothing.
    ml_menu_bar_entry = menu_bar_entry;
    // Of the four ratio pairs, only the width pair is non-zero; position and height pairs stay {0,
    // 0}.
    bar->ratios[MLRatioX] = {0, 0};
    bar->ratios[MLRatioY] = {0, 0};
    bar->ratios[MLRatioWidth] = {1, 1};
    bar->ratios[MLRatioHeight] = {0, 0};
    // This height is only a starting value. An explicit height argument, or the label-based height
    // MLSetMenuBar derives, replaces it.
    bar->height = conn->menubar_best_height;
    // Both GCs are referenced here and released in MLDestroyMenuBar, or swapped by MLReplaceGC
    // when a shadow argument arrives.
    bar->top_gc = MLRefGC(conn->select_gc);
    bar->bottom_gc = MLRefGC(conn->bottom_shadow_gc);
    // The call goes through the class's set slot, which for the bar is MLSetMenuBar; an empty slot
    // counts as success.
    return bar->class_rec->set ? bar->class_rec->set(bar, args, count) : 1;
}

int MLSetMenuBar(MLObject* object, MLArg* args, int count) {
    auto* bar = static_cast<MLMenuBar*>(object);
    MLConnection* conn = bar->connection;
    // The scan runs before the base arguments are applied. Only its MLDefaultWidth and
    // MLDefaultHeight bits are read below.
    const int defaults = MLScanSetDefaultSizeArgs(bar, args, count);
    // These values are kept so the changes the arguments make can be measured afterwards, for
    // child reconfiguration and the shadow test.
    const int16_t old_width = bar->width, old_height = bar->height, old_shadow = bar->shadow_width;
    MLSetBaseArgs(bar, args, count);
    bool new_top = false, new_bottom = false;
    MLGCRec *top = nullptr, *bottom = nullptr;
    // When a shadow code appears more than once, the last one wins.
    for (int i = 0; args && i < count; i++) {
        // Read, not consumed: a 0 crosses over to the other shadow.
        if (args[i].code == MLArgTopShadowGC) {
            top = args[i].value ? reinterpret_cast<MLGCRec*>(args[i].value) : conn->bottom_shadow_gc;
            new_top = true;
        } else if (args[i].code == MLArgBottomShadowGC) {
            bottom = args[i].value ? reinterpret_cast<MLGCRec*>(args[i].value) : conn->top_shadow_gc;
            new_bottom = true;
        }
    }
    MLArg sizes[2];
    int size_count = 0;
    // The width is taken from the parent only when none was given and the parent already has a
    // width. Otherwise it stays as set.
    if ((defaults & MLDefaultWidth) && bar->parent && bar->parent->width)
        sizes[size_count++] = {MLArgWidth, bar->parent->width};
    // A changed shadow width recomputes the height even when a height was given. For example, a
    // label height of 13 and a shadow of 2 give 13 + 4·2 = 21.
    if ((defaults & MLDefaultHeight) || bar->shadow_width != old_shadow) {
        int16_t label_height = 0;
        MLFontRec* font = conn->common.font ? conn->common.font : conn->default_font;
        // Measuring an empty label gives just the height of one text line in that font.
        MLButtonSizes(font, "", 0, 0, 0, 0, nullptr, &label_height, nullptr, nullptr, nullptr, nullptr);
        sizes[size_count++] = {MLArgHeight, label_height + 4 * bar->shadow_width};
    }
    // A second base-argument pass applies the derived size, so the size test below sees it.
    if (size_count) MLSetBaseArgs(bar, sizes, size_count);
    // Children move by the size deltas. A bar widened from 0 to a 400-wide parent passes +400 and
    // 0.
    if (bar->width != old_width || bar->height != old_height)
        _MLCompositeReconfigureChildren(bar, bar->width - old_width, bar->height - old_height);
    if (new_top) MLReplaceGC(&bar->top_gc, top);
    if (new_bottom) MLReplaceGC(&bar->bottom_gc, bottom);
    // A new shadow GC changes only colours, so the bar is redrawn rather than resized.
    if (new_top || new_bottom) _MLExposeObject(bar);
    return 1;
}

int MLMenuBarInit(MLObject* object, int map) {
    auto* bar = static_cast<MLMenuBar*>(object);
    MLConnection* conn = bar->connection;
    // A bar still 0 wide spans its parent less x on each side: parent 300 and x 4 give 292. When
    // 2·x reaches the parent width, the full parent width is used.
    if (bar->width == 0 && bar->parent) {
        const int parent_width = bar->parent->width;
        bar->width = static_cast<int16_t>(parent_width > 2 * bar->x ? parent_width - 2 * bar->x : parent_width);
    }
    // The connection's defaults are copied, so changes here do not leak to other objects.
    XSetWindowAttributes attributes = conn->window_attributes;
    unsigned long mask = conn->window_mask;
    // The connection's event mask is kept only when its mask carries CWEventMask. Exposure is
    // always added so the handler gets Expose.
    attributes.event_mask = ((mask & CWEventMask) ? attributes.event_mask : 0) | ExposureMask;
    mask |= CWEventMask;
    // Off a colour screen, a solid background pixel replaces any background pixmap.
    if (!ml_colour_screen(conn)) {
        mask = (mask | CWBackPixel) & ~CWBackPixmap;
        attributes.background_pixel = conn->solid_background_pixel;
    }
    MLGetDefaultCursor(conn, MLCursorLeftPtr, &mask, &attributes);
    _MLCreateWindow(bar, mask, &attributes, 0, map);
    return 1;
}

int MLMenuBarEventHandler(MLObject* object, XEvent* event) {
    // Only Expose is handled here. Every other event returns 0.
    if (!object || !event || event->type != Expose) return 0;
    auto* bar = static_cast<MLMenuBar*>(object);
    // A count of 0 marks the last Expose of a series, so the bevel is drawn once per series and
    // only once the bar has a window and a size.
    if (event->xexpose.count == 0 && bar->window && bar->width > 0 && bar->height > 0)
        MLDrawBorder(bar->connection, bar->window, 0, 0, bar->width, bar->height, bar->shadow_width, bar->top_gc,
                     bar->bottom_gc);
    return 1;
}

int MLDestroyMenuBar(MLObject* object, int) {
    auto* bar = static_cast<MLMenuBar*>(object);
    MLFreeGC(bar->top_gc);
    MLFreeGC(bar->bottom_gc);
    // The pointers are nulled so the destroyed bar holds no released GC.
    bar->top_gc = bar->bottom_gc = nullptr;
    return 1;
}

MLMenuBar* MLMenuBarCancel(MLMenuBar* bar) {
    // A null bar is returned as is, and the bar is returned so calls can chain.
    if (!bar) return bar;
    for (MLObject* child = bar->children.first; child; child = child->next_sibling) {
        // Children that are not menu buttons, and menu buttons whose menu is not posted, are
        // passed over.
        if (!_MLIsSubclass(child, MLMenuButtonClassPtr)) continue;
        MLMenu* menu = static_cast<MLMenuButton*>(child)->menu;
        if (menu && (menu->state & MLMenuPosted)) MLCancelMenu(menu, nullptr);
    }
    return bar;
}

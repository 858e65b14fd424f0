// The scroll-bar class: its record, arguments and window.
#include "toolkit/object/object_private.h"
#include "toolkit/scrolling/scroll_bar.h"

#include <algorithm>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/runtime/runtime.h"
#include "toolkit/scrolling/scroll_math.h"

// Slots after the leading null hold the bar's create, prepare, destroy, init, set and event entry
// points, in the record's order.
MLClassRec MLScrollBarClassRec{nullptr,         MLCreateScrollBar, MLPrepareScrollBar,     MLDestroyScrollBar,
                               MLScrollBarInit, MLSetScrollBar,    MLScrollBarEventHandler};

namespace {

constexpr int kInitialDelay = 200;  // milliseconds before a held press repeats
// Serves both as the starting thumb length and as the shortest thumb drawn.
constexpr int kDefaultMinThumb = 5;
constexpr int kLabelPadding = 12;  // pixels beside the label text

// Argument values saturate at the 16-bit limits instead of wrapping.
int16_t to16(intptr_t value) { return static_cast<int16_t>(std::clamp<intptr_t>(value, INT16_MIN, INT16_MAX)); }

// Any previous label goes first, so a null text just clears it. The copy is capped at INT16_MAX
// characters to fit label_length, and the length is set only when the copy succeeded.
void store_label(MLScrollBar* bar, const char* text) {
    MemFree(bar->label);
    bar->label = nullptr;
    bar->label_length = 0;
    if (!text) return;
    const size_t length = std::min<size_t>(strlen(text), INT16_MAX);
    bar->label = strnalloc(text, static_cast<int>(length));
    if (bar->label) bar->label_length = static_cast<int16_t>(length);
}

XFontStruct* label_font(MLConnection* conn) {
    // The connection's common font is preferred, with the default font as fallback. The result is
    // null when neither has an XFontStruct.
    MLFontRec* font = conn->common.font ? conn->common.font : conn->default_font;
    return font ? font->font : nullptr;
}

// The track: tiled with the normal colour set's select pixmap, or the
// connection's armed fill when that tile cannot be had.
MLGCRec* make_track_gc(MLConnection* conn) {
    if (conn->display && conn->normal_colors.select_pixmap) {
        XGCValues values{};
        values.fill_style = FillTiled;
        values.tile = conn->normal_colors.select_pixmap;
        if (MLGCRec* gc =
                MLCreateGC(conn, conn->private_window ? conn->private_window : RootWindow(conn->display, conn->screen),
                           GCFillStyle | GCTile, &values, MLGCShared))
            return gc;
    }
    // MLDestroyScrollBar frees every GC the bar holds, so the fallback is taken through MLRefGC as
    // the other GCs are.
    return MLRefGC(conn->armed_fill_gc);
}

}  // namespace

MLObject* MLCreateScrollBar(MLConnection* conn, MLObject* parent, MLArg* args, int count) {
    // Returns null for a missing connection or a failed allocation. Otherwise the base object is
    // prepared, then the bar's defaults and arguments are applied, then the child handler is told.
    if (!conn) return nullptr;
    auto* bar = static_cast<MLScrollBar*>(MemCalloc(sizeof(MLScrollBar)));
    if (!bar) return nullptr;
    _MLPrepareBaseObject(bar, conn, &MLScrollBarClassRec, parent);
    MLPrepareScrollBar(bar, args, count);
    _MLNotifyChildHandler(bar, MLChildCreated);
    return bar;
}

// Every default is set before the arguments are applied, so any argument overrides it.
int MLPrepareScrollBar(MLObject* object, MLArg* args, int count) {
    auto* bar = static_cast<MLScrollBar*>(object);
    MLConnection* conn = bar->connection;
    bar->track_gc = make_track_gc(conn);
    bar->bar_flags = MLScrollBarDrawEnabled;
    bar->callback = MLNoopCallback;
    bar->orientation = MLOrientVertical;
    bar->thumb_length = kDefaultMinThumb;
    bar->top_gc = MLRefGC(conn->top_shadow_gc);
    // Colour screens draw the thumb and arrow faces with the highlight text GC, others with the
    // background fill.
    bar->select_gc = MLRefGC(ml_colour_screen(conn) ? conn->highlight_text_gc : conn->background_fill_gc);
    bar->bottom_gc = MLRefGC(conn->bottom_shadow_gc);
    bar->arrows[0].direction = MLArrowLeft;
    bar->arrows[1].direction = MLArrowRight;
    bar->initial_delay = bar->repeat_delay = kInitialDelay;
    bar->minimum = bar->maximum = bar->value = bar->range = 0;
    bar->shown = 1;
    bar->step = 1;
    bar->min_thumb = kDefaultMinThumb;
    // The class's own set entry is preferred, so a subclass sees the creation arguments too.
    const MLSetProc set = bar->class_rec && bar->class_rec->set ? bar->class_rec->set : MLSetScrollBar;
    return set(bar, args, count);
}

int MLDestroyScrollBar(MLObject* object, int) {
    auto* bar = static_cast<MLScrollBar*>(object);
    // The repeat is cancelled first so that a running timer stops touching the bar.
    ml_scroll_bar_cancel_repeat(bar);
    MemFree(bar->label);
    bar->label = nullptr;
    // All four GCs are released and their pointers cleared.
    for (MLGCRec** gc : {&bar->top_gc, &bar->select_gc, &bar->bottom_gc, &bar->track_gc}) {
        MLFreeGC(*gc);
        *gc = nullptr;
    }
    return 1;
}

int MLScrollBarInit(MLObject* object, int map) {
    MLConnection* conn = object->connection;
    XSetWindowAttributes attributes = conn->window_attributes;
    // CWEventMask is always included. The connection's event mask is kept only when its attribute
    // mask selects it. The handler then needs presses, releases, button-held motion and exposures.
    unsigned long mask = conn->window_mask | CWEventMask;
    attributes.event_mask = ((conn->window_mask & CWEventMask) ? attributes.event_mask : NoEventMask) |
                            ButtonPressMask | ButtonReleaseMask | ButtonMotionMask | ExposureMask;
    MLGetDefaultCursor(conn, MLCursorLeftPtr, &mask, &attributes);
    _MLCreateWindow(object, mask, &attributes, 0, map);
    return 1;
}

int MLSetScrollBar(MLObject* object, MLArg* args, int count) {
    auto* bar = static_cast<MLScrollBar*>(object);
    MLConnection* conn = bar->connection;
    // Base arguments are applied first. Each argument recognised below is then marked consumed,
    // and unknown codes are left untouched.
    MLSetBaseArgs(bar, args, count);
    bool force = false, new_value = false;
    intptr_t requested = 0;
    for (int i = 0; args && i < count; i++) {
        const intptr_t value = args[i].value;
        switch (args[i].code) {
        case MLArgLabel: store_label(bar, reinterpret_cast<const char*>(value)); break;
        case MLArgOrientation: bar->orientation = to16(value); break;
        case MLArgMinThumb: bar->min_thumb = to16(value); break;
        case MLArgDrawEnabled:
            bar->bar_flags = value ? bar->bar_flags | MLScrollBarDrawEnabled : bar->bar_flags & ~MLScrollBarDrawEnabled;
            break;
        case MLArgMinimum: bar->minimum = to16(value); break;
        case MLArgMaximum: bar->maximum = to16(value); break;
        case MLArgShown: bar->shown = to16(value); break;
        case MLArgValue:
            // The value is only recorded here, and the last one given wins. It is applied after
            // ml_scroll_derive so the clamp sees this call's new minimum, maximum and shown.
            requested = value;
            new_value = true;
            break;
        case MLArgStep: bar->step = to16(value); break;
        case MLArgCallback: bar->callback = value ? reinterpret_cast<MLCallbackProc>(value) : MLNoopCallback; break;
        case MLArgTopShadowGC:
            // A zero GC argument puts back the connection's default GC.
            MLReplaceGC(&bar->top_gc, value ? reinterpret_cast<MLGCRec*>(value) : conn->top_shadow_gc);
            break;
        case MLArgBottomShadowGC:
            MLReplaceGC(&bar->bottom_gc, value ? reinterpret_cast<MLGCRec*>(value) : conn->bottom_shadow_gc);
            break;
        case MLArgSelectGC:
            MLReplaceGC(&bar->select_gc, value ? reinterpret_cast<MLGCRec*>(value) : conn->select_gc);
            break;
        case MLArgLabelWidth: bar->label_width = to16(value); break;
        // Unknown codes skip both the force flag and the consuming step.
        default: continue;
        }
        // Anything except the draw switch, the value and the callback changes how the bar looks,
        // so the thumb is then redrawn even if its position is unchanged.
        if (args[i].code != MLArgDrawEnabled && args[i].code != MLArgValue && args[i].code != MLArgCallback)
            force = true;
        args[i].code = MLArgConsumed;
    }

    // An existing label and label width are dropped whenever the bar is not horizontal.
    if (bar->orientation != MLOrientHorizontal) {
        // Only a horizontal bar has room for a label.
        MemFree(bar->label);
        bar->label = nullptr;
        bar->label_length = 0;
        bar->label_width = 0;
    } else if (bar->label && !bar->label_width) {
        if (XFontStruct* font = label_font(conn))
            bar->label_width = to16(XTextWidth(font, bar->label, bar->label_length) + kLabelPadding);
    }
    ml_scroll_derive(bar);
    // Values arrive in the bar's own units and are stored relative to the minimum. With minimum
    // 10, a requested 25 is stored as 15, clamped to the valid range.
    if (new_value) bar->value = static_cast<int16_t>(ml_scroll_clamp_value(bar, long{requested} - bar->minimum));

    if ((bar->bar_flags & MLScrollBarDrawEnabled) && ml_scroll_bar_may_draw(bar)) ml_scroll_bar_draw_thumb(bar, force);
    return 1;
}

MLObject* MLUpdateScrollBar(MLObject* object) {
    auto* bar = static_cast<MLScrollBar*>(object);
    // A null bar is returned as is. Otherwise the thumb is redrawn in full.
    if (bar && ml_scroll_bar_may_draw(bar)) ml_scroll_bar_draw_thumb(bar, 1);
    return bar;
}

int ml_scroll_bar_may_draw(MLScrollBar* bar) {
    // Drawing needs a window and a display, and either an Expose already seen by the event handler
    // or _MLIsOkayToDraw's consent.
    return bar->window && bar->connection->display && ((bar->flags & MLObjectExposed) || _MLIsOkayToDraw(bar));
}

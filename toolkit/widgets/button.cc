// The button class: arming, the pressed look, the callback on a release
// inside, and its drawing in every state.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "toolkit/object/object_private.h"
#include "toolkit/widgets/button.h"
#include "toolkit/display/connection.h"
#include "toolkit/widgets/label.h"
#include "toolkit/runtime/runtime.h"

// The class record wires in this file's create, prepare, destroy, init, set and event functions.
// MLButtonClassPtr points at it.
MLClassRec MLButtonClassRec{nullptr,      MLCreateButton, MLPrepareButton,     MLDestroyButton,
                            MLButtonInit, MLSetButton,    MLButtonEventHandler};
MLClassRec* MLButtonClassPtr = &MLButtonClassRec;
MLMenuBarEntryProc ml_menu_bar_entry = nullptr;

namespace {

// Every button window selects these events. Init adds Expose unless the button is in no-expose
// mode.
constexpr long kButtonEvents = ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask;

bool sensitive(const MLButton* button) { return button->button_flags & MLButtonSensitive; }

// Sets or clears one bit and leaves the others as they are.
void set_flag(uint16_t& flags, uint16_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }

// A button can draw only with a window and a display. It must also already be exposed, or
// _MLIsOkayToDraw must agree.
bool may_draw(MLButton* button) {
    return button->window && button->connection->display &&
           ((button->flags & MLObjectExposed) || _MLIsOkayToDraw(button));
}

void clear(Display* display, Window window, int x, int y, int width, int height) {
    // A zero width or height would clear to the window's edge.
    if (width > 0 && height > 0)
        XClearArea(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), False);
}

// The stored label: with an opaque label two blanks pad each side.
void store_label(MLButton* button, const char* text) {
    MemFree(button->label);
    button->label = nullptr;
    button->label_length = 0;
    if (!text || !*text) return;
    const bool pad = button->button_flags & MLButtonOpaque;
    // The length is the text plus four pad blanks, capped at INT16_MAX because label_length is
    // int16_t. "OK" on an opaque button is stored as "  OK  ", with length 6. When the cap
    // applies, snprintf cuts the padded text and memcpy copies only length bytes.
    const size_t length = std::min<size_t>(strlen(text) + (pad ? 4 : 0), INT16_MAX);
    auto* stored = static_cast<char*>(MemMalloc(length + 1));
    if (!stored) return;
    if (pad)
        snprintf(stored, length + 1, "  %s  ", text);
    else
        memcpy(stored, text, length);
    stored[length] = '\0';
    button->label = stored;
    button->label_length = static_cast<int16_t>(length);
}

// Stops or resumes Expose on the window; without the window's attributes
// the flag keeps its old value.
void set_no_expose(MLButton* button, bool on) {
    MLConnection* conn = button->connection;
    if (button->window && conn->display) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(conn->display, button->window, &attributes)) return;
        // Turning no-expose on removes ExposureMask from the events this client selects; turning
        // it off adds ExposureMask back.
        long mask = on ? attributes.your_event_mask & ~ExposureMask : attributes.your_event_mask | ExposureMask;
        XSelectInput(conn->display, button->window, mask);
    }
    set_flag(button->button_flags, MLButtonNoExpose, on);
    // Marking the button exposed lets may_draw pass at once, without waiting for an Expose that
    // will not come.
    if (on) button->flags |= MLObjectExposed;
}

int entry_bevel(MLButton* button, int* thickness, MLGCRec** top, MLGCRec** bottom) {
    // This is zero while the hook is null; otherwise it is the hook's answer.
    return ml_menu_bar_entry && ml_menu_bar_entry(button, thickness, top, bottom);
}

// Draws in the current pressed state, bevel included.
void draw(MLButton* button) { MLDrawButton(button, button->button_flags & MLButtonPressed, 1); }

// A null bevel GC stands for the connection's own.
void store_bottom_gc(MLButton* button, MLGCRec* gc) {
    MLReplaceGC(&button->bottom_gc, gc ? gc : button->connection->bottom_shadow_gc);
}

void store_top_gc(MLButton* button, MLGCRec* gc) {
    MLReplaceGC(&button->top_gc, gc ? gc : button->connection->select_gc);
}

}  // namespace

MLObject* MLCreateButton(MLConnection* conn, MLObject* parent, MLArg* args, int count) {
    if (!conn) return nullptr;
    // The block is zeroed, so the bevel GC fields start null, as the checks in MLPrepareButton
    // expect.
    auto* button = static_cast<MLButton*>(MemCalloc(sizeof(MLButton)));
    if (!button) return nullptr;
    _MLPrepareBaseObject(button, conn, &MLButtonClassRec, parent);
    MLPrepareButton(button, args, count);
    // The child handler is told about the button only after its arguments are applied.
    _MLNotifyChildHandler(button, MLChildCreated);
    return button;
}

int MLPrepareButton(MLObject* object, MLArg* args, int count) {
    auto* button = static_cast<MLButton*>(object);
    MLConnection* conn = button->connection;
    // Defaults come first: sensitive, the no-op callback and the connection's text look. Bevel GCs
    // are referenced only if none are set. The arguments are applied afterwards and can override
    // all of these.
    button->button_flags = MLButtonSensitive;
    button->callback = MLNoopCallback;
    ml_take_text_look(conn, &button->font, &button->text_gc, &button->insensitive_gc);
    if (!button->bottom_gc) button->bottom_gc = MLRefGC(conn->bottom_shadow_gc);
    if (!button->top_gc) button->top_gc = MLRefGC(conn->select_gc);
    return MLSetButton(button, args, count);
}

int MLDestroyButton(MLObject* object, int) {
    auto* button = static_cast<MLButton*>(object);
    MemFree(button->label);
    button->label = nullptr;
    // The text look and both bevel GCs are given back; the window flag is not used.
    ml_drop_text_look(&button->font, &button->text_gc, &button->insensitive_gc);
    MLFreeGC(button->bottom_gc);
    MLFreeGC(button->top_gc);
    button->bottom_gc = button->top_gc = nullptr;
    return 1;
}

int MLSetButton(MLObject* object, MLArg* args, int count) {
    auto* button = static_cast<MLButton*>(object);
    MLConnection* conn = button->connection;
    // The default size is scanned before the base arguments change the geometry.
    const int default_size = MLScanSetDefaultSizeArgs(button, args, count);
    const int16_t old_width = button->width, old_height = button->height;
    MLSetBaseArgs(button, args, count);
    // A change of size alone is enough to place the label again.
    bool relabel = button->width != old_width || button->height != old_height;
    bool redraw = false, border = false, new_text = false;
    const char* text = nullptr;
    MLFontRec* font = nullptr;
    MLGCRec *bottom = nullptr, *top = nullptr;
    bool new_bottom = false, new_top = false;
    // Each argument handled here is marked consumed. Unknown ones skip the marking through
    // continue.
    for (int i = 0; args && i < count; i++) {
        const intptr_t value = args[i].value;
        switch (args[i].code) {
        case MLArgLabel:
            text = reinterpret_cast<const char*>(value);
            new_text = relabel = redraw = true;
            break;
        case MLArgLabelFont:
            // A null font falls back to the connection's common font and then to its default font.
            font = value ? reinterpret_cast<MLFontRec*>(value)
                         : (conn->common.font ? conn->common.font : conn->default_font);
            relabel = redraw = true;
            break;
        case MLArgBackgroundPixmap:
            button->background_pixmap = static_cast<Pixmap>(value);
            if (button->window && conn->display)
                XSetWindowBackgroundPixmap(conn->display, button->window, button->background_pixmap);
            redraw = true;
            break;
        case MLArgCallback: button->callback = value ? reinterpret_cast<MLCallbackProc>(value) : MLNoopCallback; break;
        case MLArgSensitive:
            // Sensitivity and opacity are set, and cause a redraw, only when the value actually
            // changes.
            if (sensitive(button) != (value != 0)) {
                set_flag(button->button_flags, MLButtonSensitive, value != 0);
                redraw = true;
            }
            break;
        case MLArgOpaque:
            if (((button->button_flags & MLButtonOpaque) != 0) != (value != 0)) {
                set_flag(button->button_flags, MLButtonOpaque, value != 0);
                redraw = true;
            }
            break;
        case MLArgNoExpose:
            // No-expose goes through set_no_expose, and only when the value changes.
            if (((button->button_flags & MLButtonNoExpose) != 0) != (value != 0)) set_no_expose(button, value != 0);
            break;
        case MLArgButtonBottomGC:
        case MLArgBottomShadowGC:
            // Both argument codes set the same GC; null later stands for the connection's own.
            // Setting border makes the redraw include the bevel.
            bottom = reinterpret_cast<MLGCRec*>(value);
            new_bottom = redraw = border = true;
            break;
        case MLArgButtonTopGC:
        case MLArgTopShadowGC:
            top = reinterpret_cast<MLGCRec*>(value);
            new_top = redraw = border = true;
            break;
        default: continue;
        }
        args[i].code = MLArgConsumed;
    }
    // The label is stored before the font is fixed and before it is measured, so the measurement
    // uses the new text and font. Null or empty text clears the label.
    if (new_text) store_label(button, text);
    if (font)
        MLLabelButtonFixFontAndGCs(conn, font, &button->font, &button->text_gc, &button->insensitive_gc, nullptr,
                                   nullptr);
    if (button->label && relabel) {
        int entry_thickness = 0;
        MLGCRec *unused_top = nullptr, *unused_bottom = nullptr;
        // The margin passed to MLComputeLabelSize is 1 for a menu-bar entry and the shadow width
        // otherwise. The hook's bevel GCs are not used here.
        const int t = entry_bevel(button, &entry_thickness, &unused_top, &unused_bottom) ? 1 : button->shadow_width;
        MLComputeLabelSize(button, button->font, button->label, button->label_length, 0, 0, t, default_size,
                           &button->label_x, &button->label_y, &button->text_width, &button->text_height);
    }
    // The GCs are stored after measuring. The bevel is drawn again only when one of them changed.
    if (new_bottom) store_bottom_gc(button, bottom);
    if (new_top) store_top_gc(button, top);
    if (redraw && may_draw(button)) MLDrawButton(button, button->button_flags & MLButtonPressed, border);
    return 1;
}

void MLStoreButtonShadowGCs(MLObject* object, MLGCRec* top, MLGCRec* bottom) {
    auto* button = static_cast<MLButton*>(object);
    store_bottom_gc(button, bottom);
    store_top_gc(button, top);
}

int MLButtonInit(MLObject* object, int map) {
    auto* button = static_cast<MLButton*>(object);
    MLConnection* conn = button->connection;
    // Starts from a copy of the connection's window defaults. The button's events are merged into
    // any event mask those defaults carry.
    XSetWindowAttributes attributes = conn->window_attributes;
    unsigned long mask = conn->window_mask;
    long events = ((mask & CWEventMask) ? attributes.event_mask : 0) | kButtonEvents;
    // In no-expose mode the button counts as exposed from the start, because it selects no Expose.
    if (button->button_flags & MLButtonNoExpose)
        button->flags |= MLObjectExposed;
    else
        events |= ExposureMask;
    attributes.event_mask = events;
    mask |= CWEventMask;
    // A background pixmap replaces any background pixel. Otherwise, on a screen that is not
    // colour, the base pixel is used when the defaults give no pixel, no pixmap other than
    // ParentRelative, and a base colour exists.
    if (button->background_pixmap) {
        mask = (mask | CWBackPixmap) & ~CWBackPixel;
        attributes.background_pixmap = button->background_pixmap;
    } else if (!ml_colour_screen(conn) && !(mask & CWBackPixel) &&
               !((mask & CWBackPixmap) && attributes.background_pixmap != ParentRelative) &&
               conn->normal_colors.base != MLNoPixel) {
        mask |= CWBackPixel;
        attributes.background_pixel = conn->normal_colors.base;
    }
    MLGetDefaultCursor(conn, MLCursorLeftPtr, &mask, &attributes);
    _MLCreateWindow(button, mask, &attributes, 0, map);
    return 1;
}

int MLButtonEventHandler(MLObject* object, XEvent* event) {
    if (!object || !event) return 0;
    auto* button = static_cast<MLButton*>(object);
    uint16_t& flags = button->button_flags;
    // The pressed state is read before the switch, so a redraw happens only when the pressed look
    // actually changes.
    const bool was_pressed = flags & MLButtonPressed;
    switch (event->type) {
    case ButtonPress:
        if (sensitive(button)) {
            // A press arms the button and shows it pressed. An insensitive button claims the press
            // and does nothing.
            flags |= MLButtonArmed | MLButtonPressed;
            draw(button);
        }
        return 1;
    case ButtonRelease: {
        if (!sensitive(button)) return 1;
        const int x = event->xbutton.x, y = event->xbutton.y;
        // The test includes the edges: a release at x equal to width still counts as inside.
        const bool inside = x >= 0 && x <= button->width && y >= 0 && y <= button->height;
        // The callback may ask for the button's destruction: that waits
        // until the button is done with this event.
        _MLHoldObject(button);
        // The callback runs only for a release inside a button that is armed or pressed. Both
        // flags are cleared afterwards in every case, so the next press arms the button afresh.
        if ((flags & (MLButtonArmed | MLButtonPressed)) && inside && button->callback)
            button->callback(button, event, 0);
        flags &= ~(MLButtonArmed | MLButtonPressed);
        if (was_pressed) draw(button);
        _MLReleaseObject(button);
        return 1;
    }
    case EnterNotify:
        // An armed button stays armed until the release. Returning inside restores the pressed
        // look, and leaving removes it.
        if (sensitive(button) && (flags & MLButtonArmed)) {
            flags |= MLButtonPressed;
            if (!was_pressed) draw(button);
        }
        return 1;
    case LeaveNotify:
        if (sensitive(button) && (flags & MLButtonArmed)) {
            flags &= ~MLButtonPressed;
            if (was_pressed) draw(button);
        }
        return 1;
    case Expose:
        // Only the last Expose of a series draws, so the button draws once per series.
        if (event->xexpose.count == 0) draw(button);
        return 1;
    case GraphicsExpose:
    // These are claimed with no work.
    case NoExpose: return 1;
    default: return 0;
    }
}

MLButton* MLDrawButton(MLButton* button, int pressed, int border) {
    if (!button || !may_draw(button)) return button;
    MLConnection* conn = button->connection;
    Display* display = conn->display;
    const Window window = button->window;
    const int w = button->width, h = button->height;
    int t = button->shadow_width;
    int entry_t = 0;
    MLGCRec *entry_top = nullptr, *entry_bottom = nullptr;
    // For a menu-bar entry the hook also supplies the bevel's thickness and GCs, used below.
    const bool in_bar = entry_bevel(button, &entry_t, &entry_top, &entry_bottom);

    if (button->label) {
        // A sensitive, pressed, ordinary button has its inside filled: with the armed fill on a
        // colour screen, and with the background fill otherwise. The size guard skips the fill
        // when the bevel leaves no inside.
        if (sensitive(button) && pressed && !in_bar) {
            const MLGCRec* fill = ml_colour_screen(conn) ? conn->armed_fill_gc : conn->background_fill_gc;
            if (fill && w > 2 * t && h > 2 * t)
                XFillRectangle(display, window, fill->gc, t, t, static_cast<unsigned>(w - 2 * t),
                               static_cast<unsigned>(h - 2 * t));
        } else if (in_bar) {
            // A menu-bar entry clears only the four strips under the bevel (top, bottom, then left
            // and right between them), so its inside is never filled or cleared.
            clear(display, window, 0, 0, w, t);
            clear(display, window, 0, h - t, w, t);
            clear(display, window, 0, t, t, h - 2 * t);
            clear(display, window, w - t, t, t, h - 2 * t);
        } else {
            clear(display, window, t, t, w - 2 * t, h - 2 * t);
        }
        const MLGCRec* gc = sensitive(button) ? button->text_gc : button->insensitive_gc;
        if (gc) {
            // An opaque label is drawn with its background through XDrawImageString; otherwise
            // only the glyphs are drawn.
            if (button->button_flags & MLButtonOpaque)
                XDrawImageString(display, window, gc->gc, button->label_x, button->label_y, button->label,
                                 button->label_length);
            else
                XDrawString(display, window, gc->gc, button->label_x, button->label_y, button->label,
                            button->label_length);
        }
    } else {
        // Without a label only the inside is cleared, which shows the window's background or
        // pixmap.
        clear(display, window, t, t, w - 2 * t, h - 2 * t);
    }

    // With border zero the bevel is left as it was.
    if (!border) return button;
    if (in_bar) {
        // A menu-bar entry gets a bevel only while pressed, in the entry's own thickness and GCs.
        if (pressed) MLDrawBorder(conn, window, 0, 0, w, h, entry_t, entry_top, entry_bottom);
    } else if (pressed) {
        // A pressed button passes the two GCs in the reverse of the unpressed order.
        MLDrawBorder(conn, window, 0, 0, w, h, t, button->bottom_gc, button->top_gc);
    } else {
        MLDrawBorder(conn, window, 0, 0, w, h, t, button->top_gc, button->bottom_gc);
    }
    return button;
}

// The one drag record and what every kind of drag shares: arming, the
// outline or opaque step, the feedback window, and the end.
#include <X11/Xutil.h>

#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"
#include "toolkit/events/events.h"
#include "wm/dynamics/dynamics.h"
#include "wm/stacking/stacking.h"
#include "wm/colormap/colormap.h"
#include "wm/frame/frame.h"
#include "wm/icon/icon.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

// The single drag record; its object is set while a drag is armed or running.
DynamicsState wm_dynamics;
// Nonzero while an outline or opaque step has been drawn and not yet ended. wm_dynamics_update
// uses it to decide whether a previous outline must be erased.
int wm_dynamics_active;

namespace {

// Marks that no text has been drawn since the feedback window was shown, so draw_feedback clears
// no strips.
constexpr int kNoFeedbackText = 9999;

// Value-initialises the record, then sets the markers: -1 for no preset handle and no gravity. It
// does not touch wm_dynamics_active.
void reset_record() {
    wm_dynamics = DynamicsState{};
    wm_dynamics.state = WM_DRAG_IDLE;
    wm_dynamics.preset_handle = -1;
    wm_dynamics.gravity = -1;
    wm_dynamics.feedback_text_x = kNoFeedbackText;
}

// Only moves can be opaque; a resize always draws an outline.
bool opaque_move() { return wm_dynamics.state == WM_DRAG_MOVING && wm_resources.moveOpaque; }

// The cast is made only when the object's class record is the frame class.
WmFrame* frame_of(MLObject* object) {
    return object && object->class_rec == wmFrameClassPtr ? static_cast<WmFrame*>(object) : nullptr;
}

// Zero when no font is loaded, as in text_width.
int font_ascent() {
    const MLFontRec* font = wm_conn->common.font;
    return font && font->font ? font->font->ascent : 0;
}

int text_width(const char* text, int length) {
    const MLFontRec* font = wm_conn->common.font;
    return font && font->font ? XTextWidth(font->font, text, length) : 0;
}

// The position or the size in client units, centred in the feedback
// window; only the strips the old text covered are cleared.
void draw_feedback(int x, int y, int width, int height) {
    WmScreen* screen = wm_sinfo;
    Display* display = wm_conn->display;
    char text[64];
    int length;
    // A move shows the position. Anything else shows the size, in client units when the object is
    // a frame and in pixels otherwise.
    if (wm_dynamics.state == WM_DRAG_MOVING) {
        length = wm_feedback_position_text(text, sizeof text, x, y);
    } else {
        int columns = width, rows = height;
        if (WmFrame* frame = frame_of(wm_dynamics.object))
            wm_frame_to_client_units(frame, width, height, &columns, &rows);
        length = wm_feedback_size_text(text, sizeof text, columns, rows);
    }
    const int border = static_cast<int>(wm_resources.resizeBorderWidth);
    const int new_width = text_width(text, length);
    // Centres the text. A feedback width of 120 and a text width of 50 give (120 - 50 + 1) / 2 =
    // 35.
    const int new_x = (screen->feedback_width - new_width + 1) / 2;
    const int old_x = wm_dynamics.feedback_text_x;
    // When the new text starts at or right of the old one, the old text's ends are filled on both
    // sides. With old x 30 and new x 35, the strip is 6 pixels wide. Wider text needs no clearing,
    // since XDrawImageString fills its own background.
    if (new_x >= old_x && old_x != kNoFeedbackText && screen->background_fill_gc) {
        const int strip = new_x - old_x + 1;
        const int height = wm_font_height(wm_conn->common.font) + 1;
        GC fill = screen->background_fill_gc->gc;
        XFillRectangle(display, screen->wm_window, fill, old_x, border + 2, strip, height);
        XFillRectangle(display, screen->wm_window, fill, new_x + new_width, border + 2, strip, height);
    }
    if (wm_conn->text_gc)
        XDrawImageString(display, screen->wm_window, wm_conn->text_gc->gc, new_x, border + 2 + font_ascent(), text,
                         length);
    // Remembered so that the next call knows what the old text covered.
    wm_dynamics.feedback_text_x = new_x;
}

// The feedback window's raised frame, a sunken inner bevel when the resize
// border is wider than the highlight, and a cleared text area.
void draw_feedback_frame() {
    WmScreen* screen = wm_sinfo;
    const int highlight = wm_conn->common.highlightWidth;
    const int border = static_cast<int>(wm_resources.resizeBorderWidth);
    const int width = screen->feedback_width, height = screen->feedback_height;
    // Outer raised bevel, highlightWidth wide, drawn with the top and bottom GCs.
    MLDrawBorder(wm_conn, screen->wm_window, 0, 0, width, height, highlight, screen->focused.top_gc,
                 screen->focused.bottom_gc);
    // Text area inside border + 2 on each side. For example, width 120 and border 4 give text_w
    // 108.
    const int text_w = width - 2 * (border + 2), text_h = height - 2 * (border + 2);
    // The inner bevel swaps the GCs so it looks sunken, and it is inset by the part of the border
    // beyond the highlight.
    if (border > highlight) {
        const int inset = border - highlight;
        MLDrawBorder(wm_conn, screen->wm_window, inset, inset, text_w + 2 * (highlight + 2),
                     text_h + 2 * (highlight + 2), highlight, screen->focused.bottom_gc, screen->focused.top_gc);
    }
    if (screen->background_fill_gc)
        XFillRectangle(wm_conn->display, screen->wm_window, screen->background_fill_gc->gc, border, border, text_w + 4,
                       text_h + 4);
}

// Answers a queued Expose of the dragged window at once, so that it is
// drawn before the server is grabbed for the outline.
void redraw_if_exposed(MLObject* object) {
    Display* display = wm_conn->display;
    // Syncs first so that Expose events caused by the raise are already queued.
    XSync(display, False);
    XEvent expose;
    if (!XCheckTypedWindowEvent(display, object->window, Expose, &expose)) return;
    // Drains the remaining Exposes, so the object is drawn once. Icons are redrawn by the icon
    // module and frames get their handles redrawn; for other objects the events are only dropped.
    while (XCheckTypedWindowEvent(display, object->window, Expose, &expose)) {
    }
    if (wm_is_icon(object))
        wm_icon_draw(object);
    else if (WmFrame* frame = frame_of(object))
        wm_resize_draw_handles(frame);
}

}  // namespace

// Unlike reset_record, this also clears the active flag.
void wm_dynamics_init() {
    reset_record();
    wm_dynamics_active = 0;
}

MLObject* wm_dynamics_object() { return wm_dynamics.object; }

// The window standing for the dragged object: a frame's own window, a root icon's window, the icon
// box frame for any other icon, and None otherwise.
Window wm_dynamics_top() {
    MLObject* object = wm_dynamics.object;
    if (!object) return None;
    if (frame_of(object)) return object->window;
    if (wm_is_icon(object)) {
        if (wm_icon_is_root_icon(object)) return object->window;
        WmFrame* box = wm_sinfo ? wm_sinfo->iconbox_frame : nullptr;
        return box ? box->window : None;
    }
    return None;
}

// Draws two nested rectangles for a two-pixel line, the inner one only when both sides exceed 2.
// Callers pass width - 1 because an X rectangle outline covers width + 1 pixels. With the XOR GC,
// drawing the same outline twice erases it.
void wm_draw_outline(Display* display, Window window, GC gc, int x, int y, int width, int height) {
    XRectangle boxes[2] = {
        {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
         static_cast<unsigned short>(height)},
        {static_cast<short>(x + 1), static_cast<short>(y + 1), static_cast<unsigned short>(width - 2),
         static_cast<unsigned short>(height - 2)},
    };
    XDrawRectangles(display, window, gc, boxes, width > 2 && height > 2 ? 2 : 1);
}

int wm_dynamics_temporary_control(int show) {
    if (!wm_dynamics_active || opaque_move() || !wm_conn || !wm_sinfo || !wm_sinfo->xor_gc) return 0;
    // Acts only when the request changes the current state: show with a hidden outline, or hide
    // with a visible one. Either way the outline is XOR-drawn once more. It returns 0 for opaque
    // moves, an inactive drag or a missing XOR GC.
    if ((show != 0) != (wm_dynamics.outline_hidden != 0)) return 0;
    wm_dynamics.outline_hidden = !show;
    wm_draw_outline(wm_conn->display, wm_dynamics.drawing_window, wm_sinfo->xor_gc->gc, wm_dynamics.outline_x,
                    wm_dynamics.outline_y, wm_dynamics.outline_width - 1, wm_dynamics.outline_height - 1);
    return 1;
}

void wm_raise_for_drag(MLObject* object) {
    WmScreen* screen = wm_sinfo;
    Display* display = wm_conn->display;
    if (wm_is_icon(object)) {
        // The popup's icon is stacked just below the popup window. Other root icons go through the
        // stacking code, and box icons are raised only for opaque moves.
        if (wm_icon_is_root_icon(object)) {
            if (screen->icon_popup_icon == object) {
                XRaiseWindow(display, screen->icon_popup);
                XWindowChanges below{};
                below.sibling = screen->icon_popup;
                below.stack_mode = Below;
                XConfigureWindow(display, object->window, CWSibling | CWStackMode, &below);
            } else {
                wm_window_raise(object);
            }
        } else if (wm_resources.moveOpaque) {
            XRaiseWindow(display, object->window);
        }
    } else if (WmFrame* frame = frame_of(object)) {
        wm_window_raise(frame);
    }
    redraw_if_exposed(object);
}

// Box icons use the icon box stub when it has a window; everything else uses the root. The result
// becomes the window outlines are drawn on.
Window wm_grab_cursor_for(MLObject* object) {
    WmScreen* screen = wm_sinfo;
    if (wm_is_icon(object) && wm_icon_is_box_icon(object) && screen->iconbox_stub && screen->iconbox_stub->window)
        return screen->iconbox_stub->window;
    return screen->root;
}

void wm_dynamics_begin(MLObject* object, int root_x, int root_y, int grab_server) {
    // Cancels a pending close even when the begin is refused.
    wm_frame_cancel_close();
    if (wm_dynamics.object || !object || !wm_conn) return;
    if (grab_server) {
        wm_grab_server();
        wm_dynamics.server_grabbed = 1;
    }
    wm_raise_for_drag(object);
    wm_dynamics.object = object;
    wm_dynamics.state = WM_DRAG_ARMED;
    wm_dynamics.press_x = root_x;
    wm_dynamics.press_y = root_y;
    wm_dynamics.start_x = object->x;
    wm_dynamics.start_y = object->y;
    // Raised before the object is recorded. The keyboard grab's result is kept so that
    // wm_dynamics_end ungrabs only what was grabbed.
    wm_dynamics.drawing_window = wm_grab_cursor_for(object);
    wm_dynamics.keyboard_grabbed =
        MLGrabKeyboard(wm_conn, object->window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
}

void wm_dynamics_start_drag(MLObject* object, XEvent* event) {
    WmScreen* screen = wm_sinfo;
    Display* display = wm_conn->display;
    wm_colormap_install(nullptr);
    XWindowChanges shown{};
    shown.x = screen->feedback_x;
    shown.y = screen->feedback_y;
    shown.stack_mode = Above;
    // Brings the feedback window to its place on screen, above everything else, and resets its
    // text position before drawing its frame.
    XConfigureWindow(display, screen->wm_window, CWX | CWY | CWStackMode, &shown);
    wm_dynamics.feedback_text_x = kNoFeedbackText;
    draw_feedback_frame();
    wm_dynamics.object = object;
    // With an event, the press and start positions are taken again from its root coordinates, read
    // as a button event.
    if (event) {
        wm_dynamics.press_x = event->xbutton.x_root;
        wm_dynamics.press_y = event->xbutton.y_root;
        wm_dynamics.start_x = object->x;
        wm_dynamics.start_y = object->y;
    }
    // Opaque moves get save-under on the moving window, and an icon's menu is dropped. Outline
    // drags need the server grabbed, taken here if wm_dynamics_begin did not take it.
    if (opaque_move()) {
        XSetWindowAttributes attributes{};
        attributes.save_under = True;
        XChangeWindowAttributes(display, object->window, CWSaveUnder, &attributes);
        if (wm_is_icon(object)) wm_icon_drop_menu(object, 1);
    } else if (!wm_dynamics.server_grabbed) {
        // No other client may draw over the XOR outline.
        wm_grab_server();
        wm_dynamics.server_grabbed = 1;
    }
    // The first step draws the outline at the object's current geometry.
    wm_dynamics_update(object->x, object->y, object->width, object->height);
}

void wm_dynamics_update(int x, int y, int width, int height) {
    WmScreen* screen = wm_sinfo;
    Display* display = wm_conn->display;
    // Width 0 means erase and stop. Any other rectangle is snapped, narrowed to 16 bits and, when
    // it equals the current outline, leads to no redraw.
    if (width != 0) {
        int16_t sx = static_cast<int16_t>(x), sy = static_cast<int16_t>(y);
        int16_t sw = static_cast<int16_t>(width), sh = static_cast<int16_t>(height);
        if (wm_dynamics.snap) wm_dynamics.snap(wm_dynamics.object, &sx, &sy, &sw, &sh);
        x = sx, y = sy, width = static_cast<uint16_t>(sw), height = static_cast<uint16_t>(sh);
        if (wm_dynamics_active && x == wm_dynamics.outline_x && y == wm_dynamics.outline_y &&
            width == wm_dynamics.outline_width && height == wm_dynamics.outline_height)
            return;
    }
    const bool opaque = opaque_move();
    GC xor_gc = screen->xor_gc ? screen->xor_gc->gc : nullptr;
    // Erases the previous outline by XOR-drawing it again, but only when one was drawn and is not
    // hidden.
    if (wm_dynamics_active && !opaque && !wm_dynamics.outline_hidden && xor_gc)
        wm_draw_outline(display, wm_dynamics.drawing_window, xor_gc, wm_dynamics.outline_x, wm_dynamics.outline_y,
                        wm_dynamics.outline_width - 1, wm_dynamics.outline_height - 1);
    if (width == 0) {
        wm_dynamics_active = 0;
        wm_dynamics.outline_hidden = 0;
        return;
    }
    draw_feedback(x, y, width, height);
    if (opaque) {
        // An opaque move moves the window itself and draws no outline.
        if (wm_dynamics.object) XMoveWindow(display, wm_dynamics.object->window, x, y);
    } else if (!wm_dynamics.outline_hidden && xor_gc) {
        wm_draw_outline(display, wm_dynamics.drawing_window, xor_gc, x, y, width - 1, height - 1);
    }
    // The stored outline is what the next step erases and what wm_resize_end applies to the frame.
    wm_dynamics.outline_x = static_cast<int16_t>(x);
    wm_dynamics.outline_y = static_cast<int16_t>(y);
    wm_dynamics.outline_width = static_cast<uint16_t>(width);
    wm_dynamics.outline_height = static_cast<uint16_t>(height);
    wm_dynamics_active = 1;
}

void wm_dynamics_finish() {
    WmScreen* screen = wm_sinfo;
    // The outline is erased before wm_dynamics_end, while the server is still grabbed. The
    // feedback window is then moved off screen, and the focus owner's colormap is installed again.
    wm_dynamics_update(0, 0, 0, 0);
    wm_dynamics_end();
    XMoveWindow(wm_conn->display, screen->wm_window, -screen->feedback_x, -screen->feedback_y);
    wm_colormap_install(screen->focus_owner);
}

void wm_dynamics_end() {
    MLObject* object = wm_dynamics.object;
    // Must run before reset_record, because opaque_move reads the state that the reset clears.
    // Save-under is kept when the frame's own flag asks for it.
    if (object && opaque_move() && wm_conn) {
        const WmFrame* frame = frame_of(object);
        if (!frame || !(frame->frame_flags & WM_FRAME_SAVE_UNDER)) {
            XSetWindowAttributes attributes{};
            attributes.save_under = False;
            XChangeWindowAttributes(wm_conn->display, object->window, CWSaveUnder, &attributes);
        }
    }
    // Read before the reset clears them, so that only the grabs actually taken are released.
    const bool keyboard = wm_dynamics.keyboard_grabbed, server = wm_dynamics.server_grabbed;
    // Keep what only the end of the outline needs.
    const int16_t ox = wm_dynamics.outline_x, oy = wm_dynamics.outline_y;
    const uint16_t ow = wm_dynamics.outline_width, oh = wm_dynamics.outline_height;
    const Window drawing = wm_dynamics.drawing_window;
    reset_record();
    wm_dynamics.outline_x = ox, wm_dynamics.outline_y = oy;
    wm_dynamics.outline_width = ow, wm_dynamics.outline_height = oh;
    wm_dynamics.drawing_window = drawing;
    // A moving frame that pointed at this object is forgotten.
    if (wm_sinfo && wm_sinfo->moving_frame == object) wm_sinfo->moving_frame = nullptr;
    if (keyboard && wm_conn) MLUngrabKeyboard(wm_conn, CurrentTime);
    if (server) wm_ungrab_server();
}

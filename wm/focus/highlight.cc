// Drawing frames and icons in their focused or unfocused look.
#include <initializer_list>

#include "toolkit/display/connection.h"
#include "toolkit/widgets/button.h"
#include "wm/focus/focus.h"
#include "wm/focus/focus_batch.h"
#include "wm/frame/frame.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

namespace {

// A look without a background pixmap leaves the plain background colour; a
// pattern of one colour is given as its pixel (the same look, not tiled).
void set_background(Display* display, Window window, Pixmap pixmap) {
    if (!pixmap) {
        XSetWindowBackground(display, window, wm_conn->background_pixel);
        return;
    }
    XSetWindowAttributes attributes{};
    unsigned long mask = 0;
    wm_window_background(display, pixmap, &attributes, &mask);
    XChangeWindowAttributes(display, window, mask, &attributes);
}

// A window shows a look's background pattern; `shown` holds the pattern
// last set on it, so that one it already shows is not set again. The plain
// colour (no pattern) is not remembered: it is set each time it is asked.
bool show_background(Display* display, Window window, Pixmap* shown, Pixmap pattern) {
    if (pattern && *shown == pattern) return false;
    *shown = pattern;
    set_background(display, window, pattern);
    return true;
}

// A title-bar button's glyph is its whole look: the glyph holds the look's
// raised bevel over the whole square. A button keeps the pixmap it shows in
// its record, so that a look it already shows is neither set nor painted
// again.
bool set_glyph(Display* display, MLObject* widget, Pixmap glyph) {
    auto* button = static_cast<MLButton*>(widget);
    if (!button || !button->window || button->background_pixmap == glyph) return false;
    button->background_pixmap = glyph;
    XSetWindowBackgroundPixmap(display, button->window, glyph);
    return true;
}

// At rest, at the glyph's size and with the glyph's bevel width, a button
// shows exactly its glyph: the server repaints it from the background, and
// nothing need be drawn over it.
bool shows_glyph_whole(const WmFrame* frame, const MLObject* widget) {
    const auto* button = static_cast<const MLButton*>(widget);
    return !button->label && !(button->button_flags & MLButtonPressed) && button->width == frame->title_height &&
           button->height == frame->title_height && button->shadow_width == frame->connection->common.shadowWidth;
}

// New shadow GCs redraw each button over its new background. A hidden frame
// only keeps them for its next showing, and a button not exposed since its
// frame was mapped again draws on that Expose.
void restyle_button(MLObject* widget, const WmLook& look, bool draw) {
    if (!draw || !(widget->flags & MLObjectExposed)) {
        MLStoreButtonShadowGCs(widget, look.top_gc, look.bottom_gc);
        return;
    }
    MLArg args[] = {{MLArgButtonBottomGC, reinterpret_cast<intptr_t>(look.bottom_gc)},
                    {MLArgButtonTopGC, reinterpret_cast<intptr_t>(look.top_gc)}};
    MLSetButton(widget, args, 2);
}

void restyle_glyph_button(WmFrame* frame, MLObject* widget, Pixmap glyph, const WmLook& look, bool draw) {
    if (!widget) return;
    Display* display = wm_conn->display;
    const bool changed = set_glyph(display, widget, glyph);
    if (draw && shows_glyph_whole(frame, widget)) {
        MLStoreButtonShadowGCs(widget, look.top_gc, look.bottom_gc);
        if (changed && (widget->flags & MLObjectExposed)) XClearWindow(display, widget->window);
        return;
    }
    restyle_button(widget, look, draw);
}

// The look's backgrounds and shadow GCs; with `draw`, the shown frame is
// painted in the new look at once.
void restyle_frame(WmFrame* frame, int focused, bool draw) {
    WmFocusBatch batch(false);
    const WmLook& look = focused ? wm_sinfo->focused : wm_sinfo->unfocused;
    Display* display = wm_conn->display;
    if (frame->title_height) {
        restyle_glyph_button(frame, frame->menu_button, look.menu_glyph, look, draw);
        restyle_glyph_button(frame, frame->pin_button,
                             (frame->frame_flags & WM_FRAME_PINNED) ? look.pin_in_glyph : look.pin_out_glyph, look,
                             draw);
        if (MLObject* title = frame->title_button; title && title->window) {
            // The title, like the glyph buttons, keeps the pattern it shows
            // in its button record: a new title starts with none known.
            const Pixmap pattern = focused || wm_resources.fillTitles ? look.background_pixmap : None;
            show_background(display, title->window, &static_cast<MLButton*>(title)->background_pixmap, pattern);
            restyle_button(title, look, draw);
        }
        restyle_glyph_button(frame, frame->minimize_button, look.minimize_glyph, look, draw);
        restyle_glyph_button(frame, frame->maximize_button,
                             frame->state == WM_STATE_MAXIMIZED ? look.restore_glyph : look.maximize_glyph, look, draw);
    }
    if ((wm_resources.flashBorders || !frame->title_height) && frame->window) {
        const bool changed = show_background(display, frame->window, &frame->look_background, look.background_pixmap);
        // The border is drawn in the look now when the frame has been
        // exposed (both looks may share a pattern, not their bevels), else by
        // its coming Expose; a new background is shown at once.
        if (frame->border_width > 0 && draw) {
            if (frame->flags & MLObjectExposed)
                wm_frame_repaint_border(frame);
            else if (changed)
                XClearWindow(display, frame->window);
        }
    }
}

}  // namespace

void wm_frame_highlight(WmFrame* frame, int focused) {
    if (!frame || !wm_sinfo || !wm_conn) return;
    restyle_frame(frame, focused, wm_frame_shown(frame));
}

void wm_frame_show_glyph(MLObject* button, Pixmap glyph) {
    if (!wm_conn || !set_glyph(wm_conn->display, button, glyph)) return;
    XClearWindow(wm_conn->display, button->window);
}

void wm_icon_highlight(MLObject* icon, int focused) {
    if (!icon || !icon->window || !wm_sinfo || !wm_conn) return;
    const WmLook& look = focused ? wm_sinfo->focused : wm_sinfo->unfocused;
    Display* display = wm_conn->display;
    set_background(display, icon->window, look.background_pixmap);
    // The icon module draws the icon again on the exposure this asks for.
    XClearArea(display, icon->window, 0, 0, 0, 0, True);
}

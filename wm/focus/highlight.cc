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

void set_glyph(Display* display, MLObject* button, Pixmap glyph) {
    if (button && button->window) XSetWindowBackgroundPixmap(display, button->window, glyph);
}

}  // namespace

void wm_frame_highlight(WmFrame* frame, int focused) {
    if (!frame || !wm_sinfo || !wm_conn) return;
    WmFocusBatch batch(false);
    const WmLook& look = focused ? wm_sinfo->focused : wm_sinfo->unfocused;
    Display* display = wm_conn->display;
    const bool shown = wm_frame_shown(frame);
    if (frame->title_height) {
        set_glyph(display, frame->menu_button, look.menu_glyph);
        set_glyph(display, frame->pin_button,
                  (frame->frame_flags & WM_FRAME_PINNED) ? look.pin_in_glyph : look.pin_out_glyph);
        if (MLObject* title = frame->title_button; title && title->window) {
            if (focused || wm_resources.fillTitles)
                set_background(display, title->window, look.background_pixmap);
            else
                XSetWindowBackground(display, title->window, wm_conn->background_pixel);
        }
        set_glyph(display, frame->minimize_button, look.minimize_glyph);
        set_glyph(display, frame->maximize_button,
                  frame->state == WM_STATE_MAXIMIZED ? look.restore_glyph : look.maximize_glyph);
        // New shadow GCs redraw each button over its new background. A
        // hidden frame only keeps them for its next showing, and a button
        // not exposed since its frame was mapped again draws on that Expose.
        for (MLObject* widget : {frame->menu_button, frame->pin_button, frame->title_button, frame->minimize_button,
                                 frame->maximize_button}) {
            if (!widget) continue;
            if (!shown || !(widget->flags & MLObjectExposed)) {
                MLStoreButtonShadowGCs(widget, look.top_gc, look.bottom_gc);
                continue;
            }
            MLArg args[] = {{MLArgButtonBottomGC, reinterpret_cast<intptr_t>(look.bottom_gc)},
                            {MLArgButtonTopGC, reinterpret_cast<intptr_t>(look.top_gc)}};
            MLSetButton(widget, args, 2);
        }
    }
    if (wm_resources.flashBorders || !frame->title_height) {
        if (frame->window) set_background(display, frame->window, look.background_pixmap);
        // The new background shows at once; the border is drawn over it now
        // when the frame has been exposed, else by its coming Expose.
        if (frame->border_width > 0 && frame->window && shown) {
            XClearWindow(display, frame->window);
            if (frame->flags & MLObjectExposed) wm_frame_draw_border(frame);
        }
    }
}

void wm_icon_highlight(MLObject* icon, int focused) {
    if (!icon || !icon->window || !wm_sinfo || !wm_conn) return;
    const WmLook& look = focused ? wm_sinfo->focused : wm_sinfo->unfocused;
    Display* display = wm_conn->display;
    set_background(display, icon->window, look.background_pixmap);
    // The icon module draws the icon again on the exposure this asks for.
    XClearArea(display, icon->window, 0, 0, 0, 0, True);
}

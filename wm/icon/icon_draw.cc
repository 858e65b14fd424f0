// Drawing an icon in its focused or unfocused, iconic or normal look, and
// its title popup when the name is wider than the icon.
#include <X11/Xutil.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "toolkit/drawing/bevel_rects.h"
#include "toolkit/drawing/drawing.h"
#include "toolkit/menus/menu.h"
#include "wm/frame/frame.h"
#include "wm/icon/icon.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

namespace {

// A private GC for the image, so that no shared GC's stipple or clip is
// changed under its other users.
GC image_gc() {
    static GC gc = nullptr;
    static Display* made_on = nullptr;
    if (!gc || made_on != wm_conn->display) {
        gc = XCreateGC(wm_conn->display, wm_sinfo->root, 0, nullptr);
        made_on = wm_conn->display;
    }
    return gc;
}

int font_ascent(const MLFontRec* font) { return font && font->font ? font->font->ascent : 0; }

bool icon_window_shown(const WmIconObject* icon) {
    const WmFrame* frame = wm_icon_frame(icon);
    return !icon->image && frame && frame->wm_hints && (frame->wm_hints->flags & IconWindowHint);
}

// Two more private GCs fill through a depth-1 pixmap as stipple: one
// through the mask, one through the image. Each remembers the built-in
// bitmap it was last given, so icons that share one (most do) draw one
// after the other with no GC change between them: Xlib sends a stipple
// again on every change, even the same one. A client's pixmap is always
// sent, as the client may have freed it and made another under its name.
enum StippleFillKind { kMaskFill, kImageFill };

struct StippleFill {
    GC gc = nullptr;
    bool known = false;     // the values below are the GC's
    Pixmap stipple = None;  // None: not known, sent with each fill
    unsigned long foreground = 0;
    int x = 0, y = 0;
};

bool builtin_bitmap(Pixmap pixmap) {
    for (void* slot : wm_sinfo->bitmaps) {
        const auto* bitmap = static_cast<const MLBitmapSlot*>(slot);
        if (bitmap && pixmap && (bitmap->bitmap == pixmap || bitmap->mask == pixmap)) return true;
    }
    return false;
}

void stipple_fill(StippleFillKind kind, Window window, Pixmap stipple, unsigned long foreground, int x, int y,
                  int width, int height) {
    static StippleFill fills[2];
    static Display* made_on = nullptr;
    Display* display = wm_conn->display;
    if (made_on != display) {
        XGCValues values{};
        values.fill_style = FillStippled;
        for (StippleFill& fill : fills) fill = {XCreateGC(display, wm_sinfo->root, GCFillStyle, &values), false};
        made_on = display;
    }
    StippleFill& fill = fills[kind];
    XGCValues values{};
    unsigned long mask = 0;
    if (fill.stipple == None || fill.stipple != stipple) {
        values.stipple = stipple;
        mask |= GCStipple;
    }
    if (!fill.known || fill.foreground != foreground) {
        values.foreground = foreground;
        mask |= GCForeground;
    }
    if (!fill.known || fill.x != x || fill.y != y) {
        values.ts_x_origin = x;
        values.ts_y_origin = y;
        mask |= GCTileStipXOrigin | GCTileStipYOrigin;
    }
    if (mask) XChangeGC(display, fill.gc, mask, &values);
    fill = {fill.gc, true, builtin_bitmap(stipple) ? stipple : None, foreground, x, y};
    XFillRectangle(display, window, fill.gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void draw_image(WmIconObject* icon, const WmLook& look) {
    Display* display = wm_conn->display;
    const int ibw = static_cast<int>(wm_resources.iconImageMaxWidth);
    const int ibh = static_cast<int>(wm_resources.iconImageMaxHeight);
    const int w = std::min<int>(icon->image_width, ibw), h = std::min<int>(icon->image_height, ibh);
    if (!icon->image || w <= 0 || h <= 0) return;
    const int x0 = (ibw - w) / 2 + 10, y0 = (ibh - h) / 2 + 10;
    GC gc = image_gc();
    XGCValues values{};
    if (icon->image_depth != 1) {
        // A colour pixmap of the screen's depth, through its mask.
        values.clip_mask = icon->mask ? icon->mask : None;
        values.clip_x_origin = x0;
        values.clip_y_origin = y0;
        values.function = GXcopy;
        values.fill_style = FillSolid;
        XChangeGC(display, gc, GCClipMask | GCClipXOrigin | GCClipYOrigin | GCFunction | GCFillStyle, &values);
        XCopyArea(display, icon->image, icon->window, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), x0,
                  y0);
        values.clip_mask = None;
        XChangeGC(display, gc, GCClipMask, &values);
        return;
    }
    if (wm_sinfo->monochrome && !wm_resources.stippleIcons) {
        if (w < ibw || h < ibh) {
            if (look.top_gc) XFillRectangle(display, icon->window, look.top_gc->gc, 10, 10, ibw, ibh);
        }
        values.foreground = wm_conn->foreground_pixel;
        values.background = look.top_shadow_pixel;
        values.fill_style = FillSolid;
        XChangeGC(display, gc, GCForeground | GCBackground | GCFillStyle, &values);
        XCopyPlane(display, icon->image, icon->window, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), x0,
                   y0, 1);
        return;
    }
    if (icon->mask) stipple_fill(kMaskFill, icon->window, icon->mask, look.top_shadow_pixel, x0, y0, w, h);
    stipple_fill(kImageFill, icon->window, icon->image, wm_conn->foreground_pixel, x0, y0, w, h);
}

void fill_rects(GC gc, Window window, std::vector<XRectangle>& rects) {
    if (gc && !rects.empty())
        XFillRectangles(wm_conn->display, window, gc, rects.data(), static_cast<int>(rects.size()));
}

// What an iconic frame's icon shows beyond a normal one: a sunken ring of
// the highlight width round the image area and a groove across the icon, a
// dark line above a light one.
struct IconicMarks {
    std::vector<XRectangle> ring_light, ring_dark, groove_light, groove_dark;
    bool groove_below_ring = false;  // the light groove line is clear of the ring
};

IconicMarks iconic_marks(const WmIconObject* icon) {
    const int hw = wm_conn->common.highlightWidth;
    const int ibw = static_cast<int>(wm_resources.iconImageMaxWidth);
    const int ibh = static_cast<int>(wm_resources.iconImageMaxHeight);
    IconicMarks marks;
    const int ring_height = ibh + 2 * hw + 6;
    // Sunken: the bands filled first take the light GC, those over them the dark.
    MLBorderRects(7 - hw, 7 - hw, ibw + 2 * hw + 6, ring_height, hw, &marks.ring_dark, &marks.ring_light);
    marks.groove_dark.push_back({0, static_cast<short>(ibh + 20), static_cast<unsigned short>(icon->width), 1});
    marks.groove_light.push_back(
        {0, static_cast<short>(ibh + 21), static_cast<unsigned short>(std::max(icon->width - 1, 0)), 1});
    marks.groove_below_ring = 7 - hw + ring_height <= ibh + 21;
    return marks;
}

void append(std::vector<XRectangle>* to, const std::vector<XRectangle>& rects) {
    to->insert(to->end(), rects.begin(), rects.end());
}

// The marks in the order that makes the look: ring light then dark, groove
// dark then light, after `light` (more of the light GC, drawn before the
// marks). When the groove is clear of the ring, pieces of one colour go in
// one request: all of the light, then all of the dark.
void draw_marks(Window window, const WmLook& look, IconicMarks marks, std::vector<XRectangle> light) {
    GC top = look.top_gc ? look.top_gc->gc : nullptr, bottom = look.bottom_gc ? look.bottom_gc->gc : nullptr;
    append(&light, marks.ring_light);
    if (marks.groove_below_ring) {
        append(&light, marks.groove_light);
        append(&marks.ring_dark, marks.groove_dark);
        fill_rects(top, window, light);
        fill_rects(bottom, window, marks.ring_dark);
        return;
    }
    fill_rects(top, window, light);
    fill_rects(bottom, window, marks.ring_dark);
    fill_rects(bottom, window, marks.groove_dark);
    fill_rects(top, window, marks.groove_light);
}

// The raised bevel round the icon (dark bands, then light ones over them)
// and, for an iconic frame, the marks over it.
void draw_bevels(WmIconObject* icon, const WmLook& look, bool iconic) {
    std::vector<XRectangle> light, dark;
    MLBorderRects(0, 0, icon->width, icon->height, wm_conn->common.highlightWidth, &light, &dark);
    fill_rects(look.bottom_gc ? look.bottom_gc->gc : nullptr, icon->window, dark);
    if (iconic)
        draw_marks(icon->window, look, iconic_marks(icon), std::move(light));
    else
        fill_rects(look.top_gc ? look.top_gc->gc : nullptr, icon->window, light);
}

// A private GC that paints as the icon window's background does: the
// look's pixel, or its pattern tiled from the window's origin.
GC background_gc(const WmLook& look) {
    static GC gc = nullptr;
    static Display* made_on = nullptr;
    static XSetWindowAttributes painted{};
    static unsigned long painted_mask = 0;
    Display* display = wm_conn->display;
    if (!gc || made_on != display) {
        gc = XCreateGC(display, wm_sinfo->root, 0, nullptr);
        made_on = display;
        painted_mask = 0;
    }
    XSetWindowAttributes background{};
    unsigned long mask = 0;
    wm_window_background(display, look.background_pixmap, &background, &mask);
    if (!mask) return nullptr;
    const bool same =
        mask == painted_mask && (mask & CWBackPixel ? background.background_pixel == painted.background_pixel
                                                    : background.background_pixmap == painted.background_pixmap);
    if (!same) {
        XGCValues values{};
        if (mask & CWBackPixel) {
            values.fill_style = FillSolid;
            values.foreground = background.background_pixel;
            XChangeGC(display, gc, GCFillStyle | GCForeground, &values);
        } else {
            values.fill_style = FillTiled;
            values.tile = background.background_pixmap;
            values.ts_x_origin = values.ts_y_origin = 0;
            XChangeGC(display, gc, GCFillStyle | GCTile | GCTileStipXOrigin | GCTileStipYOrigin, &values);
        }
        painted = background;
        painted_mask = mask;
    }
    return gc;
}

void redraw_popup(WmIconObject* icon) {
    WmScreen* screen = wm_sinfo;
    Display* display = wm_conn->display;
    const int hw = wm_conn->common.highlightWidth;
    const MLFontRec* font = wm_resources.iconFont;
    if (screen->monochrome && screen->focused.top_gc)
        XFillRectangle(display, screen->icon_popup, screen->focused.top_gc->gc, 2 * hw, 2 * hw,
                       static_cast<unsigned>(std::max<int>(icon->name_width, 1)),
                       static_cast<unsigned>(std::max(wm_font_height(font), 1)));
    if (screen->icon_label_gc)
        XDrawString(display, screen->icon_popup, screen->icon_label_gc->gc, 2 * hw, 2 * hw + font_ascent(font),
                    icon->name, icon->name_length);
    MLDrawBorder(wm_conn, screen->icon_popup, 0, 0, icon->name_width + 4 * hw, wm_font_height(font) + 4 * hw, hw,
                 wm_conn->select_gc, wm_conn->bottom_shadow_gc);
}

}  // namespace

void wm_icon_draw(MLObject* object) {
    WmIconObject* icon = wm_icon_of(object);
    if (!icon || !icon->window || !wm_conn || !wm_sinfo) return;
    WmScreen* screen = wm_sinfo;
    Display* display = wm_conn->display;
    MLTakeQueuedEvents(display, icon->window, Expose);
    const WmLook& look = screen->focus_owner == icon ? screen->focused : screen->unfocused;
    const int hw = wm_conn->common.highlightWidth;
    const int ibw = static_cast<int>(wm_resources.iconImageMaxWidth);
    const int ibh = static_cast<int>(wm_resources.iconImageMaxHeight);
    if (!icon_window_shown(icon)) draw_image(icon, look);
    const WmFrame* frame = wm_icon_frame(icon);
    draw_bevels(icon, look, frame && frame->state == WM_STATE_ICONIC);
    const MLFontRec* font = wm_resources.iconFont;
    if (screen->monochrome && look.top_gc)
        XFillRectangle(display, icon->window, look.top_gc->gc, 2 * hw, hw + ibh + 22,
                       static_cast<unsigned>(std::max(icon->width - 4 * hw, 1)),
                       static_cast<unsigned>(std::max(wm_font_height(font), 1)));
    if (screen->icon_label_gc && icon->name_length > 0) {
        const int x = 2 * hw + std::max(0, (ibw - 4 * hw - icon->name_width + 20) / 2);
        XDrawString(display, icon->window, screen->icon_label_gc->gc, x, hw + ibh + 22 + font_ascent(font), icon->name,
                    icon->name_length);
    }
    if (screen->icon_popup_icon == icon) redraw_popup(icon);
}

void wm_icon_draw_state(MLObject* object) {
    WmIconObject* icon = wm_icon_of(object);
    if (!icon || !icon->window || !wm_conn || !wm_sinfo) return;
    const WmLook& look = wm_sinfo->focus_owner == icon ? wm_sinfo->focused : wm_sinfo->unfocused;
    const WmFrame* frame = wm_icon_frame(icon);
    IconicMarks marks = iconic_marks(icon);
    if (frame && frame->state == WM_STATE_ICONIC) {
        draw_marks(icon->window, look, std::move(marks), {});
        return;
    }
    GC background = background_gc(look);
    if (!background) {
        XClearWindow(wm_conn->display, icon->window);
        wm_icon_draw(icon);
        return;
    }
    // The marks painted out; the bevel the groove crossed drawn again.
    std::vector<XRectangle> marked = marks.ring_light;
    append(&marked, marks.ring_dark);
    append(&marked, marks.groove_dark);
    append(&marked, marks.groove_light);
    fill_rects(background, icon->window, marked);
    draw_bevels(icon, look, false);
}

void wm_icon_popup_title(MLObject* object) {
    WmIconObject* icon = wm_icon_of(object);
    if (!icon || !icon->window || !wm_conn || !wm_sinfo) return;
    WmScreen* screen = wm_sinfo;
    Display* display = wm_conn->display;
    const int hw = wm_conn->common.highlightWidth;
    const int pw = icon->name_width + 4 * hw, ph = wm_font_height(wm_resources.iconFont) + 4 * hw;
    if (pw <= icon->width) {
        if (screen->icon_popup_icon == icon) XUnmapWindow(display, screen->icon_popup);
        screen->icon_popup_icon = nullptr;
        return;
    }
    wm_icon_root_position(icon);
    screen->icon_popup_icon = icon;
    XWindowChanges changes{};
    changes.x = std::clamp(icon->root_x - (pw - icon->width) / 2, 0, std::max(0, WidthOfScreen(screen->screen) - pw));
    changes.y = icon->root_y + icon->height - ph;
    changes.width = pw;
    changes.stack_mode = Above;
    unsigned mask = CWX | CWY | CWWidth | CWStackMode;
    const WmFrame* frame = wm_icon_frame(icon);
    if (frame) {
        changes.sibling =
            wm_icon_is_root_icon(icon) || !screen->iconbox_frame ? icon->window : screen->iconbox_frame->window;
        mask |= CWSibling;
    }
    XConfigureWindow(display, screen->icon_popup, mask, &changes);
    screen->icon_popup_serial = NextRequest(display);
    XMapWindow(display, screen->icon_popup);
    redraw_popup(icon);
}

void wm_icon_drop_menu(MLObject* object, int force) {
    WmIconObject* icon = wm_icon_of(object);
    WmScreen* screen = wm_sinfo;
    if (!icon || !screen || !wm_conn) return;
    const WmFrame* frame = wm_icon_frame(icon);
    if (wm_frame_menu_posted(frame) && frame->menu->parent == icon) MLUnshowMenu(frame->menu);
    if (screen->icon_popup_icon != icon) return;
    if (screen->focus_owner == icon && !force && frame && frame->state != WM_STATE_DESTROYING) return;
    XUnmapWindow(wm_conn->display, screen->icon_popup);
    screen->icon_popup_icon = nullptr;
}

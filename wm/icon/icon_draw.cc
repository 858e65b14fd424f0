// Drawing an icon in its focused or unfocused, iconic or normal look, and
// its title popup when the name is wider than the icon.
#include <X11/Xutil.h>

#include <algorithm>

#include "toolkit/display/connection.h"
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
GC image_gc()
{
    static GC gc = nullptr;
    static Display* made_on = nullptr;
    if (!gc || made_on != wm_conn->display) {
        gc = XCreateGC(wm_conn->display, wm_sinfo->root, 0, nullptr);
        made_on = wm_conn->display;
    }
    return gc;
}

int font_ascent(const MLFontRec* font) { return font && font->font ? font->font->ascent : 0; }

bool icon_window_shown(const WmIconObject* icon)
{
    const WmFrame* frame = wm_icon_frame(icon);
    return !icon->image && frame && frame->wm_hints && (frame->wm_hints->flags & IconWindowHint);
}

void draw_image(WmIconObject* icon, const WmLook& look)
{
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
        XCopyArea(display, icon->image, icon->window, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                  x0, y0);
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
        XCopyPlane(display, icon->image, icon->window, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                   x0, y0, 1);
        return;
    }
    values.fill_style = FillStippled;
    values.ts_x_origin = x0;
    values.ts_y_origin = y0;
    if (icon->mask) {
        values.foreground = look.top_shadow_pixel;
        values.stipple = icon->mask;
        XChangeGC(display, gc, GCForeground | GCStipple | GCFillStyle | GCTileStipXOrigin | GCTileStipYOrigin,
                  &values);
        XFillRectangle(display, icon->window, gc, x0, y0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    }
    values.foreground = wm_conn->foreground_pixel;
    values.stipple = icon->image;
    XChangeGC(display, gc, GCForeground | GCStipple | GCFillStyle | GCTileStipXOrigin | GCTileStipYOrigin, &values);
    XFillRectangle(display, icon->window, gc, x0, y0, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

void redraw_popup(WmIconObject* icon)
{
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

void wm_icon_draw(MLObject* object)
{
    WmIconObject* icon = wm_icon_of(object);
    if (!icon || !icon->window || !wm_conn || !wm_sinfo) return;
    WmScreen* screen = wm_sinfo;
    Display* display = wm_conn->display;
    XEvent pending;
    while (XCheckTypedWindowEvent(display, icon->window, Expose, &pending)) {
    }
    const WmLook& look = screen->focus_owner == icon ? screen->focused : screen->unfocused;
    const int hw = wm_conn->common.highlightWidth;
    const int ibw = static_cast<int>(wm_resources.iconImageMaxWidth);
    const int ibh = static_cast<int>(wm_resources.iconImageMaxHeight);
    if (!icon_window_shown(icon)) draw_image(icon, look);
    MLDrawBorder(wm_conn, icon->window, 0, 0, icon->width, icon->height, hw, look.top_gc, look.bottom_gc);
    const WmFrame* frame = wm_icon_frame(icon);
    if (frame && frame->state == WM_STATE_ICONIC) {
        MLDrawBorder(wm_conn, icon->window, 7 - hw, 7 - hw, ibw + 2 * hw + 6, ibh + 2 * hw + 6, hw, look.bottom_gc,
                     look.top_gc);
        if (look.bottom_gc) XDrawLine(display, icon->window, look.bottom_gc->gc, 0, ibh + 20, icon->width - 1, ibh + 20);
        if (look.top_gc) XDrawLine(display, icon->window, look.top_gc->gc, 0, ibh + 21, icon->width - 2, ibh + 21);
    }
    const MLFontRec* font = wm_resources.iconFont;
    if (screen->monochrome && look.top_gc)
        XFillRectangle(display, icon->window, look.top_gc->gc, 2 * hw, hw + ibh + 22,
                       static_cast<unsigned>(std::max(icon->width - 4 * hw, 1)),
                       static_cast<unsigned>(std::max(wm_font_height(font), 1)));
    if (screen->icon_label_gc && icon->name_length > 0) {
        const int x = 2 * hw + std::max(0, (ibw - 4 * hw - icon->name_width + 20) / 2);
        XDrawString(display, icon->window, screen->icon_label_gc->gc, x, hw + ibh + 22 + font_ascent(font),
                    icon->name, icon->name_length);
    }
    if (screen->icon_popup_icon == icon) redraw_popup(icon);
}

void wm_icon_popup_title(MLObject* object)
{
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
        changes.sibling = wm_icon_is_root_icon(icon) || !screen->iconbox_frame ? icon->window
                                                                                : screen->iconbox_frame->window;
        mask |= CWSibling;
    }
    XConfigureWindow(display, screen->icon_popup, mask, &changes);
    screen->icon_popup_serial = NextRequest(display);
    XMapWindow(display, screen->icon_popup);
    redraw_popup(icon);
}

void wm_icon_drop_menu(MLObject* object, int force)
{
    WmIconObject* icon = wm_icon_of(object);
    WmScreen* screen = wm_sinfo;
    if (!icon || !screen || !wm_conn) return;
    const WmFrame* frame = wm_icon_frame(icon);
    if (wm_frame_menu_posted(frame) && frame->menu->parent == icon)
        MLUnshowMenu(frame->menu);
    if (screen->icon_popup_icon != icon) return;
    if (screen->focus_owner == icon && !force && frame && frame->state != WM_STATE_DESTROYING) return;
    XUnmapWindow(wm_conn->display, screen->icon_popup);
    screen->icon_popup_icon = nullptr;
}

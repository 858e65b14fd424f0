// The icon object: its class, its creation inside a frame, its window, its
// name and its end with the frame.
#include <X11/Xutil.h>

#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "toolkit/object/object_private.h"
#include "toolkit/runtime/runtime.h"
#include "wm/dynamics/dynamics.h"
#include "wm/focus/focus.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/icon/icon.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

// Hooks wm_icon_destroy, wm_icon_realize and wm_icon_event into the icon class; the other slots
// stay null.
MLClassRec wmIconClassRec{nullptr, nullptr, nullptr, wm_icon_destroy, wm_icon_realize, nullptr, wm_icon_event};
MLClassRec* wmIconClassPtr = &wmIconClassRec;

namespace {

// Box icons become children of the icon area window, so their x and y are relative to the area.
// Root icons, and every icon while the box has no area window yet, are children of the root.
Window parent_window(const MLObject* icon) {
    WmScreen* screen = wm_sinfo;
    if (wm_icon_is_root_icon(icon) || !screen->iconbox_stub || !screen->iconbox_stub->window) return screen->root;
    return screen->iconbox_stub->window;
}

}  // namespace

// An icon's frame is its parent only when that parent belongs to the frame class. A null icon, a
// null parent or any other parent gives null, which every caller here treats as "no frame".
WmFrame* wm_icon_frame(const MLObject* icon) {
    return icon && icon->parent && icon->parent->class_rec == wmFrameClassPtr ? static_cast<WmFrame*>(icon->parent)
                                                                              : nullptr;
}

// Without an icon box, every icon counts as a root icon. An icon with no frame or no screen also
// counts as one, as does an icon whose frame carries the root-icon flag.
bool wm_icon_is_root_icon(const MLObject* icon) {
    const WmFrame* frame = wm_icon_frame(icon);
    return !frame || (frame->frame_flags & WM_FRAME_ROOT_ICON) || !wm_sinfo || !wm_sinfo->iconbox_frame;
}

bool wm_icon_is_box_icon(const MLObject* icon) { return !wm_icon_is_root_icon(icon); }

// Adds 20 pixels to the widest image: a 64-pixel maximum gives 84.
int wm_icon_width() { return static_cast<int>(wm_resources.iconImageMaxWidth) + 20; }

// Adds the image, the name font's height, three highlight widths and 22 pixels. For example, 64 +
// 13 + 3×2 + 22 gives 105. The highlight counts as 0 when there is no connection.
int wm_icon_height() {
    return static_cast<int>(wm_resources.iconImageMaxHeight) + wm_font_height(wm_resources.iconFont) +
           3 * (wm_conn ? wm_conn->common.highlightWidth : 0) + 22;
}

// Fails with 0 when the frame cannot be minimized. An icon the frame already holds is reused, so
// after a failed placement the next call starts from the same record.
int wm_icon_create(WmFrame* frame) {
    if (!frame || !(frame->functions & WM_FUNC_MINIMIZE) || !wm_conn || !wm_sinfo) return 0;
    auto* icon = frame->icon ? static_cast<WmIconObject*>(frame->icon)
                             : static_cast<WmIconObject*>(MemCalloc(sizeof(WmIconObject)));
    if (!icon) return 0;
    if (!frame->icon) {
        _MLPrepareBaseObject(icon, wm_conn, &wmIconClassRec, frame);
        icon->width = static_cast<int16_t>(wm_icon_width());
        icon->height = static_cast<int16_t>(wm_icon_height());
        // A grid row and column of -1 mean the icon holds no grid cell yet.
        icon->grid_row = icon->grid_column = -1;
        frame->icon = icon;
    }
    wm_icon_initial_position(icon);
    // When no place is found, the icon is neither managed nor linked.
    if (!wm_icon_place_or_grow(icon)) return 0;
    _MLManageObject(icon, 0);
    wm_frame_write_sunddi(frame, 0, 1);
    // Root icons join the root list. Box icons are mapped straight away inside the area.
    if (wm_icon_is_root_icon(icon))
        wm_window_link_root_list(icon);
    else
        wm_icon_map(icon);
    return 1;
}

// The name is set before the window exists, so wm_icon_set_name measures it without redrawing.
int wm_icon_realize(MLObject* object, int map) {
    auto* icon = static_cast<WmIconObject*>(object);
    WmScreen* screen = wm_sinfo;
    Display* display = wm_conn->display;
    wm_icon_set_name(icon);
    XSetWindowAttributes attributes{};
    attributes.border_pixel = 0;
    attributes.event_mask =
        KeyPressMask | ButtonPressMask | ButtonReleaseMask | ExposureMask | SubstructureRedirectMask;
    // The icon hears crossings only under the pointer policy.
    if (wm_resources.keyboardFocusPolicy != WM_FOCUS_CLICK) attributes.event_mask |= EnterWindowMask | LeaveWindowMask;
    // Keys, buttons and motion stop at the icon and never reach the area or the root behind it.
    attributes.do_not_propagate_mask =
        KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ButtonMotionMask;
    attributes.cursor = screen->cursors[WM_CURSOR_NORMAL];
    unsigned long mask = CWBorderPixel | CWEventMask | CWDontPropagate | CWCursor;
    wm_window_background(display, screen->unfocused.background_pixmap, &attributes, &mask);
    // Falls back to the screen's default depth and visual. A colormap is given only when the
    // connection has one.
    const int depth = wm_conn->depth ? wm_conn->depth : DefaultDepth(display, wm_conn->screen);
    Visual* visual = wm_conn->visual ? wm_conn->visual : DefaultVisual(display, wm_conn->screen);
    if (wm_conn->colormap) {
        attributes.colormap = wm_conn->colormap;
        mask |= CWColormap;
    }
    icon->window = XCreateWindow(display, parent_window(icon), icon->x, icon->y, icon->width, icon->height, 0, depth,
                                 InputOutput, visual, mask, &attributes);
    // Returns 1 even when no window was made. Nothing after this line runs in that case.
    if (!icon->window) return 1;
    // Runs only once the window exists, because box icons need it to translate their coordinates.
    wm_icon_root_position(icon);
    wm_icon_set_decorations(wm_icon_frame(icon));
    if (map) {
        XMapWindow(display, icon->window);
        icon->icon_flags |= WM_ICON_MAPPED;
    }
    wm_movebutton_grab_pointer(icon, 1);
    return 1;
}

// The window-bound teardown runs only while a window exists. Decorations, menu, timer, popup and
// grid cell are released before the window is destroyed and dropped from the window table. Focus
// ownership and the root-list link are cleared in every case.
int wm_icon_destroy(MLObject* object, int) {
    auto* icon = static_cast<WmIconObject*>(object);
    WmScreen* screen = wm_sinfo;
    if (icon->window && wm_conn) {
        wm_icon_unset_decorations(wm_icon_frame(icon));
        wm_icon_drop_menu(icon, 1);
        if (screen && screen->menu_timer_icon == icon) wm_icon_cancel_menu_timer(1);
        if (screen && screen->icon_popup_icon == icon) {
            XUnmapWindow(wm_conn->display, screen->icon_popup);
            screen->icon_popup_icon = nullptr;
        }
        wm_icon_remove_from_grid(icon, 1);
        XDestroyWindow(wm_conn->display, icon->window);
        MLRemoveHashTable(wm_conn->window_table, icon->window);
        icon->window = 0;
    }
    if (screen && screen->focus_owner == icon) screen->focus_owner = nullptr;
    wm_window_unlink_root_list(icon);
    icon->parent = nullptr;
    return 1;  // the record is the icon's own: the core frees it
}

// Uses the icon name, or the title when there is none. A blank name also falls back to the title
// unless ignoreBlankNames is set, and "" is the last resort. The icon points at the frame's string
// rather than a copy.
void wm_icon_set_name(MLObject* object) {
    WmIconObject* icon = wm_icon_of(object);
    WmFrame* frame = wm_icon_frame(object);
    if (!icon || !frame) return;
    const char* name = frame->icon_name;
    if (!name || (!*name && !wm_resources.ignoreBlankNames)) name = frame->title;
    if (!name) name = "";
    const size_t length = std::strlen(name);
    icon->name = name;
    // The length is held to 32767 so it fits the 16-bit field. The measured width is held the same
    // way, and is 0 without a font.
    icon->name_length = static_cast<int16_t>(length > 32767 ? 32767 : length);
    const MLFontRec* font = wm_resources.iconFont;
    const int width = font && font->font ? XTextWidth(font->font, name, icon->name_length) : 0;
    icon->name_width = static_cast<int16_t>(width > 32767 ? 32767 : width);
    // Redraws only a window that already exists.
    if (icon->window) {
        XClearWindow(wm_conn->display, icon->window);
        wm_icon_draw(icon);
    }
}

// A box icon's root position comes from translating its window's origin, and the old values stay
// when translation fails. A root icon's x and y are already root coordinates.
void wm_icon_root_position(MLObject* object) {
    WmIconObject* icon = wm_icon_of(object);
    if (!icon) return;
    if (icon->window && wm_icon_is_box_icon(icon)) {
        int x = 0, y = 0;
        Window child;
        if (XTranslateCoordinates(wm_conn->display, icon->window, wm_sinfo->root, 0, 0, &x, &y, &child)) {
            icon->root_x = static_cast<int16_t>(x);
            icon->root_y = static_cast<int16_t>(y);
        }
        return;
    }
    icon->root_x = icon->x;
    icon->root_y = icon->y;
}

void wm_icon_map(MLObject* object) {
    WmIconObject* icon = wm_icon_of(object);
    WmFrame* frame = wm_icon_frame(object);
    if (!icon || !icon->window) return;
    Display* display = wm_conn->display;
    // The client's own icon window, if hinted, is mapped on every call, even when the icon is
    // already mapped.
    if (frame && frame->wm_hints && (frame->wm_hints->flags & IconWindowHint) && frame->wm_hints->icon_window)
        XMapWindow(display, frame->wm_hints->icon_window);
    // A permanent box icon is mapped already: asking again changes nothing.
    if (icon->icon_flags & WM_ICON_MAPPED) return;
    XMapWindow(display, icon->window);
    icon->icon_flags |= WM_ICON_MAPPED;
}

// The record is the icon. When the client's icon window is destroyed, the frame's icon decorations
// are removed.
void wm_icon_dispatch_icon_window(void* record, XEvent* event) {
    if (event->type == DestroyNotify) wm_icon_unset_decorations(wm_icon_frame(static_cast<MLObject*>(record)));
}

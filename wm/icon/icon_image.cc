// Which image an icon shows: the client's icon window taken into the icon,
// the client's icon pixmap, or a built-in bitmap chosen by the client's
// names; and the icon window given back to its client.
#include <X11/Xutil.h>

#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "wm/frame/frame.h"
#include "wm/icon/icon.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

namespace {

// Receives every output of XGetGeometry; root tells whether the drawable belongs to this screen.
struct Geometry {
    Window root;
    int x, y;
    unsigned width, height, border, depth;
};

bool geometry(Drawable drawable, Geometry* out) {
    if (!drawable) return false;
    return XGetGeometry(wm_conn->display, drawable, &out->root, &out->x, &out->y, &out->width, &out->height,
                        &out->border, &out->depth) != 0;
}

// A client's icon window is taken in only when it is a plain window of its
// own: not the root, not a window the window manager made or manages
// (a frame, a client, another icon's window).
bool acceptable_icon_window(WmFrame* frame, Window window) {
    WmScreen* screen = wm_sinfo;
    if (!window || window == screen->root || window == frame->client) return false;
    int tag = 0;
    void* record = MLLookupHashTable(wm_conn->window_table, window, &tag);
    // A window already in the window table is refused unless it is recorded as this frame's own
    // icon, which lets a window taken in before be taken again.
    if (record && !(tag == WmHashTypeIcon && record == frame->icon)) return false;
    for (WmFrame* other = screen->frames_first; other; other = other->next)
        if (other->window == window || other->client == window || other->inner == window) return false;
    return true;
}

void drop_icon_window_hint(WmFrame* frame) {
    if (frame->wm_hints) frame->wm_hints->flags &= ~IconWindowHint;
}

bool take_icon_window(WmFrame* frame, WmIconObject* icon) {
    if (!frame->wm_hints || !(frame->wm_hints->flags & IconWindowHint)) return false;
    const Window window = frame->wm_hints->icon_window;
    Geometry g{};
    // The window must exist and share this screen's root; otherwise the caller falls back to the
    // icon pixmap.
    if (!acceptable_icon_window(frame, window) || !geometry(window, &g) || g.root != wm_sinfo->root) return false;
    Display* display = wm_conn->display;
    XWindowAttributes attributes{};
    long mask = PropertyChangeMask;
    // The mask this connection already selected on the window is kept, with property and structure
    // events added.
    if (XGetWindowAttributes(display, window, &attributes)) mask |= attributes.your_event_mask;
    XSelectInput(display, window, mask | StructureNotifyMask);
    XUnmapWindow(display, window);
    // Recording the window under the icon lets events on it find the icon and lets the check above
    // accept it later.
    MLAddHashTable(&wm_conn->window_table, window, icon, WmHashTypeIcon);
    // The client's own position and size are kept so that wm_icon_unset_decorations can give the
    // window back as it was.
    icon->icon_window_x = static_cast<int16_t>(g.x);
    icon->icon_window_y = static_cast<int16_t>(g.y);
    icon->icon_window_width = static_cast<uint16_t>(g.width);
    icon->icon_window_height = static_cast<uint16_t>(g.height);
    icon->image_width = static_cast<uint16_t>(g.width);
    icon->image_height = static_cast<uint16_t>(g.height);
    // The border width is held in the mask field, and wm_icon_unset_decorations restores it from
    // there.
    icon->mask = g.border;
    // Clearing image and depth drops any pixmap set on this icon before.
    icon->image = 0;
    icon->image_depth = 0;
    XWindowChanges changes{};
    changes.width = static_cast<int>(wm_resources.iconImageMaxWidth);
    changes.height = static_cast<int>(wm_resources.iconImageMaxHeight);
    changes.border_width = 0;
    XConfigureWindow(display, window, CWWidth | CWHeight | CWBorderWidth, &changes);
    // In the save set, the window is kept and reparented back out if this connection closes while
    // it sits inside the icon.
    XAddToSaveSet(display, window);
    XReparentWindow(display, window, icon->window, 10, 10);
    XMapWindow(display, window);
    return true;
}

bool take_icon_pixmap(WmFrame* frame, WmIconObject* icon) {
    const XWMHints* hints = frame->wm_hints;
    if (!hints || !(hints->flags & IconPixmapHint) || !hints->icon_pixmap) return false;
    Geometry g{};
    const int screen_depth = DefaultDepth(wm_conn->display, wm_conn->screen);
    if (!geometry(hints->icon_pixmap, &g) || g.root != wm_sinfo->root) return false;
    // Only a bitmap or a pixmap of the screen's default depth is accepted; any other depth rejects
    // the hint.
    if (g.depth != 1 && static_cast<int>(g.depth) != screen_depth) return false;
    icon->image = hints->icon_pixmap;
    icon->image_depth = static_cast<uint16_t>(g.depth);
    icon->image_width = static_cast<uint16_t>(g.width);
    icon->image_height = static_cast<uint16_t>(g.height);
    icon->mask = 0;
    Geometry m{};
    // The mask is used only when it is one bit deep, on the same root and of the pixmap's exact
    // size; otherwise the icon has none.
    if ((hints->flags & IconMaskHint) && geometry(hints->icon_mask, &m) && m.root == g.root && m.depth == 1 &&
        m.width == g.width && m.height == g.height)
        icon->mask = hints->icon_mask;
    return true;
}

void take_builtin(WmFrame* frame, WmIconObject* icon) {
    WmScreen* screen = wm_sinfo;
    auto slot = [screen](int index) { return static_cast<MLBitmapSlot*>(screen->bitmaps[index]); };
    MLBitmapSlot* chosen = slot(0);  // xlogo
    const char* instance = frame->instance_name ? frame->instance_name : "";
    const char* class_name = frame->class_name ? frame->class_name : "";
    // The class test runs after the instance test and overrides it: instance qorview with class
    // XTerm gets slot 1. An empty slot leaves the earlier choice.
    if (std::strncmp(instance, "qor", 3) == 0 && slot(2)) chosen = slot(2);
    if (std::strcmp(class_name, "XTerm") == 0 || std::strcmp(class_name, "QORterm") == 0) {
        if (slot(1)) chosen = slot(1);
    } else if (std::strncmp(class_name, "QOR", 3) == 0 && slot(2)) {
        chosen = slot(2);
    }
    // With no bitmap in slot 0 and no match, the icon keeps whatever image it had.
    if (!chosen) return;
    icon->image = chosen->bitmap;
    icon->image_depth = 1;
    icon->mask = chosen->mask;
    icon->image_width = static_cast<uint16_t>(chosen->width);
    icon->image_height = static_cast<uint16_t>(chosen->height);
}

}  // namespace

void wm_icon_set_decorations(WmFrame* frame) {
    if (!frame || !wm_conn || !wm_sinfo) return;
    WmIconObject* icon = wm_icon_of(frame->icon);
    if (!icon || !icon->window) return;
    // Tried in order: the icon window, then the icon pixmap, then a built-in bitmap.
    if (!take_icon_window(frame, icon)) {
        drop_icon_window_hint(frame);  // never tried again
        if (!take_icon_pixmap(frame, icon)) take_builtin(frame, icon);
    }
    XClearWindow(wm_conn->display, icon->window);
    wm_icon_draw(icon);
}

void wm_icon_unset_decorations(WmFrame* frame) {
    if (!frame || !wm_conn || !wm_sinfo) return;
    WmIconObject* icon = wm_icon_of(frame->icon);
    if (!icon || !icon->window || !frame->wm_hints || !(frame->wm_hints->flags & IconWindowHint)) return;
    const Window window = frame->wm_hints->icon_window;
    Display* display = wm_conn->display;
    int tag = 0;
    // The table entry is removed only while it still points at this icon under the icon tag.
    if (MLLookupHashTable(wm_conn->window_table, window, &tag) == icon && tag == WmHashTypeIcon)
        MLRemoveHashTable(wm_conn->window_table, window);
    drop_icon_window_hint(frame);
    // A window its client already destroyed needs no giving back; the table entry and hint are
    // cleaned up before this check.
    if (!wm_window_exists(display, window)) return;
    XSelectInput(display, window, NoEventMask);
    XUnmapWindow(display, window);
    // Unmapped, it goes back to the root at the position it had when taken.
    XReparentWindow(display, window, wm_sinfo->root, icon->icon_window_x, icon->icon_window_y);
    XRemoveFromSaveSet(display, window);
    XWindowChanges changes{};
    // A zero size is sent as 1, since X rejects a window of no width or height.
    changes.width = icon->icon_window_width ? icon->icon_window_width : 1;
    changes.height = icon->icon_window_height ? icon->icon_window_height : 1;
    changes.border_width = static_cast<int>(icon->mask);
    XConfigureWindow(display, window, CWWidth | CWHeight | CWBorderWidth, &changes);
    icon->mask = 0;
}

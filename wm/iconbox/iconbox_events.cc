// What the icon box does with its own events: crossings hand the focus on
// under the pointer policy, moves and resizes lay the box out again,
// scrolling moves the published drop sites, closing the box iconifies it;
// and which box icon lies under a point.
#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "toolkit/scrolling/pane.h"
#include "wm/focus/focus.h"
#include "wm/frame/frame.h"
#include "wm/icon/icon.h"
#include "wm/iconbox/iconbox.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

namespace {

// Every policy other than click counts as pointer focus.
bool pointer_focus() { return wm_resources.keyboardFocusPolicy != WM_FOCUS_CLICK; }

bool box_icon_has_focus() {
    MLObject* owner = wm_sinfo->focus_owner;
    return wm_is_icon(owner) && wm_icon_is_box_icon(owner);
}

}  // namespace

// A nonlinear leave means the pointer went to a window outside the shell. Focus follows the
// pointer again only if a box icon held it. The callback always returns 1.
int wm_iconbox_shell_event_cb(MLObject*, XEvent* event) {
    WmScreen* screen = wm_sinfo;
    if (!screen) return 1;
    if (event->type == LeaveNotify) {
        const int detail = event->xcrossing.detail;
        if ((detail == NotifyNonlinear || detail == NotifyNonlinearVirtual) && pointer_focus() && box_icon_has_focus())
            wm_window_refocus_pointer(event->xcrossing.time);
    } else if (event->type == ConfigureNotify) {
        wm_iconbox_reshape_cb(event->xconfigure);
    }
    return 1;
}

// Configures for other windows and those with unchanged geometry are ignored, so a pure restack
// does not lay the box out again. The new geometry is stored first because the layout reads the
// shell's size.
void wm_iconbox_reshape_cb(const XConfigureEvent& event) {
    WmScreen* screen = wm_sinfo;
    MLObject* shell = screen ? screen->iconbox_shell : nullptr;
    if (!shell || event.window != shell->window) return;
    if (event.x == shell->x && event.y == shell->y && event.width == shell->width && event.height == shell->height)
        return;
    shell->x = static_cast<int16_t>(event.x);
    shell->y = static_cast<int16_t>(event.y);
    shell->width = static_cast<int16_t>(event.width);
    shell->height = static_cast<int16_t>(event.height);
    wm_iconbox_layout(screen);
}

// Under click focus nothing is done. Entering the area focuses the box frame. A leave into an icon
// (inferior detail) keeps that focus, and the other listed details hand it back to the pointer.
int wm_iconbox_stub_event_cb(MLObject*, XEvent* event) {
    WmScreen* screen = wm_sinfo;
    if (!screen || !pointer_focus()) return 1;
    if (event->type == EnterNotify) {
        if (screen->iconbox_frame) wm_window_focus(screen->iconbox_frame, 0, event->xcrossing.time, 1, 0);
    } else if (event->type == LeaveNotify) {
        const int detail = event->xcrossing.detail;
        if (detail == NotifyAncestor || detail == NotifyVirtual || detail == NotifyNonlinear)
            wm_window_refocus_pointer(event->xcrossing.time);
    }
    return 1;
}

MLObject* wm_iconbox_iconify(MLObject* shell, XEvent*, intptr_t) {
    if (wm_sinfo && wm_sinfo->iconbox_frame) wm_iconify(wm_sinfo->iconbox_frame);
    return shell;
}

// Chains to the saved vertical bar callback, which both bars share.
MLObject* wm_iconbox_pane_cb(MLObject* bar, XEvent* event, intptr_t reason) {
    WmScreen* screen = wm_sinfo;
    if (screen && screen->iconbox_scroll_callback) screen->iconbox_scroll_callback(bar, event, reason);
    // The drop sites follow the icons once the scroll has ended.
    if (!event || event->type == ButtonRelease) wm_iconbox_update_sun_dragdrop_interest();
    return bar;
}

// Gives null only when there is no box frame. A point outside every icon, or outside the area,
// yields the box frame.
MLObject* wm_iconbox_object_at_location(Window window, int x, int y) {
    WmScreen* screen = wm_sinfo;
    if (!screen || !screen->iconbox_frame) return nullptr;
    MLObject* box = screen->iconbox_frame;
    MLObject* area = screen->iconbox_stub;
    if (!area || !area->window || !wm_conn) return box;
    int area_x = 0, area_y = 0;
    Window child = None;
    if (!XTranslateCoordinates(wm_conn->display, window, area->window, x, y, &area_x, &area_y, &child) || !child)
        return box;
    int tag = -1;
    auto* found = static_cast<MLObject*>(MLLookupHashTable(wm_conn->window_table, child, &tag));
    if (!found || tag != MLHashTypeObject || !wm_is_icon(found)) return box;
    // Only the shown part of the area counts: the pane's border and bars
    // cover the rest.
    const auto* pane = static_cast<const MLPane*>(screen->iconbox_pane);
    int viewport_width = 0, viewport_height = 0;
    MLGetPaneSizes(screen->iconbox_pane, &viewport_width, &viewport_height);
    // A negative offset is how far the area is scrolled. With a y_offset of -50 and a viewport
    // height of 200, area rows 50 to 249 are the visible ones.
    const int left = -pane->x_offset, top = -pane->y_offset;
    if (area_x >= left && area_x < viewport_width + left && area_y >= top && area_y < viewport_height + top)
        return found;
    return box;
}

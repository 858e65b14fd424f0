// An icon's menu: the frame's window menu posted with the icon as its
// owner, by Button3 at the pointer or after the menu delay above the icon,
// its entries set for an icon, and the chosen entry carried out.
#include "launcher/menus.h"
#include "launcher/screens.h"
#include "toolkit/display/connection.h"
#include "toolkit/menus/menu.h"
#include "wm/colormap/colormap.h"
#include "wm/dynamics/dynamics.h"
#include "wm/focus/focus.h"
#include "wm/frame/frame.h"
#include "wm/icon/icon.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/stacking/stacking.h"
#include "wm/winmenu/winmenu.h"

namespace {

// The store menu of a window-menu form (null once the store let it go).
LaunchMenu* store_menu(const MLMenu* menu) { return reinterpret_cast<LaunchMenu*>(menu->user_data); }

uint8_t selectable(bool yes) { return yes ? WmEntrySelectable : WmEntryNotSelectable; }

void set_entry_states(MLMenu* menu, WmFrame* frame, MLObject* icon) {
    const bool iconic = frame->state == WM_STATE_ICONIC;
    const WmEntryState wants[] = {
        {LaunchRestore, selectable(iconic)},
        {LaunchResize, WmEntryNotSelectable},
        {LaunchMinimize, selectable(!iconic)},
        {LaunchMaximize, selectable(frame->state != WM_STATE_MAXIMIZED)},
        {LaunchLower, selectable(wm_icon_is_root_icon(icon))},
        {LaunchRecolor, WmEntryNotSelectable},
    };
    wm_menu_set_entry_states(menu, store_menu(menu), wants, sizeof wants / sizeof wants[0]);
}

// Without an event the menu goes right above the icon, left-aligned with
// it (right-aligned when it would leave the screen; never left of 0), below
// the icon when there is no room above, never below the screen's bottom.
void place_above(MLMenu* menu, WmIconObject* icon) {
    Display* display = wm_conn->display;
    const int screen_width = DisplayWidth(display, DefaultScreen(display));
    const int screen_height = DisplayHeight(display, DefaultScreen(display));
    int x = icon->root_x;
    if (x + menu->width > screen_width) x = icon->root_x + icon->width - menu->width;
    if (x < 0) x = 0;
    int y = icon->root_y - menu->height;
    if (y < 0) y = icon->root_y + icon->height;
    if (y + menu->height > screen_height) y = screen_height - menu->height;
    MLArg args[] = {{MLArgX, x}, {MLArgY, y}};
    MLSetMenu(menu, args, 2);
}

}  // namespace

void wm_icon_show_menu(MLObject* object, XEvent* event) {
    WmIconObject* icon = wm_icon_of(object);
    WmFrame* frame = wm_icon_frame(object);
    if (!icon || !frame || !frame->menu || !wm_conn) return;
    MLMenu* menu = frame->menu;
    if (event) {
        MLPositionMenu(menu, static_cast<int16_t>(event->xbutton.x_root + 2),
                       static_cast<int16_t>(event->xbutton.y_root));
        MLShowMenu(menu, icon, MLMenuModeButton);
        return;
    }
    wm_icon_root_position(icon);
    place_above(menu, icon);
    MLShowMenu(menu, icon, MLMenuModeButton | MLMenuModeDefault);
}

void wm_icon_menu_activate(MLMenu* menu, XEvent*, MLObject* icon) {
    WmFrame* frame = wm_icon_frame(icon);
    if (!menu || !frame || frame->state == WM_STATE_DESTROYING) return;
    wm_colormap_install(nullptr);
    set_entry_states(menu, frame, icon);
    wm_menu_set_default_item(menu, frame, LaunchRestore);
}

void wm_icon_menu_callback(MLMenu* menu, XEvent*, int index) {
    MLObject* object = menu ? menu->parent : nullptr;
    WmIconObject* icon = wm_icon_of(object);
    WmFrame* frame = wm_icon_frame(object);
    if (!icon || !frame) return;
    menu->parent = nullptr;
    if (wm_sinfo && wm_sinfo->menu_timer_icon == icon) wm_icon_cancel_menu_timer(1);
    LaunchMenuItem* item = wm_menu_item_at(store_menu(menu), index);
    MLObject* focus_after = icon;
    bool refocus = true;
    switch (item ? item->function : LaunchNothing) {
    case LaunchPackIcons: wm_icon_pack_grid(wm_sinfo); break;
    case LaunchMove:
        wm_move_manual_begin(icon, wm_icon_gridify);
        refocus = false;
        break;
    case LaunchResize: refocus = false; break;
    case LaunchMinimize: wm_iconify(frame); break;
    case LaunchMaximize:
        wm_deiconify_maximized(frame);
        refocus = false;
        break;
    case LaunchClose:
        // The icon goes with its frame when the client is killed.
        if (!wm_frame_close(frame)) focus_after = nullptr;
        break;
    case LaunchLower: wm_window_lower(icon); break;
    case LaunchRestore:
        wm_deiconify(frame);
        // The release of the choosing click must not reach the icon.
        if (!wm_icon_is_root_icon(icon)) icon->icon_flags |= WM_ICON_PRESSED;
        refocus = wm_resources.keyboardFocusPolicy != WM_FOCUS_CLICK;
        break;
    default: break;
    }
    if (refocus) wm_window_recolor_and_focus(focus_after);
}

// A frame's window menu: its entries set for the frame before it is posted,
// the chosen entry carried out, and the menu taken down when the frame
// loses the focus.
#include "wm/launcher/launcher.h"
#include "launcher/menus.h"
#include "launcher/screens.h"
#include "toolkit/menus/menu.h"
#include "wm/colormap/colormap.h"
#include "wm/dynamics/dynamics.h"
#include "wm/focus/focus.h"
#include "wm/frame/frame.h"
#include "wm/props/props.h"
#include "wm/icon/icon.h"
#include "wm/lifecycle/wm.h"
#include "wm/screen/screen.h"
#include "wm/stacking/stacking.h"
#include "wm/launcher/lmenu.h"
#include "wm/winmenu/winmenu.h"

namespace {

// The frame a window menu was posted for: the owner is the frame's
// window-menu button (or the frame itself).
WmFrame* frame_of_owner(MLObject* owner) {
    // Returns the owner itself when it is a frame, otherwise its parent when that is a frame, and
    // null in every other case, so a menu not posted for a frame does nothing.
    if (!owner) return nullptr;
    if (owner->class_rec == wmFrameClassPtr) return static_cast<WmFrame*>(owner);
    MLObject* parent = owner->parent;
    return parent && parent->class_rec == wmFrameClassPtr ? static_cast<WmFrame*>(parent) : nullptr;
}

// The menu's user_data holds its LaunchMenu; a null menu gives null.
LaunchMenu* store_menu(const MLMenu* menu) { return menu ? reinterpret_cast<LaunchMenu*>(menu->user_data) : nullptr; }

void set_entry_states(MLMenu* menu, WmFrame* frame) {
    // Every listed entry is selectable except Maximize, which cannot be chosen when the frame is
    // already maximized.
    const WmEntryState wants[] = {
        {LaunchRestore, WmEntrySelectable},
        {LaunchResize, WmEntrySelectable},
        {LaunchMinimize, WmEntrySelectable},
        {LaunchLower, WmEntrySelectable},
        {LaunchRecolor, WmEntrySelectable},
        {LaunchMaximize, frame->state == WM_STATE_MAXIMIZED ? WmEntryNotSelectable : WmEntrySelectable},
    };
    wm_menu_set_entry_states(menu, store_menu(menu), wants, sizeof wants / sizeof wants[0]);
}

}  // namespace

void wm_frame_menu_activate(MLMenu* menu, XEvent*, MLObject* owner) {
    WmFrame* frame = frame_of_owner(owner);
    // A frame that is being destroyed gets no menu setup.
    if (!frame || frame->state == WM_STATE_DESTROYING) return;
    wm_colormap_install(nullptr);
    wm_window_focus(frame, 0, wm_last_time, 0, 0);
    wm_window_focus(frame, 0, wm_last_time, 1, 0);
    set_entry_states(menu, frame);
    // The icon box frame gets default item 0; any other frame defaults to Close when it allows
    // closing, else Restore.
    if (frame == wm_sinfo->iconbox_frame)
        wm_menu_set_default_item(menu, frame, 0);
    else
        wm_menu_set_default_item(menu, frame, (frame->functions & WM_FUNC_CLOSE) ? LaunchClose : LaunchRestore);
}

void wm_frame_menu_callback(MLMenu* menu, XEvent* event, int index) {
    WmFrame* frame = frame_of_owner(menu->parent);
    // With no frame, item stays null, so the switch takes the default case, refocus is false and
    // only the menu's parent is cleared.
    LaunchMenuItem* item = frame ? wm_menu_item_at(store_menu(menu), index) : nullptr;
    MLObject* focus_after = frame;
    bool refocus = frame != nullptr;
    switch (item ? item->function : LaunchNothing) {
    case LaunchResize:
        // The pointer's place decides the focus during the drag.
        wm_resize_manual_begin(frame);
        // Resize, move and minimize skip the refocus at the end.
        refocus = false;
        break;
    case LaunchMove:
        wm_move_manual_begin(frame, wm_frame_gridify);
        refocus = false;
        break;
    case LaunchMinimize:
        wm_iconify(frame);
        refocus = false;
        break;
    case LaunchMaximize: wm_window_maximize(frame); break;
    // Close may return a different object to focus, and that object is used for the refocus.
    case LaunchClose: focus_after = wm_frame_close(frame); break;
    case LaunchRecolor: wm_frame_next_colormap_window(frame); break;
    case LaunchLower: wm_window_lower(frame); break;
    case LaunchRestore: wm_window_restore(frame); break;
    case LaunchPackIcons: wm_icon_pack_grid(wm_sinfo); break;
    case LaunchExec:
        // frame is non-null here, because item is only set when a frame was found.
        ll_execute_function(item->item_id, item->submenu_id, item->function, frame->client, event, item->argument);
        break;
    default: break;
    }
    if (refocus) wm_window_recolor_and_focus(focus_after);
    // Clearing the parent means a later callback without a fresh post finds no frame and does
    // nothing.
    menu->parent = nullptr;
}

// Rereads each live frame's windowMenu resource and switches the frame to the named menu when it
// differs from the one in use.
void wm_reset_menus() {
    WmScreen* screen = wm_sinfo;
    if (!screen) return;
    for (WmFrame* frame = screen->frames_first; frame; frame = frame->next) {
        if (frame->state == WM_STATE_DESTROYING) continue;
        WmClientResources settings{};
        wm_read_client_resources(frame->instance_name, frame->class_name,
                                 (frame->frame_flags & WM_FRAME_TRANSIENT) != 0,
                                 (frame->frame_flags & WM_FRAME_GROUP_MEMBER) != 0, 0, &settings);
        LaunchMenu* menu = settings.windowMenu ? ll_find_menu_root(settings.windowMenu) : nullptr;
        // Skips a frame whose resource names no menu or a menu with no ml_menu, and a frame
        // already using that menu.
        if (!menu || !menu->ml_menu || menu == frame->launch_menu) continue;
        menu->held = 1;
        MLMenu* old = frame->menu;
        // An old menu that is posted is taken down only when it was posted from this frame's
        // button or icon.
        if (old && (old->state & MLMenuPosted) && (old->parent == frame->menu_button || old->parent == frame->icon))
            MLUnshowMenu(old);
        // Only the fallback menu is held by the frame itself.
        if (old && frame->menu_map_owned) MLFreeMenu(old);
        // Cleared right after the free, so the shared menu set next is never freed through this
        // frame.
        frame->menu_map_owned = 0;
        frame->launch_menu = menu;
        frame->menu = menu->ml_menu;
        frame->menu_map = ll_window_menu_map(menu);
        // A frame with a menu button has the button pointed at the new menu.
        if (frame->menu_button) {
            MLArg args[] = {{MLArgMenu, reinterpret_cast<intptr_t>(menu->ml_menu)}};
            MLSetMenuButton(frame->menu_button, args, 1);
        }
    }
}

void wm_frame_drop_menu(WmFrame* frame) {
    if (!frame || !frame->menu || !frame->menu_button) return;
    // Only a menu posted from this frame's button is taken down; a menu posted from the icon stays
    // up.
    if ((frame->menu->state & MLMenuPosted) && frame->menu->parent == frame->menu_button) MLUnshowMenu(frame->menu);
}

// Checks only the posted state, so it is true whatever object the menu was posted from.
bool wm_frame_menu_posted(const WmFrame* frame) { return frame && frame->menu && (frame->menu->state & MLMenuPosted); }

// A frame's window menu: its entries set for the frame before it is posted,
// the chosen entry carried out, and the menu taken down when the frame
// loses the focus.
#include "launcher/launcher.h"
#include "launcher/menus.h"
#include "launcher/screens.h"
#include "toolkit/menus/menu.h"
#include "wm/colormap/colormap.h"
#include "wm/dynamics/dynamics.h"
#include "wm/focus/focus.h"
#include "wm/frame/frame.h"
#include "wm/frame/frame_hooks.h"
#include "wm/icon/icon.h"
#include "wm/lifecycle/wm.h"
#include "wm/screen/screen.h"
#include "wm/stacking/stacking.h"
#include "wm/winmenu/winmenu.h"

namespace {

constexpr uint8_t kSelectable = 1;
constexpr uint8_t kNotSelectable = 2;

// The frame a window menu was posted for: the owner is the frame's
// window-menu button (or the frame itself).
WmFrame* frame_of_owner(MLObject* owner)
{
    if (!owner) return nullptr;
    if (owner->class_rec == wmFrameClassPtr) return static_cast<WmFrame*>(owner);
    MLObject* parent = owner->parent;
    return parent && parent->class_rec == wmFrameClassPtr ? static_cast<WmFrame*>(parent) : nullptr;
}

LaunchMenu* store_menu(const MLMenu* menu)
{
    return menu ? reinterpret_cast<LaunchMenu*>(menu->user_data) : nullptr;
}

void set_entry_states(MLMenu* menu, WmFrame* frame)
{
    struct Want {
        int function;
        uint8_t state;
    };
    const Want wants[] = {
        {LaunchRestore, kSelectable},
        {LaunchResize, kSelectable},
        {LaunchMinimize, kSelectable},
        {LaunchLower, kSelectable},
        {LaunchRecolor, kSelectable},
        {LaunchMaximize, frame->state == WM_STATE_MAXIMIZED ? kNotSelectable : kSelectable},
    };
    LaunchMenu* store = store_menu(menu);
    MLMenuEntry records[sizeof wants / sizeof wants[0]];
    int count = 0;
    for (const Want& want : wants)
        if (wm_menu_set_menu_entry(store, &records[count], want.function, want.state)) ++count;
    if (count) MLSetMenuEntries(menu, records, count);
}

LaunchMenuItem* item_at(LaunchMenu* store, int index)
{
    if (!store || index < 0 || index >= store->item_count) return nullptr;
    LaunchMenuItem* item = store->first_item;
    for (int i = 0; item && i < index; ++i) item = item->next;
    return item;
}

}  // namespace

void wm_frame_menu_activate(MLMenu* menu, XEvent*, MLObject* owner)
{
    WmFrame* frame = frame_of_owner(owner);
    if (!frame || frame->state == WM_STATE_DESTROYING) return;
    wm_colormap_install(nullptr);
    wm_window_focus(frame, 0, wm_last_time, 0, 0);
    wm_window_focus(frame, 0, wm_last_time, 1, 0);
    set_entry_states(menu, frame);
    if (frame == wm_sinfo->iconbox_frame) wm_menu_set_default_item(menu, frame, 0);
    else wm_menu_set_default_item(menu, frame, (frame->functions & WM_FUNC_CLOSE) ? LaunchClose : LaunchRestore);
}

void wm_frame_menu_callback(MLMenu* menu, XEvent* event, int index)
{
    WmFrame* frame = frame_of_owner(menu->parent);
    LaunchMenuItem* item = frame ? item_at(store_menu(menu), index) : nullptr;
    MLObject* focus_after = frame;
    bool refocus = frame != nullptr;
    switch (item ? item->function : LaunchNothing) {
    case LaunchResize:
        // The pointer's place decides the focus during the drag.
        wm_resize_manual_begin(frame);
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
    case LaunchMaximize:
        wm_window_maximize(frame);
        break;
    case LaunchClose:
        focus_after = wm_frame_close(frame);
        break;
    case LaunchRecolor:
        wm_frame_next_colormap_window(frame);
        break;
    case LaunchLower:
        wm_window_lower(frame);
        break;
    case LaunchRestore:
        wm_window_restore(frame);
        break;
    case LaunchExec:
        ll_execute_function(item->item_id, item->submenu_id, item->function, frame->client, event, item->argument);
        break;
    default:
        break;
    }
    if (refocus) wm_window_recolor_and_focus(focus_after);
    menu->parent = nullptr;
}

void wm_frame_drop_menu(WmFrame* frame)
{
    if (!frame || !frame->menu || !frame->menu_button) return;
    if ((frame->menu->state & MLMenuPosted) && frame->menu->parent == frame->menu_button) MLUnshowMenu(frame->menu);
}

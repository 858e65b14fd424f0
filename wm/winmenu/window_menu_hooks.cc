// The activate hook and selection callbacks of window-menu forms (frame
// window menus, the fallback menu and every menu of the rc file), and the
// helpers that set a menu's default entry and entry states.
#include "wm/launcher/launcher.h"
#include "wm/launcher/lmenu.h"
#include "launcher/menus.h"
#include "launcher/screens.h"
#include "toolkit/menus/menu.h"
#include "wm/frame/frame.h"
#include "wm/icon/icon.h"
#include "wm/lifecycle/wm.h"
#include "wm/screen/screen.h"
#include "wm/winmenu/winmenu.h"

namespace {

LaunchMenu* store_menu(const MLMenu* menu) { return menu ? reinterpret_cast<LaunchMenu*>(menu->user_data) : nullptr; }

bool is_window_menu(const MLMenu* menu) {
    const LaunchMenu* store = store_menu(menu);
    return store && store->window_functions;
}

// The submenu of the posted menu's current entry, if any.
MLMenu* current_submenu(const MLMenu* posted) {
    if (!posted->entries || posted->current >= posted->entry_count) return nullptr;
    return posted->entries[posted->current].submenu;
}

// Keeps the screen's record of the posted window menu: a new top menu takes
// the one still up down first; pinned copies are never recorded.
void record_posted(WmScreen* screen, MLMenu* menu, XEvent* event) {
    MLMenu* posted = screen->posted_window_menu;
    if (!posted) {
        screen->posted_window_menu = menu->master ? nullptr : menu;
        return;
    }
    if ((posted->state & MLMenuPosted) && !posted->master && posted != menu && current_submenu(posted) != menu)
        MLCancelMenu(posted, event);
    screen->posted_window_menu = menu;
}

}  // namespace

MLObject* wm_menu_activate(MLObject* object, XEvent* event, intptr_t owner_value) {
    auto* menu = static_cast<MLMenu*>(object);
    WmScreen* screen = wm_sinfo;
    if (!menu || !screen) return object;
    record_posted(screen, menu, event);
    auto* owner = reinterpret_cast<MLObject*>(owner_value);
    if (!owner) return object;
    if (wm_is_icon(owner))
        wm_icon_menu_activate(menu, event, owner);
    else if (is_window_menu(menu))
        wm_frame_menu_activate(menu, event, owner);
    return object;
}

MLObject* wm_menu_callback(MLObject* object, XEvent* event, intptr_t index) {
    auto* menu = static_cast<MLMenu*>(object);
    if (!menu) return object;
    MLObject* owner = menu->parent;
    if (wm_is_icon(owner))
        wm_icon_menu_callback(menu, event, static_cast<int>(index));
    else if (owner && is_window_menu(menu))
        wm_frame_menu_callback(menu, event, static_cast<int>(index));
    else
        wm_menu_rootmenu_callback(menu, event, static_cast<int>(index));
    return object;
}

void wm_menu_rootmenu_callback(MLMenu* menu, XEvent* event, int index) {
    // 255 is a cancel and -1 the pin line of a torn-off menu: nothing to run.
    LaunchMenuItem* item = wm_menu_item_at(store_menu(menu), index);
    // A menu without a frame or icon owner only quits, restarts and starts
    // commands; its other items (window functions with no window to act on)
    // do nothing, and nothing is reported to a launcher peer.
    if (item && (item->function == LaunchQuit || item->function == LaunchRestart || item->function == LaunchExec))
        ll_run_function(item->submenu_id, item->function, event, item->argument);
}

LaunchMenuItem* wm_menu_item_at(LaunchMenu* store, int index) {
    if (!store || index < 0 || index >= store->item_count) return nullptr;
    LaunchMenuItem* item = store->first_item;
    for (int i = 0; item && i < index; ++i) item = item->next;
    return item;
}

void wm_menu_set_entry_states(MLMenu* menu, LaunchMenu* store, const WmEntryState* wants, int count) {
    constexpr int kMost = 16;
    MLMenuEntry records[kMost];
    int changed = 0;
    for (int i = 0; i < count && changed < kMost; ++i)
        if (wm_menu_set_menu_entry(store, &records[changed], wants[i].function, wants[i].state)) ++changed;
    if (changed) MLSetMenuEntries(menu, records, changed);
}

void wm_menu_set_default_item(MLMenu* menu, WmFrame* frame, int function) {
    if (!menu) return;
    int index = MLMenuNoEntry;
    LaunchMenu* store = frame && frame->launch_menu ? frame->launch_menu : store_menu(menu);
    if (function >= 1 && function <= 127 && store) ll_find_menu_item_by_func(store, function, &index);
    MLArg args[] = {{MLArgDefaultEntry, index}};
    MLSetMenu(menu, args, 1);
}

MLMenuEntry* wm_menu_set_menu_entry(LaunchMenu* store, MLMenuEntry* record, int function, uint8_t state) {
    int index = 0;
    if (!store || !store->ml_menu || !ll_find_menu_item_by_func(store, function, &index)) return nullptr;
    const MLMenu* menu = store->ml_menu;
    if (index < 0 || index >= menu->entry_count || index >= MLMenuNoEntry || !menu->entries) return nullptr;
    if (menu->entries[index].state == state) return nullptr;
    *record = MLMenuEntry{};
    record->y = static_cast<int16_t>(index);
    record->kind = MLChangeState;
    record->state = state;
    return record;
}

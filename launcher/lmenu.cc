// Toolkit menus built from the store's menus: the plain form (choices run
// through menu_cb) for cascades needed before their own turn, and the
// window-menu form with the window manager's hooks for every menu of the rc
// file and every window menu. Also their posting.
#include "launcher/lmenu.h"

#include <vector>

#include "launcher/launcher.h"
#include "launcher/menus.h"
#include "toolkit/display/connection.h"
#include "toolkit/menus/menu.h"
#include "toolkit/runtime/messages.h"
#include "toolkit/runtime/runtime.h"
#include "wm/lifecycle/wm.h"
#include "wm/winmenu/winmenu.h"

namespace {

// Deepest chain of cascades built in one go; a cascade below it becomes a
// title, so a long chain of menus defined before their parents cannot
// exhaust the stack.
constexpr size_t kMaxCascadeDepth = 64;

// Forms whose entries are being filled, outermost first. A cascade to one
// of them would close a loop of menus, so it is refused (it becomes a
// title); menus whose forms are complete only lead to forms completed
// before them, so no loop can form any other way.
std::vector<MLMenu*> forms_being_built;

bool being_built(const MLMenu* form)
{
    for (const MLMenu* building : forms_being_built)
        if (building == form) return true;
    return false;
}

MLMenuEntry change_record(int index, uint8_t mask, uint8_t state, char* label)
{
    MLMenuEntry change{};
    change.y = static_cast<int16_t>(index);
    change.kind = mask;
    change.state = state;
    change.label = label;
    return change;
}

// The entry for an f.menu item: a cascade to the named menu's toolkit menu
// (built now in plain form when it has none), or a title when the menu does
// not exist or the cascade would loop.
MLMenuEntry cascade_record(int index, LaunchMenuItem* item)
{
    static char arrow[] = "->";
    // A launcher peer's cascade names its submenu by id only.
    LaunchMenu* submenu = item->argument ? ll_find_menu_root(item->argument)
                          : item->submenu_id ? ll_find_menu_id(item->submenu_id) : nullptr;
    if (submenu && !submenu->ml_menu && forms_being_built.size() < kMaxCascadeDepth) ll_make_ml_menu(submenu);
    if (!submenu || !submenu->ml_menu || being_built(submenu->ml_menu))
        return change_record(index, MLChangeState | MLChangeLabelToo, MLEntryTitle, item->label);
    MLMenuEntry change = change_record(index, MLChangeLabel | MLChangeRightText | MLChangeState | MLChangeSubmenu,
                                       MLEntryCascade | MLEntrySelectable, item->label);
    change.right_text = arrow;
    change.submenu = submenu->ml_menu;
    return change;
}

// Fills the form's entries from the menu's items; the window-menu form shows
// the accelerator texts and records each code's position in `map`.
void fill_entries(MLMenu* form, LaunchMenu* menu, WmMenuMap* map)
{
    forms_being_built.push_back(form);
    int index = 0;
    for (LaunchMenuItem* item = menu->first_item; item && index < MLMenuMaxEntries; item = item->next, ++index) {
        if (map && item->function >= 0 && item->function < WmMenuMapCodes) map->index[item->function] = index;
        MLMenuEntry change;
        if (item->function == LaunchSeparator) {
            change = change_record(index, MLChangeState, MLEntrySeparator, nullptr);
        } else if (item->function == LaunchTitle) {
            change = change_record(index, MLChangeState | MLChangeLabelToo, MLEntryTitle, item->label);
        } else if (item->function == LaunchMenuFunction) {
            change = cascade_record(index, item);
        } else if (map) {
            change = change_record(index, MLChangeLabel | MLChangeRightText | MLChangeState, MLEntrySelectable,
                                   item->label);
            change.right_text = const_cast<char*>(item->accelerator);
        } else {
            change = change_record(index, MLChangeLabel | MLChangeState, MLEntrySelectable, item->label);
        }
        MLSetMenuEntries(form, &change, 1);
    }
    forms_being_built.pop_back();
}

// Creates a toolkit menu for `menu` with the given callbacks; a tear-off
// menu gets its pin line.
MLMenu* create_form(LaunchMenu* menu, MLCallbackProc activate, MLCallbackProc callback)
{
    if (!wm_conn) return nullptr;
    int count = menu->item_count < MLMenuMaxEntries ? menu->item_count : MLMenuMaxEntries;
    std::vector<MLArg> args;
    if (activate) args.push_back({MLArgActivateCallback, reinterpret_cast<intptr_t>(activate)});
    args.push_back({MLArgCallback, reinterpret_cast<intptr_t>(callback)});
    args.push_back({MLArgEntryCount, count});
    args.push_back({MLArgUserData, reinterpret_cast<intptr_t>(menu)});
    if (menu->style & LaunchStyleTearOff && menu->style != LaunchStylePlaceholder) {
        args.push_back({MLArgPinTitle, reinterpret_cast<intptr_t>(menu->name)});
        args.push_back({MLArgPinCallback, reinterpret_cast<intptr_t>(&wm_pinmenu_cb)});
    }
    return static_cast<MLMenu*>(MLCreateMenu(wm_conn, nullptr, args.data(), static_cast<int>(args.size())));
}

LaunchMenuItem* item_at(LaunchMenu* menu, intptr_t index)
{
    LaunchMenuItem* item = menu ? menu->first_item : nullptr;
    for (intptr_t i = 0; item && i < index; ++i) item = item->next;
    return item;
}

}  // namespace

void ll_make_ml_menu(LaunchMenu* menu)
{
    if (!menu || menu->ml_menu) return;
    MLMenu* form = create_form(menu, nullptr, &menu_cb);
    if (!form) return;
    menu->ml_menu = form;
    fill_entries(form, menu, nullptr);
    _MLManageObject(form, 1);
}

void ll_make_ml_window_menu(LaunchMenu* menu)
{
    if (!menu || menu->item_count <= 0) return;
    WmMenuMap map{};
    map.entry_buffer = MemCalloc(WmMenuMapCodes);
    if (!map.entry_buffer) return;
    map.item_count = menu->item_count;
    for (int32_t& slot : map.index) slot = WmMenuMapNone;
    MLMenu* form = create_form(menu, &wm_menu_activate, &wm_menu_callback);
    if (!form) {
        MemFree(map.entry_buffer);
        return;
    }
    // A plain form built earlier stays alive for the cascades made to it.
    if (menu->ml_menu) {
        if (menu->plain_form) MLFreeMenu(menu->plain_form);
        menu->plain_form = menu->ml_menu;
    }
    menu->ml_menu = form;
    fill_entries(form, menu, &map);
    _MLManageObject(form, 1);
    if (form->pinned) ll_set_pinned_menu_hints(form->pinned);
    if (menu->map.entry_buffer) MemFree(menu->map.entry_buffer);
    menu->map = map;
}

void ll_make_menus()
{
    if (!LaunchScr) return;
    for (LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next) {
        if (menu->retired) continue;   // frames hold its forms as they are
        if (menu->complete) ll_make_ml_window_menu(menu);
        else if (menu->name) msg_print(msg_WM, MSG_NO_PROGRAM, MSG_WM_NOMENU, menu->name);
    }
}

void ll_show_menu(LaunchMenu* menu, XEvent* event)
{
    if (!menu || !wm_conn) return;
    if (!menu->complete || !menu->ml_menu || !event) {
        XBell(wm_conn->display, 0);
        return;
    }
    int x = event->type == KeyPress || event->type == KeyRelease ? event->xkey.x_root : event->xbutton.x_root;
    int y = event->type == KeyPress || event->type == KeyRelease ? event->xkey.y_root : event->xbutton.y_root;
    ll_display_ml_menu(menu, x, y);
}

void ll_display_ml_menu(LaunchMenu* menu, int x, int y)
{
    if (!menu || !menu->ml_menu) return;
    MLMenu* form = menu->ml_menu;
    form->connection->last_press_x = static_cast<int16_t>(x);
    form->connection->last_press_y = static_cast<int16_t>(y);
    MLPositionMenu(form, static_cast<int16_t>(x), static_cast<int16_t>(y));
    MLShowMenu(form, nullptr, MLMenuModePointer);
}

void ll_hide_ml_menu(LaunchMenu* menu)
{
    if (menu && menu->ml_menu) MLUnshowMenu(menu->ml_menu);
}

void ll_pop_down_menu(LaunchMenu* menu)
{
    ll_hide_ml_menu(menu);
}

MLMenu* ll_find_lmenu_by_window(Window window)
{
    if (!LaunchScr || !window) return nullptr;
    for (LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next)
        if (menu->complete && menu->ml_menu && menu->ml_menu->pinned && menu->ml_menu->pinned->window == window)
            return menu->ml_menu->pinned;
    return nullptr;
}

MLObject* menu_cb(MLObject* object, XEvent* event, intptr_t index)
{
    if (index < 0 || index == MLMenuNoEntry || !object) return object;
    auto* menu = reinterpret_cast<LaunchMenu*>(object->user_data);
    LaunchMenuItem* item = item_at(menu, index);
    if (!item) return object;
    ll_execute_function(item->item_id, item->submenu_id, item->function, event ? event->xany.window : None, event,
                        item->argument);
    return object;
}

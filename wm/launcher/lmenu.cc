// Toolkit menus built from the store's menus: the plain form (choices run
// through menu_cb) for cascades needed before their own turn, and the
// window-menu form with the window manager's hooks for every menu of the rc
// file and every window menu. Also their posting.
#include "wm/launcher/lmenu.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "launcher/menus.h"
#include "toolkit/display/connection.h"
#include "toolkit/menus/menu.h"
#include "toolkit/runtime/messages.h"
#include "wm/launcher/launcher.h"
#include "wm/lifecycle/wm.h"
#include "wm/winmenu/winmenu.h"

namespace {

MLMenu* create_form(LaunchMenu* menu, MLCallbackProc activate, MLCallbackProc callback);

// Plain forms made for cascades whose entries are still to be filled. A
// cascade needs only its submenu's toolkit menu, so forms are filled one
// after another, never inside each other: however deep the cascades go and
// wherever they loop back, building takes no stack and always ends.
struct FormToFill {
    LaunchMenu* menu;
    MLMenu* form;
};
std::vector<FormToFill> forms_to_fill;

MLMenu* new_plain_form(LaunchMenu* menu) {
    MLMenu* form = create_form(menu, nullptr, &menu_cb);
    if (form) forms_to_fill.push_back({menu, form});
    return form;
}

// The menu whose window-menu form is being built, or null.
LaunchMenu* building = nullptr;

bool is_plain_form(const MLMenu* form) { return form && form->callback == &menu_cb; }

// The toolkit menu an f.menu item of `form` cascades to: the menu's own (a
// plain form made now when it has none). A cascade that leads back to the
// menu whose window-menu form is being built goes to that menu's plain form,
// so that following a loop from a posted menu opens the loop's menus once
// more before it meets one that is up already. A menu is never its own
// cascade: a form that would be takes the menu's other form, or none while
// its plain form is its only one (its window-menu form, built in its turn,
// then fills the gap).
MLMenu* cascade_target(LaunchMenu* submenu, const MLMenu* form) {
    if (!submenu->ml_menu) submenu->ml_menu = new_plain_form(submenu);
    MLMenu* target = submenu->ml_menu;
    if (submenu == building && !is_plain_form(target)) {
        if (!submenu->plain_form) submenu->plain_form = new_plain_form(submenu);
        target = submenu->plain_form;
    }
    if (target == form) target = form == submenu->ml_menu ? submenu->plain_form : submenu->ml_menu;
    return target == form ? nullptr : target;
}

bool cascades_to_itself(const LaunchMenu* menu) {
    for (const LaunchMenuItem* item = menu->first_item; item; item = item->next)
        if (item->function == LaunchMenuFunction &&
            (item->argument ? menu->name && std::strcmp(item->argument, menu->name) == 0
                            : item->submenu_id && item->submenu_id == menu->id))
            return true;
    return false;
}

MLMenuEntry change_record(int index, uint8_t mask, uint8_t state, char* label) {
    MLMenuEntry change{};
    change.y = static_cast<int16_t>(index);
    change.kind = mask;
    change.state = state;
    change.label = label;
    return change;
}

// The entry for an f.menu item of `form`: a cascade to the named menu, or a
// title when the menu does not exist.
MLMenuEntry cascade_record(int index, LaunchMenuItem* item, const MLMenu* form) {
    static char arrow[] = "->";
    // A launcher peer's cascade names its submenu by id only.
    LaunchMenu* submenu = item->argument     ? ll_find_menu_root(item->argument)
                          : item->submenu_id ? ll_find_menu_id(item->submenu_id)
                                             : nullptr;
    MLMenu* target = submenu ? cascade_target(submenu, form) : nullptr;
    if (!target) return change_record(index, MLChangeState | MLChangeLabelToo, MLEntryTitle, item->label);
    MLMenuEntry change = change_record(index, MLChangeLabel | MLChangeRightText | MLChangeState | MLChangeSubmenu,
                                       MLEntryCascade | MLEntrySelectable, item->label);
    change.right_text = arrow;
    change.submenu = target;
    return change;
}

// Fills the form's entries from the menu's items; the window-menu form shows
// the accelerator texts.
void fill_entries(MLMenu* form, LaunchMenu* menu, bool window_form) {
    int index = 0;
    for (LaunchMenuItem* item = menu->first_item; item && index < MLMenuMaxEntries; item = item->next, ++index) {
        MLMenuEntry change;
        if (item->function == LaunchSeparator) {
            change = change_record(index, MLChangeState, MLEntrySeparator, nullptr);
        } else if (item->function == LaunchTitle) {
            change = change_record(index, MLChangeState | MLChangeLabelToo, MLEntryTitle, item->label);
        } else if (item->function == LaunchMenuFunction) {
            change = cascade_record(index, item, form);
        } else if (window_form) {
            change =
                change_record(index, MLChangeLabel | MLChangeRightText | MLChangeState, MLEntrySelectable, item->label);
            change.right_text = const_cast<char*>(item->accelerator);
        } else {
            change = change_record(index, MLChangeLabel | MLChangeState, MLEntrySelectable, item->label);
        }
        MLSetMenuEntries(form, &change, 1);
    }
}

// A form is laid out once its entries are in, so that it is placed on the
// screen by its true size; its window is made when it is first posted.
void lay_out(MLMenu* form) {
    if (form->state & MLMenuLayoutNeeded) ml_menu_layout(form);
}

// Fills the plain forms made for cascades, and those their entries make.
void fill_waiting_forms() {
    while (!forms_to_fill.empty()) {
        const FormToFill next = forms_to_fill.back();
        forms_to_fill.pop_back();
        fill_entries(next.form, next.menu, false);
        lay_out(next.form);
    }
}

// Creates a toolkit menu for `menu` with the given callbacks; a tear-off
// menu gets its pin line.
MLMenu* create_form(LaunchMenu* menu, MLCallbackProc activate, MLCallbackProc callback) {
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

// Sets the map from the menu's items as its window-menu form shows them:
// each code names the position of its last item.
void fill_map(WmMenuMap* map, const LaunchMenu* menu) {
    map->item_count = menu->item_count;
    for (int32_t& slot : map->index) slot = WmMenuMapNone;
    int index = 0;
    for (const LaunchMenuItem* item = menu->first_item; item && index < MLMenuMaxEntries; item = item->next, ++index)
        if (item->function >= 0 && item->function < WmMenuMapCodes) map->index[item->function] = index;
}

LaunchMenuItem* item_at(LaunchMenu* menu, intptr_t index) {
    LaunchMenuItem* item = menu ? menu->first_item : nullptr;
    for (intptr_t i = 0; item && i < index; ++i) item = item->next;
    return item;
}

}  // namespace

void ll_make_ml_menu(LaunchMenu* menu) {
    if (!menu || menu->ml_menu) return;
    menu->ml_menu = new_plain_form(menu);
    fill_waiting_forms();
}

WmMenuMap* ll_window_menu_map(LaunchMenu* menu) {
    if (!menu) return nullptr;
    menu->window_functions = 1;
    if (menu->map) return menu->map;
    // The store frees both with std::free.
    auto* map = static_cast<WmMenuMap*>(std::calloc(1, sizeof(WmMenuMap)));
    void* entry_buffer = map ? std::calloc(1, WmMenuMapCodes) : nullptr;
    if (!entry_buffer) {
        std::free(map);
        return nullptr;
    }
    map->entry_buffer = entry_buffer;
    fill_map(map, menu);
    menu->map = map;
    return map;
}

void ll_make_ml_window_menu(LaunchMenu* menu) {
    if (!menu || menu->item_count <= 0) return;
    MLMenu* form = create_form(menu, &wm_menu_activate, &wm_menu_callback);
    if (!form) return;
    // A plain form built earlier stays alive for the cascades made to it.
    MLMenu* earlier = nullptr;
    if (menu->ml_menu) {
        if (menu->plain_form) MLFreeMenu(menu->plain_form);
        menu->plain_form = earlier = menu->ml_menu;
    }
    menu->ml_menu = form;
    LaunchMenu* const outer = building;
    building = menu;
    fill_entries(form, menu, true);
    // A plain form made before this one could not cascade to itself (it was
    // the menu's only form): now it cascades to this one.
    if (earlier && cascades_to_itself(menu)) {
        fill_entries(earlier, menu, false);
        lay_out(earlier);
    }
    fill_waiting_forms();
    building = outer;
    lay_out(form);
    if (form->pinned) ll_set_pinned_menu_hints(form->pinned);
    // A window menu's map follows its items in place, where frames hold it;
    // a launcher peer's menu of window functions gets its map now.
    if (menu->map)
        fill_map(menu->map, menu);
    else if (menu->window_functions)
        ll_window_menu_map(menu);
}

void ll_make_menus() {
    if (!LaunchScr) return;
    for (LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next) {
        if (menu->retired) continue;  // frames hold its forms as they are
        if (menu->complete)
            ll_make_ml_window_menu(menu);
        else if (menu->name)
            msg_print(msg_WM, MSG_NO_PROGRAM, MSG_WM_NOMENU, menu->name);
    }
}

void ll_show_menu(LaunchMenu* menu, XEvent* event) {
    if (!menu || !wm_conn) return;
    if (!menu->complete || !menu->ml_menu || !event) {
        XBell(wm_conn->display, 0);
        return;
    }
    int x = event->type == KeyPress || event->type == KeyRelease ? event->xkey.x_root : event->xbutton.x_root;
    int y = event->type == KeyPress || event->type == KeyRelease ? event->xkey.y_root : event->xbutton.y_root;
    ll_display_ml_menu(menu, x, y);
}

void ll_display_ml_menu(LaunchMenu* menu, int x, int y) {
    if (!menu || !menu->ml_menu) return;
    MLMenu* form = menu->ml_menu;
    form->connection->last_press_x = static_cast<int16_t>(x);
    form->connection->last_press_y = static_cast<int16_t>(y);
    MLPositionMenu(form, static_cast<int16_t>(x), static_cast<int16_t>(y));
    MLShowMenu(form, nullptr, MLMenuModePointer);
}

void ll_hide_ml_menu(LaunchMenu* menu) {
    if (menu && menu->ml_menu) MLUnshowMenu(menu->ml_menu);
}

void ll_pop_down_menu(LaunchMenu* menu) { ll_hide_ml_menu(menu); }

MLMenu* ll_find_lmenu_by_window(Window window) {
    if (!LaunchScr || !window) return nullptr;
    // A plain form kept for cascades tears off a copy of its own.
    for (LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next) {
        if (!menu->complete) continue;
        for (MLMenu* form : {menu->ml_menu, menu->plain_form})
            if (form && form->pinned && form->pinned->window == window) return form->pinned;
    }
    return nullptr;
}

MLObject* menu_cb(MLObject* object, XEvent* event, intptr_t index) {
    if (index < 0 || index == MLMenuNoEntry || !object) return object;
    auto* menu = reinterpret_cast<LaunchMenu*>(object->user_data);
    LaunchMenuItem* item = item_at(menu, index);
    if (!item) return object;
    ll_execute_function(item->item_id, item->submenu_id, item->function, event ? event->xany.window : None, event,
                        item->argument);
    return object;
}

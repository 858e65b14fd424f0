// The standard window-menu rows, the menus built from them in the menu
// store, and the one shared menu per function set.
#include <cstdlib>
#include <cstring>

#include "wm/launcher/lmenu.h"
#include "launcher/menus.h"
#include "launcher/screens.h"
#include "toolkit/menus/menu.h"
#include "toolkit/runtime/runtime.h"
#include "wm/frame/frame.h"
#include "wm/lifecycle/wm.h"
#include "wm/screen/screen.h"
#include "wm/winmenu/winmenu.h"

namespace {

// One standard row: present when any of `needs` is in the function bits
// (0: always). The accelerator texts name Alt whatever the modifier is.
struct StandardRow {
    const char* label;  // null for a separator
    const char* accelerator;
    int function;
    unsigned long needs;
};

constexpr StandardRow kRows[] = {
    {"Restore", "Alt+F5", LaunchRestore, 0},
    {"Move", "Alt+F7", LaunchMove, WM_FUNC_MOVE},
    {"Size", "Alt+F8", LaunchResize, WM_FUNC_RESIZE},
    {"Minimize", "Alt+F9", LaunchMinimize, WM_FUNC_MINIMIZE},
    {"Maximize", "Alt+F10", LaunchMaximize, WM_FUNC_MAXIMIZE},
    {"Lower", "Alt+F3", LaunchLower, WM_FUNC_LOWER},
    {nullptr, nullptr, LaunchSeparator, WM_FUNC_CLOSE},
    {"Close", "Alt+F4", LaunchClose, WM_FUNC_CLOSE},
};

// Function bits that tell menus apart: the rows above and Recolor.
constexpr unsigned long kMenuFunctions = WM_FUNC_RESIZE | WM_FUNC_MOVE | WM_FUNC_MINIMIZE | WM_FUNC_MAXIMIZE |
                                         WM_FUNC_CLOSE | WM_FUNC_RECOLOR | WM_FUNC_LOWER;

// The shared menus, by function set; they live as long as the process.
struct SharedMenu {
    unsigned long functions;
    LaunchMenu* menu;
    SharedMenu* next;
};
SharedMenu* shared_menus;

bool add_rows(LaunchMenu* menu, unsigned long functions, const WmExtraMenuRow* rows, int count) {
    for (const StandardRow& row : kRows)
        if ((!row.needs || (functions & row.needs)) &&
            !ll_add_item_to_menu(menu, row.label, row.accelerator, row.function))
            return false;
    if ((count > 0 && rows) || (functions & WM_FUNC_RECOLOR))
        if (!ll_add_item_to_menu(menu, nullptr, nullptr, LaunchSeparator)) return false;
    if ((functions & WM_FUNC_RECOLOR) && !ll_add_item_to_menu(menu, "Recolor", "Alt+F12", LaunchRecolor)) return false;
    for (int i = 0; rows && i < count; ++i) {
        const int function = rows[i].label ? rows[i].code : LaunchSeparator;
        if (!ll_add_item_to_menu(menu, rows[i].label, rows[i].accelerator, function)) return false;
    }
    return true;
}

}  // namespace

LaunchMenu* wm_menu_create_default_wmenu(unsigned long functions, const WmExtraMenuRow* rows, int count,
                                         const char* name) {
    // The store frees the name with std::free.
    char* owned_name = name ? strdup(name) : nullptr;
    if (name && !owned_name) return nullptr;
    LaunchMenu* menu = ll_new_root_menu(owned_name, new_id());
    if (!menu) {
        std::free(owned_name);
        return nullptr;
    }
    if (!add_rows(menu, functions, rows, count) || !ll_window_menu_map(menu)) {
        ll_free_menu_root(menu);
        return nullptr;
    }
    ll_make_ml_window_menu(menu);
    if (!menu->ml_menu) {
        ll_free_menu_root(menu);
        return nullptr;
    }
    return menu;
}

LaunchMenu* wm_window_menu_for(unsigned long functions) {
    functions &= kMenuFunctions;
    for (SharedMenu* shared = shared_menus; shared; shared = shared->next)
        if (shared->functions == functions) return shared->menu;
    auto* shared = static_cast<SharedMenu*>(MemCalloc(sizeof(SharedMenu)));
    if (!shared) return nullptr;
    shared->menu = wm_menu_create_default_wmenu(functions, nullptr, 0, nullptr);
    if (!shared->menu) {
        MemFree(shared);
        return nullptr;
    }
    shared->functions = functions;
    shared->next = shared_menus;
    shared_menus = shared;
    return shared->menu;
}

MLMenu* wm_menu_copy_default(WmMenuMap** map) {
    WmScreen* screen = wm_sinfo;
    if (!screen || !screen->default_menu_menu) return nullptr;
    *map = screen->default_menu_map;
    return MLRefMenu(screen->default_menu_menu);
}

int wm_menu_make_screen_default(WmScreen* screen, unsigned long functions) {
    // The fallback is also the shared menu of its function set (the most
    // common one), and works as a window menu for the frames that get it.
    screen->default_menu = wm_window_menu_for(functions);
    if (screen->default_menu) screen->default_menu->held = 1;
    screen->default_menu_menu = screen->default_menu ? screen->default_menu->ml_menu : nullptr;
    screen->default_menu_map = ll_window_menu_map(screen->default_menu);
    return screen->default_menu_menu != nullptr;
}

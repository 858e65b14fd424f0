// Tearing the store down with the toolkit menus built from it: the menus
// frames hold as window menus stay, everything else goes.
#include <unordered_set>
#include <vector>

#include "launcher/menus.h"
#include "toolkit/menus/menu.h"
#include "wm/launcher/lmenu.h"

namespace {

// A toolkit menu that outlives the store (a frame may hold a reference)
// no longer names its record. Nor does it name its last owner: a menu that
// posted it as a cascade (in a loop of cascades, any of them) may be freed
// before it.
void release_toolkit_menu(MLMenu* menu) {
    if (!menu) return;
    menu->user_data = 0;
    menu->parent = nullptr;
    MLFreeMenu(menu);
}

// Menus that frames and the screen hold as window menus, with every menu
// their toolkit forms cascade to: they stay when the rest is freed, so no
// frame, menu button or cascade is left pointing at a freed menu.
std::unordered_set<const LaunchMenu*> menus_in_use() {
    std::unordered_set<const LaunchMenu*> kept;
    std::vector<const MLMenu*> forms;
    for (const LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next)
        if (menu->held && kept.insert(menu).second) forms.insert(forms.end(), {menu->ml_menu, menu->plain_form});
    while (!forms.empty()) {
        const MLMenu* form = forms.back();
        forms.pop_back();
        for (int i = 0; form && form->entries && i < form->entry_count; ++i) {
            const MLMenu* sub = form->entries[i].submenu;
            const auto* menu = sub ? reinterpret_cast<const LaunchMenu*>(sub->user_data) : nullptr;
            if (menu && kept.insert(menu).second) forms.insert(forms.end(), {menu->ml_menu, menu->plain_form});
        }
    }
    return kept;
}

}  // namespace

void ll_free_menus_and_keys() {
    if (!LaunchScr) return;
    const std::unordered_set<const LaunchMenu*> kept = menus_in_use();
    // Every toolkit menu that goes is taken down first: a cascade of one
    // menu may be the toolkit menu of another.
    for (LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next)
        if (!kept.count(menu) && menu->ml_menu && (menu->ml_menu->state & MLMenuPosted)) MLUnshowMenu(menu->ml_menu);
    for (LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next) {
        if (kept.count(menu)) continue;
        release_toolkit_menu(menu->ml_menu);
        release_toolkit_menu(menu->plain_form);
        menu->ml_menu = menu->plain_form = nullptr;
    }
    ll_free_menus_except(kept);
}

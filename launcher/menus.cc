// The store's records: menus, items, key bindings and ids.
#include "launcher/menus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_set>
#include <vector>

#include "launcher/keysym_names.h"
#include "launcher/name_index.h"

LaunchScreen* LaunchScr = nullptr;
LaunchScreen* Scr = nullptr;

namespace {

int id_counter = 1;

// A copy of the text (null for null) that std::free releases.
char* copy_text(const char* text) { return text ? strdup(text) : nullptr; }

// Name to the newest menu of that name, so a lookup by name does not walk
// the list (the rc file looks every menu it defines up first). Made on first
// use from the list (newest first, so the newest of a name wins); dropped
// when every menu is freed.
MenuNameIndex* name_index(bool make) {
    if (!LaunchScr->name_index && make) {
        auto* index = new MenuNameIndex;
        for (LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next)
            if (menu->name && !menu->retired && !index->find(menu->name)) index->set(menu);
        LaunchScr->name_index = index;
    }
    return static_cast<MenuNameIndex*>(LaunchScr->name_index);
}

void index_menu(LaunchMenu* menu) {
    if (menu->name) name_index(true)->set(menu);
}

// A menu leaving the list hands its name over to the next newest menu of
// that name, which comes after it in the newest-first list.
void unindex_menu(LaunchMenu* menu) {
    MenuNameIndex* index = name_index(false);
    if (!index || !menu->name || !index->remove(menu)) return;
    for (LaunchMenu* older = menu->next; older; older = older->next)
        if (older->name && !older->retired && std::strcmp(older->name, menu->name) == 0) {
            index->set(older);
            return;
        }
}

void append_item(LaunchMenu* menu, LaunchMenuItem* item) {
    if (menu->last_item)
        menu->last_item->next = item;
    else
        menu->first_item = item;
    menu->last_item = item;
    ++menu->item_count;
}

// An item and the texts it owns are one block: the label and the argument
// are copied right behind the record, so an item costs one allocation and
// is freed with it.
LaunchMenuItem* make_item(LaunchMenu* menu, const char* label, const char* argument, int function, int item_id) {
    if (!menu) return nullptr;
    const size_t label_size = label ? std::strlen(label) + 1 : 0;
    const size_t argument_size = argument ? std::strlen(argument) + 1 : 0;
    void* block = std::malloc(sizeof(LaunchMenuItem) + label_size + argument_size);
    if (!block) return nullptr;
    auto* item = new (block) LaunchMenuItem{};
    char* texts = reinterpret_cast<char*>(item + 1);
    if (label) item->label = static_cast<char*>(std::memcpy(texts, label, label_size));
    if (argument) item->argument = static_cast<char*>(std::memcpy(texts + label_size, argument, argument_size));
    item->function = function;
    item->item_id = item_id;
    append_item(menu, item);
    return item;
}

LaunchKeyBinding* find_key(KeySym keysym, unsigned int state) {
    for (LaunchKeyBinding* key = LaunchScr->keys; key; key = key->next)
        if (key->keysym == keysym && key->state == state) return key;
    return nullptr;
}

// The binding of this keysym and state, made when there is none yet.
LaunchKeyBinding* key_slot(KeySym keysym, unsigned int state) {
    if (LaunchKeyBinding* key = find_key(keysym, state)) return key;
    auto* key = static_cast<LaunchKeyBinding*>(std::calloc(1, sizeof(LaunchKeyBinding)));
    if (!key) return nullptr;
    key->keysym = keysym;
    key->state = state;
    key->next = LaunchScr->keys;
    LaunchScr->keys = key;
    return key;
}

void free_items(LaunchMenu* menu) {
    for (LaunchMenuItem* item = menu->first_item; item;) {
        LaunchMenuItem* next = item->next;
        std::free(item);  // its texts are part of its block
        item = next;
    }
}

// Bindings of the button table that point at the menu or its items lose
// them, so nothing refers to freed records.
void unbind_buttons(const LaunchMenu* menu) {
    for (auto& row : LaunchScr->buttons)
        for (LaunchButtonBinding& binding : row) {
            bool items_of_menu = false;
            for (LaunchMenuItem* item = menu->first_item; item && binding.item && !items_of_menu; item = item->next)
                items_of_menu = item == binding.item;
            if (binding.menu == menu || items_of_menu) binding = LaunchButtonBinding{};
        }
}

// Bindings of the button table that name a menu about to be freed (every
// menu of the list not kept), or hold one of its items, lose them: one pass
// over the table and one walk of the list for all the menus, not a pass over
// the table per menu.
void unbind_going_menus(const std::unordered_set<const LaunchMenu*>& kept) {
    // What the bindings name, sorted to be looked for while the list is walked.
    std::vector<const void*> named_menus, named_items;
    for (const auto& row : LaunchScr->buttons)
        for (const LaunchButtonBinding& binding : row) {
            if (binding.menu) named_menus.push_back(binding.menu);
            if (binding.item) named_items.push_back(binding.item);
        }
    const std::less<const void*> before;
    auto sort = [&](std::vector<const void*>& v) {
        std::sort(v.begin(), v.end(), before);
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    auto holds = [&](const std::vector<const void*>& v, const void* p) {
        return std::binary_search(v.begin(), v.end(), p, before);
    };
    sort(named_menus);
    sort(named_items);
    std::vector<const void*> going;
    for (const LaunchMenu* menu = LaunchScr->menus; menu && !(named_menus.empty() && named_items.empty());
         menu = menu->next) {
        if (kept.count(menu)) continue;
        if (holds(named_menus, menu)) going.push_back(menu);
        if (named_items.empty()) continue;
        for (const LaunchMenuItem* item = menu->first_item; item; item = item->next)
            if (holds(named_items, item)) going.push_back(item);
    }
    if (going.empty()) return;
    sort(going);
    for (auto& row : LaunchScr->buttons)
        for (LaunchButtonBinding& binding : row)
            if ((binding.menu && holds(going, binding.menu)) || (binding.item && holds(going, binding.item)))
                binding = LaunchButtonBinding{};
}

// Frees a menu already out of the list and the index, with its items and
// a window menu's map.
void free_menu(LaunchMenu* menu) {
    if (menu->map) std::free(menu->map->entry_buffer);
    std::free(menu->map);
    std::free(menu->name);
    free_items(menu);
    std::free(menu);
}

}  // namespace

int new_id() { return id_counter++; }

LaunchMenu* ll_new_root_menu(char* name, int id) {
    if (!LaunchScr) return nullptr;
    auto* menu = static_cast<LaunchMenu*>(std::calloc(1, sizeof(LaunchMenu)));
    if (!menu) return nullptr;
    menu->name = name;
    menu->id = static_cast<int16_t>(id);
    menu->next = LaunchScr->menus;
    LaunchScr->menus = menu;
    index_menu(menu);
    return menu;
}

LaunchMenuItem* ll_add_item_to_menu(LaunchMenu* menu, const char* label, const char* accelerator, int function) {
    LaunchMenuItem* item = make_item(menu, label, nullptr, function, new_id());
    if (item) item->accelerator = accelerator;
    return item;
}

LaunchMenuItem* ll_add_to_menu(LaunchMenu* menu, const char* label, int function, int submenu_id, int item_id) {
    LaunchMenuItem* item = make_item(menu, label, nullptr, function, item_id);
    if (item) item->submenu_id = submenu_id;
    return item;
}

int ll_add_func_key(KeySym keysym, unsigned int state, int function, int item_id, int menu_id, const char* name) {
    if (!LaunchScr) return 0;
    if (!keysym && name) keysym = keysym_from_name(name);
    LaunchKeyBinding* key = key_slot(keysym, state);
    if (!key) return 0;
    key->function = function;
    key->item_id = item_id;
    key->menu_id = menu_id;
    return 1;
}

LaunchMenu* ll_find_menu_root(const char* name) {
    if (!LaunchScr || !name || !LaunchScr->menus) return nullptr;
    return name_index(true)->find(name);
}

LaunchMenu* ll_find_menu_id(int id) {
    if (!LaunchScr) return nullptr;
    for (LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next)
        if (menu->id == id) return menu;
    return nullptr;
}

LaunchMenuItem* ll_find_menu_item_by_func(LaunchMenu* menu, int function, int* position) {
    int passed = 0;
    LaunchMenuItem* item = menu ? menu->first_item : nullptr;
    for (; item && item->function != function; item = item->next) ++passed;
    if (position) *position = passed;
    return item;
}

void ll_free_menu_root(LaunchMenu* menu) {
    if (!LaunchScr || !menu) return;
    LaunchMenu** link = &LaunchScr->menus;
    while (*link && *link != menu) link = &(*link)->next;
    if (!*link) return;
    unindex_menu(menu);
    *link = menu->next;
    unbind_buttons(menu);
    free_menu(menu);
}

void ll_free_menus_except(const std::unordered_set<const LaunchMenu*>& kept) {
    if (!LaunchScr) return;
    // The index goes first, so no name is handed over menu by menu; it is
    // made again from the kept menus when next asked.
    delete name_index(false);
    LaunchScr->name_index = nullptr;
    unbind_going_menus(kept);
    for (LaunchMenu** link = &LaunchScr->menus; *link;) {
        LaunchMenu* menu = *link;
        if (kept.count(menu)) {
            menu->retired = 1;
            link = &menu->next;
            continue;
        }
        *link = menu->next;
        free_menu(menu);
    }
    while (LaunchKeyBinding* key = LaunchScr->keys) {
        LaunchScr->keys = key->next;
        std::free(key->argument);
        std::free(key);
    }
}

LaunchMenu* new_root_menu(const char* name, int style) {
    char* copy = copy_text(name);
    if (name && !copy) return nullptr;
    LaunchMenu* menu = ll_new_root_menu(copy, new_id());
    if (!menu) {
        std::free(copy);
        return nullptr;
    }
    menu->complete = 1;
    menu->style = style == 1 ? LaunchStyleTearOff : style == 0 ? LaunchStylePlain : LaunchStylePlaceholder;
    return menu;
}

LaunchMenu* find_menu_root(const char* name, int style) {
    LaunchMenu* menu = ll_find_menu_root(name);
    if (menu && menu->style == LaunchStylePlaceholder) menu->style = style == 1 ? LaunchStyleTearOff : LaunchStylePlain;
    return menu;
}

LaunchMenuItem* add_to_menu(LaunchMenu* menu, const char* label, const char* argument, int function, int submenu_id) {
    LaunchMenuItem* item = make_item(menu, label, argument, function, new_id());
    if (item) item->submenu_id = submenu_id;
    return item;
}

int add_func_key(const char* name, unsigned int state, int function, const char* argument) {
    if (!name || !LaunchScr) return 0;
    KeySym keysym = keysym_from_name(name);
    char* copy = copy_text(argument);
    if (argument && !copy) return 0;
    LaunchKeyBinding* key = key_slot(keysym, state);
    if (!key) {
        std::free(copy);
        return 0;
    }
    std::free(key->argument);
    key->argument = copy;
    key->function = function == LaunchMenuFunction ? LaunchNothing : function;
    key->item_id = new_id();
    key->menu_id = 0;
    return 1;
}

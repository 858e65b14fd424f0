// Operations on the store's records: making, finding and freeing menus,
// items and key bindings, and the id counter they all draw from. The ll_*
// operations serve the window manager and the listener; the unprefixed ones
// serve the rc reader. Records are made with the standard allocator.
#pragma once

#include <X11/X.h>

#include <unordered_set>

#include "launcher/screens.h"

// The next id; ids start at 1 and are shared by menus, items and key bindings.
int new_id();

// ---- window-manager side (all give null or 0 on failure) -----------------------
// A zeroed menu pushed at the head of the store's list; the name is kept,
// not copied.
LaunchMenu* ll_new_root_menu(char* name, int id);
// Appends an item with a new id; the label is copied, the accelerator text is not.
LaunchMenuItem* ll_add_item_to_menu(LaunchMenu* menu, const char* label, const char* accelerator, int function);
// Appends an item with the ids given.
LaunchMenuItem* ll_add_to_menu(LaunchMenu* menu, const char* label, int function, int submenu_id, int item_id);
// Binds a key; keysym 0 takes it from the name. A binding of the same keysym
// and state is overwritten, keeping its argument. 1, or 0 when out of memory.
int ll_add_func_key(KeySym keysym, unsigned int state, int function, int item_id, int menu_id, const char* name);
LaunchMenu* ll_find_menu_root(const char* name);
LaunchMenu* ll_find_menu_id(int id);
// First item with the code; `position` counts the items passed before it
// (the item count when none has it).
LaunchMenuItem* ll_find_menu_item_by_func(LaunchMenu* menu, int function, int* position);
// Unlinks the menu from the store and frees it with its items and its map,
// if it has one; a menu not in the store is left alone.
void ll_free_menu_root(LaunchMenu* menu);
// Frees every menu but the kept ones, and every key binding; the kept menus
// stay, retired: no longer found by name. No button binding is left holding
// a freed menu or item.
void ll_free_menus_except(const std::unordered_set<const LaunchMenu*>& kept);

// ---- rc-reader side ---------------------------------------------------------------
// A complete menu named by a copy of `name`, pushed at the head: style 1 for
// argument 1, 0 for 0, a placeholder for anything else.
LaunchMenu* new_root_menu(const char* name, int style);
// First menu of that name; a placeholder found takes style 1 for argument 1, else 0.
LaunchMenu* find_menu_root(const char* name, int style);
LaunchMenuItem* add_to_menu(LaunchMenu* menu, const char* label, const char* argument, int function, int submenu_id);
// Binds the keysym named; code 101 is stored as 0. 0 for a null name.
int add_func_key(const char* name, unsigned int state, int function, const char* argument);

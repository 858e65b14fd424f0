// Window menus: the standard rows built from a frame's function bits into a
// menu of the menu store, one menu per function set shared by every frame
// that has that set; the activate hook and selection callbacks of every
// window-menu form; and the helpers that set a posted menu's entries.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

struct LaunchMenu;
struct LaunchMenuItem;
struct MLMenu;
struct MLMenuEntry;
struct MLObject;
struct WmExtraMenuRow;
struct WmFrame;
struct WmMenuMap;
struct WmScreen;

// Builds a new window menu in the store holding the standard rows that
// `functions` allows, then the extra rows, with its map and window-menu
// form; null when the store or the form cannot be made. `name` (copied)
// names the menu, or null.
LaunchMenu* wm_menu_create_default_wmenu(unsigned long functions, const WmExtraMenuRow* rows, int count,
                                         const char* name);
// The shared window menu of a function set (made on first use); null when
// it cannot be made.
LaunchMenu* wm_window_menu_for(unsigned long functions);
// The screen's fallback menu with one more reference, its map in *map; null
// when the screen has none.
MLMenu* wm_menu_copy_default(WmMenuMap** map);
// Builds the screen's fallback menu, the shared menu of `functions`; 1 when
// it has a toolkit menu.
int wm_menu_make_screen_default(WmScreen* screen, unsigned long functions);

// Activate hook (code 69) and selection callback (code 70) of every
// window-menu form, and the callback for menus no frame or icon owns.
MLObject* wm_menu_activate(MLObject* menu, XEvent* event, intptr_t owner);
MLObject* wm_menu_callback(MLObject* menu, XEvent* event, intptr_t index);
void wm_menu_rootmenu_callback(MLMenu* menu, XEvent* event, int index);
// Makes the item with this function code the menu's default entry (none
// for codes outside 1-127).
void wm_menu_set_default_item(MLMenu* menu, WmFrame* frame, int function);
// Fills `record` to give the entry of this function code the state; null
// when there is no such entry or it already has that state.
MLMenuEntry* wm_menu_set_menu_entry(LaunchMenu* menu, MLMenuEntry* record, int function, uint8_t state);

// Entry states of a window menu before it is posted.
constexpr uint8_t WmEntrySelectable = 1;
constexpr uint8_t WmEntryNotSelectable = 2;
struct WmEntryState {
    int function;
    uint8_t state;
};
// Sends the entries whose state changes, in one call.
void wm_menu_set_entry_states(MLMenu* menu, LaunchMenu* store, const WmEntryState* wants, int count);
// The item at a chosen entry's index, or null for a cancel or an index past the items.
LaunchMenuItem* wm_menu_item_at(LaunchMenu* store, int index);

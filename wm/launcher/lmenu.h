// Toolkit menus built from the store's menus, their posting, and the pinned
// copies of tear-off menus.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

#include "toolkit/drawing/drawing.h"

struct LaunchMenu;
struct MLMenu;
struct MLObject;
struct WmFrame;
struct WmMenuMap;

// The plain form (choices run through menu_cb), unless the menu has one.
void ll_make_ml_menu(LaunchMenu* menu);
// The window-menu form (the window manager's activate hook and selection
// callback); nothing for a menu without items. A window menu's map is set
// from the items again, where it is.
void ll_make_ml_window_menu(LaunchMenu* menu);
// Marks the menu a window menu and gives its map from code to entry: made
// from the items on first use, then kept at the same address for the life
// of the menu. Null when there is no memory for it.
WmMenuMap* ll_window_menu_map(LaunchMenu* menu);
// The window-menu form of every complete menu; a named menu that is not
// complete is reported.
void ll_make_menus();
// Posts the menu at the event's root position, or rings the bell when it
// cannot be shown.
void ll_show_menu(LaunchMenu* menu, XEvent* event);
void ll_display_ml_menu(LaunchMenu* menu, int x, int y);
void ll_hide_ml_menu(LaunchMenu* menu);
void ll_pop_down_menu(LaunchMenu* menu);
// The pinned copy of a complete menu that has this window, or null.
MLMenu* ll_find_lmenu_by_window(Window window);
void ll_set_pinned_menu_hints(MLMenu* copy);
// Records where the pinned copy's own window lies on the screen inside its
// frame, so that its cascades open beside their entries; called when the
// copy is framed and whenever its frame has moved.
void ll_note_pinned_menu_position(MLMenu* copy, const WmFrame* frame);

// Takes down and destroys the toolkit menus built from the store and frees
// the menus and every key binding; the menus frames and the screen hold as
// window menus (and the menus they cascade to) stay with their toolkit menus.
void ll_free_menus_and_keys();

// Selection callback of plain forms: runs the chosen item.
MLObject* menu_cb(MLObject* menu, XEvent* event, intptr_t index);
// Pin callback of tear-off menus: frames the pinned copy where the pointer is.
MLObject* wm_pinmenu_cb(MLObject* copy, XEvent* event, intptr_t unused);

// The menu and binding service inside the window manager: start-up, root
// presses offered to the bindings, running a function, starting a command.
#pragma once

#include <X11/Xlib.h>

struct MLConnection;

// Makes the store, reads the rc file, builds the menus and turns the
// service on.
void ll_init(MLConnection* conn);
// 1 when a root binding consumed the event.
int ll_handle_event(XEvent* event);
int ll_handle_key_press(XKeyEvent* event);
int ll_handle_button_press(XButtonEvent* event);
// Runs one function of a binding or menu item; always 1.
int ll_execute_function(int item_id, int submenu_id, int function, Window window, XEvent* event, const char* argument);
// The same without telling a launcher peer the item's id.
void ll_run_function(int submenu_id, int function, XEvent* event, const char* argument);
// Keycodes of all key bindings from their keysyms.
void ll_convert_keys(MLConnection* conn);

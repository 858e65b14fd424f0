// Start-up of the menu and binding service, root presses offered to the
// bindings, and the dispatch of a binding's or menu item's function.
#include "wm/launcher/launcher.h"

#include "launcher/execute.h"
#include "launcher/menus.h"
#include "launcher/parse.h"
#include "toolkit/display/connection.h"
#include "toolkit/runtime/runtime.h"
#include "wm/dynamics/dynamics.h"
#include "wm/frame/frame.h"
#include "wm/launcher/lmenu.h"
#include "wm/launcher/protocol.h"
#include "wm/lifecycle/wm.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"

namespace {

// Root events are looked at once the service is up.
int enabled = 0;

void resize_focused_frame() {
    WmFrame* frame = wm_sinfo ? wm_sinfo->focus_ring : nullptr;
    if (frame)
        wm_resize_manual_begin(frame);
    else if (wm_conn)
        XBell(wm_conn->display, 0);
}

}  // namespace

void ll_init(MLConnection* conn) {
    if (!conn) return;
    LaunchScr = static_cast<LaunchScreen*>(MemCalloc(sizeof(LaunchScreen)));
    if (!LaunchScr) return;
    Display* display = conn->display;
    LaunchScr->screen = DefaultScreen(display);
    LaunchScr->root = RootWindow(display, LaunchScr->screen);
    Scr = LaunchScr;
    ll_command_display = displayname;
    ParseLrc(wm_resources.configFile);
    ll_convert_keys(conn);
    ll_make_menus();
    XBell(display, 0);
    enabled = 1;
    // Read again while frames exist: their "windowMenu" names may now name
    // menus of the new file.
    if (wm_sinfo) wm_reset_menus();
}

void ll_convert_keys(MLConnection* conn) {
    if (!LaunchScr || !conn) return;
    for (LaunchKeyBinding* key = LaunchScr->keys; key; key = key->next)
        key->keycode = key->keysym ? XKeysymToKeycode(conn->display, key->keysym) : 0;
}

void ll_cleanup() {
    // Root presses are no longer looked at until ll_init turns the service
    // on again; the root's event selection stays as the window manager set it.
    enabled = 0;
    ll_free_menus_and_keys();
    MemFree(LaunchScr);
    LaunchScr = Scr = nullptr;
}

int ll_handle_event(XEvent* event) {
    if (!enabled || !event) return 0;
    if (event->type == KeyPress) return ll_handle_key_press(&event->xkey);
    if (event->type == ButtonPress) return ll_handle_button_press(&event->xbutton);
    return 0;
}

int ll_handle_key_press(XKeyEvent* event) {
    if (!LaunchScr) return 0;
    for (LaunchKeyBinding* key = LaunchScr->keys; key; key = key->next) {
        if (key->keycode == 0 || key->keycode != event->keycode || key->state != event->state) continue;
        ll_execute_function(key->item_id, key->menu_id, key->function, event->window, reinterpret_cast<XEvent*>(event),
                            key->argument);
        return 1;
    }
    return 0;
}

int ll_handle_button_press(XButtonEvent* event) {
    if (!LaunchScr || event->button < 1 || event->button >= LaunchButtonRows) return 0;
    LaunchButtonBinding& binding = LaunchScr->buttons[event->button][event->state & 0xff];
    if (binding.function == LaunchNothing) return 0;
    if (binding.function == LaunchMenuFunction) {
        if (binding.menu && binding.menu->item_count > 0)
            ll_show_menu(binding.menu, reinterpret_cast<XEvent*>(event));
        else if (wm_conn)
            XBell(wm_conn->display, 0);
    }
    return 1;
}

int ll_execute_function(int item_id, int submenu_id, int function, Window, XEvent* event, const char* argument) {
    ll_report_id(item_id);
    ll_run_function(submenu_id, function, event, argument);
    return 1;
}

void ll_run_function(int submenu_id, int function, XEvent* event, const char* argument) {
    switch (function) {
    case LaunchQuit: wm_done();
    case LaunchRestart: wm_restart(); break;
    case LaunchResize: resize_focused_frame(); break;
    case LaunchMenuFunction: {
        LaunchMenu* menu = submenu_id ? ll_find_menu_id(submenu_id) : ll_find_menu_root(argument);
        if (menu) ll_show_menu(menu, event);
        break;
    }
    case LaunchExec:
        if (argument) execute(argument);
        break;
    default: break;
    }
}

// The atoms the window manager speaks, interned once per connection.
#include <algorithm>
#include <iterator>

#include "toolkit/display/connection.h"
#include "wm/resources/resources.h"
#include "toolkit/shell/motif_hints.h"
#include "wm/lifecycle/wm.h"

Atom wm_atoms[WM_ATOM_COUNT];

const char* const wm_atom_names[WM_ATOM_COUNT] = {
    "_QOR_WM_PROTOCOLS",
    "_QOR_WM_RUNNING",
    "_QOR_WM_RESTART",
    "_QOR_WM_QUIT",
    "WM_CHANGE_STATE",
    "WM_STATE",
    "WM_COLORMAP_WINDOWS",
    "WM_PROTOCOLS",
    "WM_TAKE_FOCUS",
    "WM_SAVE_YOURSELF",
    "WM_DELETE_WINDOW",
    "_OL_WIN_ATTR",
    "_OL_DECOR_PIN",
    "_OL_DECOR_RESIZE",
    "_OL_DECOR_HEADER",
    "_OL_DECOR_FOOTER",
    "_OL_DECOR_CLOSE",
    "_OL_DECOR_ADD",
    "_OL_DECOR_DEL",
    "_OL_WT_BASE",
    "_OL_WT_PROP",
    "_OL_WT_CMD",
    "_OL_WT_NOTICE",
    "_OL_WT_HELP",
    "_OL_WT_OTHER",
    "_OL_MENU_FULL",
    "_OL_MENU_LIMITED",
    "_OL_NONE",
    "_OL_WINMSG_ERROR",
    "_OL_WINMSG_STATE",
    "_OL_PIN_STATE",
    "_OL_PIN_OUT",
    "_SUN_DRAGDROP_INTEREST",
};

int wm_intern_atoms() {
    std::fill(std::begin(wm_atoms), std::end(wm_atoms), None);
    if (!wm_conn || !wm_conn->display) return 0;
    Atom interned[WM_ATOM_COUNT] = {};
    // One round trip for the whole table.
    XInternAtoms(wm_conn->display, const_cast<char**>(wm_atom_names), WM_ATOM_COUNT, False, interned);
    // Keep the table up to the first atom the server refused; the rest stay 0.
    for (int i = 0; i < WM_ATOM_COUNT; ++i) {
        if (interned[i] == None) return 0;
        wm_atoms[i] = interned[i];
    }
    return MLInternMotifAtoms(wm_conn) ? 1 : 0;
}

// The window manager's process-wide state.
#include <cstring>

#include "toolkit/display/connection.h"
#include "wm/lifecycle/wm.h"

MLConnection* wm_conn;
WmScreen* wm_sinfo;
// volatile sig_atomic_t lets a signal handler write this while the main loop reads it.
volatile sig_atomic_t signal_value;
int wm_verbose;
int wm_monitor_clients;
Time wm_last_time;
const char* displayname;
const char* const wm_program_name = "qorwm";
const char* const wm_class_name = "QORwm";

XrmQuark wm_quarks[WM_QUARK_COUNT];
// Two slots short because wm_fill_quarks fills slots 0 and 1 from the connection's name and class
// quarks. Word i-2 goes into slot i, so "titlebar" lands in slot 2.
const char* const wm_client_resource_words[WM_QUARK_COUNT - 2] = {
    "titlebar",
    "Titlebar",
    "decorations",
    "Decorations",
    "hideIcon",
    "HideIcon",
    "borderWidth",
    "BorderWidth",
    "unknown",
    "Unknown",
    "groupIconify",
    "groupColormap",
    "GroupFunctions",
    "clientDecoration",
    "clientFunctions",
    "ClientDecoration",
    "ClientFunctions",
    "transientDecoration",
    "transientFunctions",
    "TransientDecoration",
    "TransientFunctions",
    "maximumClientSize",
    "MaximumClientSize",
    "clientAutoPlace",
    "ClientAutoPlace",
    "clientSizeHints",
    "ClientSizeHints",
    "windowMenu",
    "WindowMenu",
    "focusAutoRaise",
    "FocusAutoRaise",
};

// wm_conn must be set first, because it is dereferenced without a check.
void wm_fill_quarks() {
    wm_quarks[0] = wm_conn->name_quark;
    wm_quarks[1] = wm_conn->class_quark;
    for (int i = 2; i < WM_QUARK_COUNT; ++i) wm_quarks[i] = XrmStringToQuark(wm_client_resource_words[i - 2]);
}

char** wm_saved_argv;
int wm_server_grab_count;
volatile sig_atomic_t wm_fatal_signal_count;
int wm_probe_failed;
int wm_cursor_font_failed;

// Resets only the time, connection, screen and monitor flag. The grab count and the other globals
// keep their values.
void wm_reset_globals() {
    wm_last_time = 0;
    wm_conn = nullptr;
    wm_sinfo = nullptr;
    wm_monitor_clients = 0;
}

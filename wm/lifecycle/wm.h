// The window manager's process-wide state and its life cycle: start-up,
// options, signals, X error handlers, the counted server grab, clean-up,
// quit and restart.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <csignal>

struct MLConnection;
struct WmScreen;

// ---- globals (one of each, all zero at start) ------------------------------
extern MLConnection* wm_conn;  // null before the connection and after it was lost
extern WmScreen* wm_sinfo;     // null until the screen is set up
// A signal recorded for the main loop: 0 none, 1 quit, 2 shutdown with confirmation.
extern volatile sig_atomic_t signal_value;
extern int wm_verbose;                     // "-v": dispatch and configure traces on stdout
extern int wm_monitor_clients;             // "-monitor": report corrected client requests
extern Time wm_last_time;                  // the last server time seen
extern const char* displayname;            // "-display", or null for the default display
extern const char* const wm_program_name;  // "qorwm"
extern const char* const wm_class_name;    // "QORwm"

constexpr int WM_QUARK_COUNT = 33;
// 0 application name, 1 application class, 2-32 the per-client resource words.
extern XrmQuark wm_quarks[WM_QUARK_COUNT];
extern const char* const wm_client_resource_words[WM_QUARK_COUNT - 2];
// Fills wm_quarks from wm_conn's name and class and the resource words.
void wm_fill_quarks();

extern char** wm_saved_argv;      // argv as main received it, for restart
extern int wm_server_grab_count;  // outstanding grabs of our own
extern volatile sig_atomic_t wm_fatal_signal_count;
extern int wm_probe_failed;        // another client holds substructure redirection
extern int wm_cursor_font_failed;  // the cursor font could not be opened

enum WmSignalValue {
    WM_SIGNAL_NONE = 0,
    WM_SIGNAL_QUIT = 1,
    WM_SIGNAL_SHUTDOWN = 2,
};

// ---- start-up and main loop ------------------------------------------------
[[noreturn]] void wm_main(int argc, char** argv);
void wm_reset_globals();

// ---- options -----------------------------------------------------------------
// The first pass (database null) takes only the display name and the
// synchronous flag; the second enters option resources into *database
// (created when null). A bad command line prints the usage and exits 1.
void wm_parse_options(int argc, char** argv, XrmDatabase* database, const char** display_name, int* synchronous);
[[noreturn]] void wm_usage(const char* program_name);
// Enters "<program>*<name>: value" as a string resource.
void wm_put_option_resource(XrmDatabase* database, const char* name, const char* value);

// ---- quitting and restarting ------------------------------------------------
[[noreturn]] void wm_done();
void wm_restart();  // returns only when re-execution failed
int wm_shutdown();  // 1 when a confirmation dialogue was put up
int wm_shutdown_dialogue(MLConnection* conn, const char* message);
struct MLObject;
struct MLWorkProcRec;
void wm_shutdown_centre_cb(MLObject* dialogue, void* data);
int wm_shutdown_result_cb(MLObject* dialogue, void* data, int index);
int wm_shutdown_destroy_later(MLConnection* conn, MLWorkProcRec* work);
void wm_cleanup();
[[noreturn]] void wm_exit(int status);
void wm_close_display();

// ---- counted server grab -----------------------------------------------------
void wm_grab_server();
void wm_grab_server_raw(Display* display);
void wm_ungrab_server();
// Grabs only when no grab of ours is held; 1 tells the caller to ungrab.
int wm_test_and_grab_server();

// ---- signals -------------------------------------------------------------------
// Handlers only record; the wait picks the record up through a self-pipe.
void wm_install_signals();
// Registers the self-pipe with the connection's wait (once it exists).
int wm_watch_signals(MLConnection* conn);
// Acts on a recorded signal, main-loop context only.
void wm_act_on_signal();
void wm_done_signal(int signal);
void wm_shutdown_signal(int signal);
void wm_fatal_signal(int signal);

// ---- X error handlers ----------------------------------------------------------
int wm_other_wm_running(Display* display);
int wm_probe_error_handler(Display* display, XErrorEvent* error);
int wm_catch_xerrors(Display* display, XErrorEvent* error);
int wm_io_error_handler(Display* display);
// True while the window exists (asking costs a round trip; the handler
// ignores the BadWindow of one that is gone).
bool wm_window_exists(Display* display, Window window);

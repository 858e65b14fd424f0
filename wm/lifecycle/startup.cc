// The program's spine: start-up in its fixed order, the start-up loop that
// runs until the screen's set-up has been fully handled, and the main loop.
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <fcntl.h>
#include <clocale>
#include <cstdio>

#include "wm/launcher/launcher.h"
#include "toolkit/display/connection.h"
#include "toolkit/display/xerror_print.h"
#include "toolkit/events/events.h"
#include "toolkit/runtime/messages.h"
#include "toolkit/resources/resources.h"
#include "toolkit/runtime/runtime.h"
#include "wm/dynamics/dynamics.h"
#include "wm/icon/icon.h"
#include "wm/dispatch/dispatch.h"
#include "wm/frame/frame.h"
#include "wm/resources/resources.h"
#include "wm/screen/screen.h"
#include "wm/lifecycle/destroy_queue.h"
#include "wm/lifecycle/wm.h"
#include "wm/focus/focus.h"
#include "wm/hotkeys/hotkeys.h"
#include "wm/winmenu/winmenu.h"

namespace {

[[noreturn]] void no_display() {
    msg_print(msg_WM, MSG_NO_PROGRAM, MSG_COMMON_NOX, XDisplayName(displayname));
    wm_exit(1);
}

// The watch cursor shows that the window manager is coming up; 1 when held.
int grab_pointer_with_watch(Display* display) {
    Cursor watch = XCreateFontCursor(display, XC_watch);
    int status = XGrabPointer(display, DefaultRootWindow(display), False, 0, GrabModeAsync, GrabModeAsync, None, watch,
                              CurrentTime);
    if (watch) XFreeCursor(display, watch);
    return status == GrabSuccess;
}

void enter_option_resources(Display* display, int argc, char** argv) {
    XrmDatabase database = XrmGetDatabase(display);
    XrmDatabase before = database;
    wm_parse_options(argc, argv, &database, nullptr, nullptr);
    if (database != before) XrmSetDatabase(display, database);
}

bool is_startup_marker(const XEvent& event) {
    return event.type == ClientMessage && event.xclient.window == wm_sinfo->wm_window &&
           event.xclient.message_type == XA_NOTICE;
}

// Handles every event that start-up caused, dropping crossing and focus
// changes, until the marker sent at the end of the set-up comes back.
void run_startup_loop() {
    XEvent event;
    for (;;) {
        wm_act_on_signal();
        MLNextEvent(wm_conn, &event);
        if (event.type == EnterNotify || event.type == FocusIn || event.type == FocusOut) continue;
        if (is_startup_marker(event)) return;
        wm_dispatch_event(&event);
    }
}

void set_initial_focus() {
    if (wm_resources.keyboardFocusPolicy == WM_FOCUS_POINTER)
        wm_window_refocus_pointer(CurrentTime);
    else if (wm_resources.keyboardFocusPolicy == WM_FOCUS_CLICK)
        wm_window_refocus_head(CurrentTime);
}

[[noreturn]] void run_main_loop() {
    XEvent event;
    for (;;) {
        wm_act_on_signal();
        while (WmFrame* frame = wm_next_frame_to_destroy(wm_sinfo)) wm_frame_destroy(frame);
        wm_next_event(wm_conn, &event);
        wm_dispatch_event(&event);
    }
}

}  // namespace

void wm_main(int argc, char** argv) {
    signal_value = WM_SIGNAL_NONE;
    wm_install_signals();

    wm_reset_globals();
    wm_saved_argv = argv;
    wm_server_grab_count = 0;
    wm_verbose = 0;
    wm_last_time = 0;

    XSetErrorHandler(MLIgnoreErrorHandler);
    XSetIOErrorHandler(wm_io_error_handler);

    int synchronous = 0;
    wm_parse_options(argc, argv, nullptr, &displayname, &synchronous);
    if (wm_verbose) setvbuf(stdout, nullptr, _IOLBF, 0);  // traces are read as they happen

    // Names in COMPOUND_TEXT are converted to the locale's text.
    if (!setlocale(LC_CTYPE, "") || !XSupportsLocale()) setlocale(LC_CTYPE, "C");
    Display* display = XOpenDisplay(displayname);
    if (!display) no_display();
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);  // a restart must not inherit it

    if (wm_other_wm_running(display)) {
        msg_print(msg_WM, MSG_NO_PROGRAM, MSG_WM_ALREADY);
        XCloseDisplay(display);
        wm_exit(1);
    }

    int pointer_grabbed = grab_pointer_with_watch(display);
    app_register(wm_program_name, argc, argv);
    wm_conn = MLCreateConnection(displayname, display, wm_program_name, wm_class_name, nullptr);
    if (!wm_conn) no_display();
    wm_watch_signals(wm_conn);

    wm_grab_server_raw(display);
    XSynchronize(display, synchronous);
    MLQueryShapeExtension(wm_conn, nullptr, nullptr);
    wm_fill_quarks();
    enter_option_resources(display, argc, argv);
    if (!wm_init_resources()) wm_exit(1);
    if (!MLCommonWMSetup(wm_conn, nullptr, 0)) wm_exit(1);
    ll_init(wm_conn);
    if (!wm_init_screens(argc, argv)) wm_exit(1);
    if (pointer_grabbed) XUngrabPointer(display, CurrentTime);
    wm_ungrab_server();

    run_startup_loop();
    set_initial_focus();
    run_main_loop();
}

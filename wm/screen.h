// The window manager's record of the screen it manages (the display's
// default screen): its root, the window manager's own windows, the frame
// lists and the state the dispatcher and the clean-up read.
#pragma once

#include <X11/Xlib.h>

struct MLObject;
struct WmFrame;

// A frame waiting to be destroyed by the main loop (never inside a handler).
struct WmDestroyEntry {
    WmFrame* frame;
    WmDestroyEntry* next;
};

struct WmScreen {
    Screen* screen;
    Window root;
    WmFrame* frames_first;          // every frame of the screen, newest last
    WmFrame* frames_last;
    WmDestroyEntry* to_destroy;     // emptied by the main loop before each event
    MLObject* focus_owner;          // frame, icon or object holding the keyboard focus
    unsigned long enter_serial;     // crossing events below it are stale
    Window wm_window;               // the window manager's own window
    Window blocker;                 // full-screen input-only window under a system-modal frame
    Window icon_popup;              // the icon title popup window
    MLObject* icon_popup_icon;      // the icon whose title it shows, or null
    WmFrame* moving_frame;          // frame moved by hand from the keyboard or a menu
    WmFrame* shutdown_frame;        // frame of the shutdown dialogue, or null
};

// Sets the screen up (wm_sinfo) and ends by sending the start-up marker;
// 1, or 0 on failure (start-up then ends with status 1).
int wm_init_screens(int argc, char** argv);
// Sends the ClientMessage that tells the start-up loop every event caused by
// the set-up has been handled.
void wm_send_startup_marker(WmScreen* screen);

// The to-destroy list: queueing twice is harmless; a frame destroyed by
// another path must be taken off with wm_unqueue_frame_destroy.
int wm_queue_frame_destroy(WmScreen* screen, WmFrame* frame);
void wm_unqueue_frame_destroy(WmScreen* screen, WmFrame* frame);
// Takes the first queued frame off the list; null when empty.
WmFrame* wm_next_frame_to_destroy(WmScreen* screen);

struct MLHashTable;
// Windows that clients list in WM_COLORMAP_WINDOWS (made with the screen).
extern MLHashTable* wm_cmw_table;

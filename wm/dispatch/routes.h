// Where the dispatcher, the clean-up and the main loop hand work to the
// modules that own frames, icons, resize handles, interactive moves and
// window menus. Each module fills its entries when it starts; an empty entry means no record of that
// kind exists, so the route is never taken (the window table holds no such
// entries) and the step it stands for has nothing to act on.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct MLClassRec;
struct MLObject;
struct WmFrame;
struct WmScreen;

struct WmRoutes {
    // Frames.
    const MLClassRec* frame_class;
    WmFrame* (*frame_create)(Window client, XWMHints* hints, XWindowAttributes* attributes, int internal);
    void (*frame_destroy)(WmFrame* frame);
    const char* (*frame_title)(MLObject* frame);  // null when untitled
    // Clean-up: every client back to the root and the icon box unmapped.
    void (*frame_release_all)(WmScreen* screen);
    // Icons.
    const MLClassRec* icon_class;
    const char* (*icon_label)(MLObject* icon);  // null when unlabelled
    void (*icon_dispatch_icon_window)(void* record, XEvent* event);
    // Resize handles.
    void (*resize_dispatch)(void* record, XEvent* event);
    // Interactive move and resize.
    int (*dynamics_active)();
    void (*move_manual_adjust)(WmFrame* frame, XEvent* event);
    void (*move_manual_end)(WmFrame* frame, XEvent* event);
    // Hot keys and button bindings of frames.
    void (*window_execute_keysym)(MLObject* owner, XEvent* event, KeySym keysym);
    void (*window_handle_button)(MLObject* frame, XEvent* event);
};

extern WmRoutes wm_routes;

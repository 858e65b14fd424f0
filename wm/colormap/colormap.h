// Colormap tracking: a CmapWin record (frame.h) for every window whose
// colormap the window manager may install, kept current from ColormapNotify,
// and the installing of a frame's colormaps when it takes the focus.
#pragma once

#include <X11/Xlib.h>

struct CmapWin;
struct MLObject;

// The record of the connection's private window: the toolkit colormap, used
// by the window manager's own windows ("the root colormap").
extern CmapWin* wm_root_cmw;

// A new record (reference count 1) or the existing one with its count raised;
// null for one of the window manager's own windows, for a window whose
// attributes cannot be read (colormap 0 asks for them) and when out of memory.
CmapWin* wm_colormap_register_window(Window window, Colormap colormap, int select_input);
// Drops one registration (all of them when forced, for a destroyed window);
// 1 when the window had a record.
int wm_colormap_unregister_window(Window window, int deselect_input, int force);
// Registers the connection's private window as wm_root_cmw; 0 on failure.
int wm_colormap_register_root(Window window);
// Installs the colormaps of a frame; null or any other object: the root colormap.
void wm_colormap_install(MLObject* object);
// Installs again for a frame whose current colormap window has changed.
void wm_recolor_colormap(MLObject* object);
// A ColormapNotify on a window that has a record.
void wm_colormap_handle_event(XEvent* event);

// The record of a window, or null.
CmapWin* wm_cmap_lookup(Window window);
void wm_cmap_install_one(CmapWin* record);
// Whether a ColormapNotify was caused by the window manager's own last install.
bool wm_cmap_is_own_install(const XColormapEvent* event);
bool wm_cmap_is_own_uninstall(const XColormapEvent* event);

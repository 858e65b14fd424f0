// The icon box: with "useIconBox" icons live in one scrolled window of the
// window manager's own instead of on the root. A shell framed like a client
// holds a pane with two scroll bars; the pane scrolls the icon area, on
// which the icon grid lays out the box icons.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

struct MLObject;
struct WmScreen;

// Builds the box on the screen: 1 made, 0 failed (nothing of it is kept).
int wm_iconbox_create(WmScreen* screen);
// Makes the box's window menu (the frame's rows for the box with Pack Icons
// added) and keeps it in the screen record, which holds it across restarts
// of the launcher store: 1 made, 0 failed.
int wm_iconbox_create_menu(WmScreen* screen);
// Fits the pane, the icon area, the visible rows and columns and the grid
// to the shell's present size.
void wm_iconbox_layout(WmScreen* screen);
// Fits the icon area and the published maximum size to the used part of
// the grid.
void wm_iconbox_reshape(WmScreen* screen);
// Rewrites the drop sites of the box icons on the box frame window.
void wm_iconbox_update_sun_dragdrop_interest();
// The box icon under (x, y) of `window` when it lies in the visible part
// of the icon area, else the box frame.
MLObject* wm_iconbox_object_at_location(Window window, int x, int y);

// Toolkit callbacks of the box's objects.
int wm_iconbox_shell_event_cb(MLObject* shell, XEvent* event);
int wm_iconbox_stub_event_cb(MLObject* area, XEvent* event);
MLObject* wm_iconbox_iconify(MLObject* shell, XEvent* event, intptr_t reason);
MLObject* wm_iconbox_pane_cb(MLObject* bar, XEvent* event, intptr_t reason);
void wm_iconbox_reshape_cb(const XConfigureEvent& event);

// ---- arithmetic (no server needed) ------------------------------------------
// Columns and rows of whole cells a viewport shows: the area keeps 6 and 3
// pixels of margin; 0 for cells of no size.
int wm_iconbox_visible_count(int viewport, int margin, int cell);
// Pixels of an icon area of `count` cells with its margin, held to 16 bits.
int wm_iconbox_area_size(int count, int cell, int margin);
// Fills a drop-site record: window, site, flags (0x4 off, 0x8 on), one
// rectangle.
void wm_iconbox_site_record(long* record, Window window, long site, long flags, int x, int y, int width, int height);

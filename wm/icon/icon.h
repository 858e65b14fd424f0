// The icon of a frame: a small window with an image (the client's icon
// window, its icon pixmap or a built-in bitmap) and the icon name, shown
// while the frame is iconic; iconify and deiconify with the frame's
// transients and window group; the icon's title popup and menu; and the
// grid of cells the icons are laid out on.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

#include "toolkit/object/object.h"

struct MLMenu;
struct MLTimerRec;
struct MLConnection;
struct WmFrame;
struct WmScreen;

enum WmIconFlag : uint32_t {
    WM_ICON_PRESSED = 0x1,  // the next ButtonRelease on the icon is swallowed
    WM_ICON_MAPPED = 0x8,
};

struct WmIconObject : MLObject {  // parent: the owning frame
    uint32_t icon_flags;
    Pixmap image;          // 0 while the client's icon window is shown
    uint16_t image_depth;  // 1, or the screen's depth for a client's colour pixmap
    Pixmap mask;           // depth 1 or 0; with an icon window: its former border width
    uint16_t image_width, image_height;
    const char* name;  // borrowed from the frame
    int16_t name_length;
    int16_t name_width;
    int16_t grid_row, grid_column;  // -1: none; kept after removal as the preferred cell
    int16_t root_x, root_y;
    MLTimerRec* menu_timer;
    // The client's icon window as it was before it was taken in.
    int16_t icon_window_x, icon_window_y;
    uint16_t icon_window_width, icon_window_height;
};

extern MLClassRec wmIconClassRec;
extern MLClassRec* wmIconClassPtr;

inline bool wm_is_icon(const MLObject* object) { return object && object->class_rec == wmIconClassPtr; }
inline WmIconObject* wm_icon_of(const MLObject* object) {
    return wm_is_icon(object) ? static_cast<WmIconObject*>(const_cast<MLObject*>(object)) : nullptr;
}
WmFrame* wm_icon_frame(const MLObject* icon);
// A root icon lies on the root; every other icon lives in the icon box.
bool wm_icon_is_root_icon(const MLObject* icon);
bool wm_icon_is_box_icon(const MLObject* icon);
// Pixels of an icon: the image area plus its margins, and the name below.
int wm_icon_width();
int wm_icon_height();

// ---- the object and its image (icon_object.cc, icon_image.cc, icon_draw.cc) --
int wm_icon_create(WmFrame* frame);
int wm_icon_realize(MLObject* icon, int map);
int wm_icon_destroy(MLObject* icon, int destroy_window);
int wm_icon_event(MLObject* icon, XEvent* event);
void wm_icon_set_decorations(WmFrame* frame);
void wm_icon_unset_decorations(WmFrame* frame);
void wm_icon_set_name(MLObject* icon);
void wm_icon_draw(MLObject* icon);
// A shown icon whose frame was just iconified or restored: only what tells
// the two states apart is drawn or painted out.
void wm_icon_draw_state(MLObject* icon);
void wm_icon_popup_title(MLObject* icon);
void wm_icon_drop_menu(MLObject* icon, int force);
void wm_icon_root_position(MLObject* icon);
void wm_icon_map(MLObject* icon);
void wm_icon_dispatch_icon_window(void* record, XEvent* event);
void wm_icon_start_menu_timer(MLObject* icon);
// ---- the icon's menu (icon_menu.cc): the frame's window menu owned by the icon --
// With a press event, posted at the pointer; without, above the icon with
// its default entry highlighted.
void wm_icon_show_menu(MLObject* icon, XEvent* event);
void wm_icon_menu_activate(MLMenu* menu, XEvent* event, MLObject* icon);
void wm_icon_menu_callback(MLMenu* menu, XEvent* event, int index);
void wm_icon_cancel();
void wm_icon_cancel_menu_timer(int remove);

// ---- iconify (icon_iconify.cc) ----------------------------------------------
// 1 done or nothing to do, 0 refused (no minimize function or no free cell).
int wm_iconify(WmFrame* frame);
void wm_deiconify(WmFrame* frame);
// Maximizes the frame of an icon and brings it back in that state.
void wm_deiconify_maximized(WmFrame* frame);
void wm_icon_hide_frame(WmFrame* frame);
void wm_icon_hide_transients(WmFrame* frame);
void wm_icon_show_transients(WmFrame* frame);

// ---- the grid (icon_grid.cc, icon_grid_place.cc) ------------------------------
int wm_icon_place(MLObject* icon);
int wm_icon_place_or_grow(MLObject* icon);
void wm_icon_put_in_cell(MLObject* icon, int row, int column, int reshape_box);
void wm_icon_remove_from_grid(MLObject* icon, int shrink);
int wm_icon_cell_of(MLObject* icon, int x, int y, int* row, int* column);
void wm_icon_initial_position(MLObject* icon);
void wm_icon_move_window(MLObject* icon, int x, int y);
void wm_icon_move_to(MLObject* icon, int x, int y);
int wm_icon_gridify(MLObject* icon, int16_t* x, int16_t* y, int16_t* width, int16_t* height);
int wm_icon_reshape_grid(WmScreen* screen, int rows, int columns);
void wm_icon_pack_grid(WmScreen* screen);

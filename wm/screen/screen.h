// The window manager's record of the screen it manages (the display's
// default screen): its root, looks, cursors, grids, the window manager's own
// windows, the frame lists and the state the other modules read.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdint>

struct MLObject;
struct MLGCRec;
struct MLMenu;
struct WmFrame;
struct LaunchMenu;
struct WmMenuMap;

// A frame waiting to be destroyed by the main loop (never inside a handler).
struct WmDestroyEntry {
    WmFrame* frame;
    WmDestroyEntry* next;
};

// How a frame is drawn with or without the keyboard focus.
struct WmLook {
    unsigned long text_pixel;
    unsigned long top_shadow_pixel;
    unsigned long bottom_shadow_pixel;
    Pixmap background_pixmap;
    Pixmap menu_glyph;
    Pixmap minimize_glyph;
    Pixmap restore_glyph;
    Pixmap maximize_glyph;
    Pixmap pin_in_glyph;
    Pixmap pin_out_glyph;
    MLGCRec* top_gc;      // shared: title-bar buttons' top shadow
    MLGCRec* bottom_gc;   // shared: their bottom shadow
    MLGCRec* stipple_gc;  // private: stippled titles of unfocused frames
};

// One automatic placement position for new windows.
struct WmCascadeEntry {
    int16_t x, y;
    long in_use;
};

enum WmCursorIndex {
    WM_CURSOR_NORTH_WEST,
    WM_CURSOR_NORTH,
    WM_CURSOR_NORTH_EAST,
    WM_CURSOR_EAST,
    WM_CURSOR_SOUTH_EAST,
    WM_CURSOR_SOUTH,
    WM_CURSOR_SOUTH_WEST,
    WM_CURSOR_WEST,
    WM_CURSOR_NORMAL,
    WM_CURSOR_MOVE,
    WM_CURSOR_PLACE,
    WM_CURSOR_COUNT,
};

// Cursor-font glyphs of the cursors, in WmCursorIndex order.
extern const unsigned int wm_cursor_glyphs[WM_CURSOR_COUNT];

struct WmScreen {
    Screen* screen;
    Window root;
    MLObject* root_list_first;  // frames and root icons, through their sibling links
    MLObject* root_list_last;
    WmFrame* frames_first;  // every frame of the screen, newest last
    WmFrame* frames_last;
    WmFrame* focus_ring;     // most recently focused frame
    WmFrame* pending_close;  // frame last sent a close request
    WmFrame* system_modal_first;
    WmFrame* system_modal_last;
    WmDestroyEntry* to_destroy;  // emptied by the main loop before each event
    WmCascadeEntry* cascade;
    int16_t cascade_count;
    int16_t monochrome;          // 1 on a one-bit root
    MLObject* focus_owner;       // frame, icon or object holding the keyboard focus
    unsigned long enter_serial;  // crossing events below it are stale
    unsigned long focus_serial;  // serial of our last focus change
    WmLook unfocused;
    WmLook focused;
    Cursor cursors[WM_CURSOR_COUNT];
    Window wm_window;           // the window manager's own window (also move/resize feedback)
    Window blocker;             // full-screen input-only window under a system-modal frame
    Window icon_popup;          // the icon title popup window
    MLObject* icon_popup_icon;  // the icon whose title it shows, or null
    unsigned long icon_popup_serial;
    int16_t max_maximized_width;
    int16_t max_maximized_height;
    uint16_t feedback_width;
    int16_t feedback_x, feedback_y;
    uint16_t feedback_height;
    unsigned long black_pixel;
    MLGCRec* icon_label_clip_gc;  // private, clipped to an icon's label area
    MLGCRec* icon_label_gc;
    MLGCRec* black_on_shadow_gc;
    MLGCRec* shadow_on_black_gc;
    MLGCRec* xor_gc;  // on the root, for outlines
    MLGCRec* background_fill_gc;
    void* bitmaps[3];           // built-in "xlogo", "terminal", "qorlogo" (MLBitmapSlot)
    LaunchMenu* default_menu;   // the fallback window menu
    MLMenu* default_menu_menu;  // its toolkit menu
    WmMenuMap* default_menu_map;
    MLObject* menu_timer_icon;  // icon whose menu timer is pending
    // Icon grid.
    int grid_cell_width, grid_cell_height;
    int grid_rows, grid_columns;
    int grid_used_rows, grid_used_columns;
    int grid_x, grid_y;
    int grid_icon_count, grid_drop_count;
    MLObject** grid_cells;  // one icon per cell, row by row
    // Icon box.
    WmFrame* iconbox_frame;
    MLObject* iconbox_shell;
    MLObject* iconbox_pane;
    MLObject* iconbox_stub;
    MLMenu* iconbox_menu;
    LaunchMenu* iconbox_launch_menu;
    WmMenuMap* iconbox_menu_map;
    int16_t iconbox_rows, iconbox_columns;
    MLObject* (*iconbox_scroll_callback)(MLObject*, XEvent*, intptr_t);  // the pane's own
    XSizeHints iconbox_hints;
    WmFrame* moving_frame;    // frame moved by hand from the keyboard or a menu
    WmFrame* shutdown_frame;  // frame of the shutdown dialogue, or null
    MLMenu* posted_window_menu;
};

// Sets the screen up (wm_sinfo) and ends by sending the start-up marker;
// 1, or 0 on failure (start-up then ends with status 1).
int wm_init_screens(int argc, char** argv);
int wm_init_screen(WmScreen* screen, int argc, char** argv);
// Looks, their GCs and glyphs; 0 when a GC cannot be made.
int wm_init_look(WmScreen* screen);
// Sets the background of window attributes from a look's pattern: as its
// pixel when the pattern is of one colour throughout (the same look, painted
// without tiling), else as the pattern. Each pattern is read back once.
void wm_window_background(Display* display, Pixmap pattern, XSetWindowAttributes* attributes, unsigned long* mask);
void wm_init_cursors(WmScreen* screen);
int wm_create_default_menu(WmScreen* screen);
int wm_init_icon_grid(WmScreen* screen);
void wm_init_placement_grid(WmScreen* screen);
// Frames the windows already mapped; 0 when the root's children cannot be
// listed or the work arrays cannot be allocated.
int wm_adopt_windows(WmScreen* screen);
// Sends the ClientMessage that tells the start-up loop every event caused by
// the set-up has been handled.
void wm_send_startup_marker(WmScreen* screen);

// The window manager's own windows, their labels and the root properties.
int wm_create_screen_windows(WmScreen* screen, int argc, char** argv);
void wm_publish_root_properties(WmScreen* screen);

// ---- arithmetic of the set-up (no server needed) ---------------------------
struct MLFontRec;
// Ascent plus descent; 0 without a font.
int wm_font_height(const MLFontRec* font);
// maximumMaximumGeometry: the parts the text gives, 2000 for the others.
void wm_max_maximized_size(const char* geometry, int* width, int* height);
// Step of the cascade and its n x n entries, in placement order.
int wm_placement_step(int font_height, int shadow_width, int resize_border_width);
int wm_placement_count(int screen_width, int screen_height, int step);
void wm_placement_fill(WmCascadeEntry* entries, int n, int step);

struct WmIconGridLayout {
    int cell_width, cell_height;
    int rows, columns;
    int x, y;
};
// Cell size, rows and columns on the screen, lowered by the grid geometry
// text (when given), and the origin by icon placement (0-7).
WmIconGridLayout wm_icon_grid_layout(int screen_width, int screen_height, int image_width, int image_height,
                                     int font_height, int highlight_width, const char* grid_geometry, int placement);

// The choices of adoption over the root's children.
struct WmAdoptChild {
    Window window;
    XWMHints* hints;  // null when unreadable
    int readable;     // the attributes could be read
    int map_state;
    int override_redirect;
    int frame;  // out: frame this child
    int unmap;  // out: an icon window of another child, to unmap
};
// Decides for each child whether it is framed or, being another child's icon
// window, unmapped; hints naming an icon window of None lose that flag.
void wm_adopt_plan(WmAdoptChild* children, int count);

struct MLHashTable;
// Windows that clients list in WM_COLORMAP_WINDOWS (made with the screen).
extern MLHashTable* wm_cmw_table;

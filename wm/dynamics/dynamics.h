// Moving and resizing frames and icons under the pointer or from the
// keyboard: one drag at a time, shown as a rubber-band outline (or the
// window itself for opaque moves) with a position or size feedback in the
// middle of the screen, and applied once when the drag ends.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

struct MLObject;
struct WmFrame;

// Bends a proposed geometry of a dragged object in place.
using WmSnapProc = int (*)(MLObject* object, int16_t* x, int16_t* y, int16_t* width, int16_t* height);

// What a drag is doing.
enum WmDragState : int16_t {
    WM_DRAG_IDLE = -1,  // 0..7: resizing with that handle
    WM_DRAG_ARMED = 8,  // pressed or started from the keyboard, not yet moving
    WM_DRAG_MOVING = 9,
};

// The one drag in progress.
struct DynamicsState {
    MLObject* object;       // frame or icon dragged; null when idle
    int16_t state;          // WmDragState, or the handle being dragged
    int16_t preset_handle;  // keyboard resize: the handle the pointer left by; -1 none
    int16_t gravity;        // the fixed side of the handle; -1 none
    uint16_t keyboard_grabbed;
    int32_t outline_hidden;                                        // taken off the screen around other drawing
    int32_t server_grabbed;                                        // this drag holds one count of the server grab
    int32_t press_x, press_y;                                      // pointer, root coordinates, when armed
    int32_t start_x, start_y;                                      // the object's position when armed
    WmSnapProc snap;                                               // bends each proposed geometry; null none
    int32_t bounds_left, bounds_top, bounds_right, bounds_bottom;  // pointer clamp while resizing
    int16_t outline_x, outline_y;
    uint16_t outline_width, outline_height;
    int32_t feedback_text_x;    // 9999: nothing drawn yet
    Window drawing_window;      // the outline's window and the grab confinement
    uint16_t keyboard_started;  // a keyboard move or resize: this drag grabbed the pointer
};

extern DynamicsState wm_dynamics;
extern int wm_dynamics_active;  // an outline or opaque step is showing

// ---- state ------------------------------------------------------------------
void wm_dynamics_init();
MLObject* wm_dynamics_object();
// The window kept above everything while a drag runs; None when idle.
Window wm_dynamics_top();
// Hides (0) or shows again (1) the outline around other window changes; 1
// when it drew.
int wm_dynamics_temporary_control(int show);
void wm_dynamics_begin(MLObject* object, int root_x, int root_y, int grab_server);
void wm_dynamics_start_drag(MLObject* object, XEvent* event);
void wm_dynamics_update(int x, int y, int width, int height);
void wm_dynamics_finish();
void wm_dynamics_end();
void wm_raise_for_drag(MLObject* object);
Window wm_grab_cursor_for(MLObject* object);
void wm_draw_outline(Display* display, Window window, GC gc, int x, int y, int width, int height);

// ---- moves ------------------------------------------------------------------
void wm_move_begin(MLObject* object, XEvent* event, WmSnapProc snap);
void wm_move_adjust(MLObject* object, XEvent* event);
void wm_move_end(MLObject* object, XEvent* event);
// Keyboard or menu move of a frame or icon; the pointer is warped onto it.
void wm_move_manual_begin(MLObject* object, WmSnapProc snap);
// Motion and release while a keyboard move or resize holds the pointer.
void wm_move_manual_adjust(MLObject* object, XEvent* event);
void wm_move_manual_end(MLObject* object, XEvent* event);

// ---- resizes ----------------------------------------------------------------
// Keyboard or menu resize; returns the frame.
WmFrame* wm_resize_manual_begin(WmFrame* frame);
// Events on a frame's resize-handle window.
void wm_resize_dispatch(WmFrame* frame, XEvent* event);
void wm_resize_adjust(WmFrame* frame, XEvent* event);
void wm_resize_end(WmFrame* frame, XEvent* event);
int wm_resize_constrain(MLObject* frame, int16_t* x, int16_t* y, int16_t* width, int16_t* height);

// ---- ending -----------------------------------------------------------------
// Stops a drag of this object without applying it (Escape, Cancel, or the
// window being iconified, deiconified or destroyed).
void wm_resize_move_abort(MLObject* object);
// Keys while a move or resize is under way: Escape and Cancel abort it,
// every other key is ignored. 1 when one was under way (the key is used
// up), 0 when the key is the window's to handle.
int wm_dynamics_handle_key(XEvent* event);

// ---- arithmetic (no server needed) ------------------------------------------
// The win_gravity of the side that stays put for each handle, NW..W.
extern const int16_t wm_handle_gravity[8];
// Rows top, middle, bottom by columns left, middle, right: the handle for
// a pointer leaving the frame there, -1 in the middle.
extern const int16_t wm_resize_zone_table[3][3];

struct WmRect {
    int x, y, width, height;
};
struct WmBounds {
    int left, top, right, bottom;
};
// The rectangle the pointer is held in while resizing with `handle`:
// frame at `frame`, minimum and maximum frame sizes, screen size.
WmBounds wm_resize_bounds(int handle, WmRect frame, int min_width, int min_height, int max_width, int max_height,
                          int screen_width, int screen_height);
// The outline for the pointer at (px, py) (already clamped) with `handle`,
// from the frame's geometry and the outline last shown.
WmRect wm_resize_outline(int handle, int px, int py, WmRect frame, WmRect outline);
// The handle for a root position outside the frame's rectangle, from the
// corner size; -1 when the position is inside. The zone's column and row
// (0 left or top, 1 middle, 2 right or bottom) go to the optional outputs.
int wm_resize_zone(int x, int y, WmRect frame, int corner, int* column = nullptr, int* row = nullptr);
// Feedback texts: the position limited to -9999..9999, the size to 0..9999.
int wm_feedback_position_text(char* out, int size, int x, int y);
int wm_feedback_size_text(char* out, int size, int columns, int rows);

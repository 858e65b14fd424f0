// A managed client's frame: the record every window-manager module shares,
// its flag, function and decoration bits, and the operations of the modules
// that build, size, read and tear frames down.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdint>

#include "toolkit/object/object.h"
#include "toolkit/shell/motif_hints.h"

struct MLGCRec;
struct MLMenu;
struct MLTimerRec;
struct LaunchMenu;
struct WmMenuMap;
struct WmScreen;

// ---- frame flags -------------------------------------------------------------
enum WmFrameFlag : uint32_t {
    WM_FRAME_IGNORE_UNMAP = 0x1,  // the client's next UnmapNotify is our own
    WM_FRAME_KEEP_BORDER = 0x2,   // borderWidth -1: the client's own border width
    WM_FRAME_SHAPED = 0x10,
    WM_FRAME_HIDDEN_WITH_LEADER = 0x20,
    WM_FRAME_INTERNAL = 0x40,   // one of the window manager's own shells
    WM_FRAME_ROOT_ICON = 0x80,  // icon made on demand, on the root
    WM_FRAME_HIDE_ICON = 0x100,
    WM_FRAME_TRANSIENT = 0x200,
    WM_FRAME_GROUP_MEMBER = 0x400,
    WM_FRAME_GROUP_ICONIFY = 0x800,
    WM_FRAME_GROUP_COLORMAP = 0x1000,
    WM_FRAME_PINNED = 0x2000,
    WM_FRAME_HAS_PUSHPIN = 0x1000000,
    WM_FRAME_DROP_INTEREST = 0x2000000,
    WM_FRAME_SAVE_UNDER = 0x4000000,
    WM_FRAME_HAS_MOTIF_HINTS = 0x8000000,
    WM_FRAME_INPUT = 0x10000000,
    WM_FRAME_TAKE_FOCUS = 0x20000000,
    WM_FRAME_SAVE_YOURSELF = 0x40000000,
    WM_FRAME_DELETE_WINDOW = 0x80000000,
};

// Function bits (the Motif meanings, plus recolor and lower).
enum WmFunction : unsigned long {
    WM_FUNC_ALL = 0x1,
    WM_FUNC_RESIZE = 0x2,
    WM_FUNC_MOVE = 0x4,
    WM_FUNC_MINIMIZE = 0x8,
    WM_FUNC_MAXIMIZE = 0x10,
    WM_FUNC_CLOSE = 0x20,
    WM_FUNC_RECOLOR = 0x40,
    WM_FUNC_LOWER = 0x80,
};

// Decoration bits (the Motif meanings).
enum WmDecoration : unsigned long {
    WM_DECOR_ALL = 0x1,
    WM_DECOR_BORDER = 0x2,
    WM_DECOR_RESIZEH = 0x4,
    WM_DECOR_TITLE = 0x8,
    WM_DECOR_MENU = 0x10,
    WM_DECOR_MINIMIZE = 0x20,
    WM_DECOR_MAXIMIZE = 0x40,
};

enum WmFrameState : int16_t {
    WM_STATE_DESTROYING = 0,
    WM_STATE_NORMAL = 1,
    WM_STATE_ICONIC = 2,
    WM_STATE_MAXIMIZED = 3,
};

// The gravity argument of wm_frame_set_size and wm_frame_fix_position_and_size:
// an X gravity applies the size hints keeping the edge it names; these apply
// none of them.
enum WmGravityCorrection : int {
    WM_GRAVITY_KEEP_ON_SCREEN = -1,  // only the keepOnScreen rule
    WM_GRAVITY_AS_GIVEN = -2,        // no correction at all
};

// The borderWidth client resource's two special values.
constexpr long WM_BORDER_NOT_GIVEN = -9999;  // the frame keeps the default border
constexpr long WM_BORDER_CLIENTS_OWN = -1;   // the frame takes the client's border

enum WmHandle {
    WM_HANDLE_NW,
    WM_HANDLE_N,
    WM_HANDLE_NE,
    WM_HANDLE_E,
    WM_HANDLE_SE,
    WM_HANDLE_S,
    WM_HANDLE_SW,
    WM_HANDLE_W,
    WM_HANDLE_COUNT
};

// An OPEN LOOK footer text: from the X library, its item count and width.
struct WmFooterText {
    char* text;
    int16_t length;
    int16_t width;
};

// The first drop site of the client's drag-and-drop interest.
struct WmDropSite {
    Window window;
    long site;
    long flags;
};

// A row the window-menu builder appends after the standard entries.
struct WmExtraMenuRow {
    const char* label;
    const char* accelerator;
    int code;
};

struct WmFrame : MLObject {  // window: the frame window
    uint32_t frame_flags;
    Window client;
    Window inner;       // holds the client
    const char* title;  // one of the names below, or "*****"
    XWMHints* wm_hints;
    XSizeHints size_hints;  // corrected on reading
    char* wm_name;
    char* icon_name;
    char* instance_name;
    char* class_name;
    unsigned long motif_flags;
    unsigned long functions;
    unsigned long decorations;
    unsigned long input_mode;  // an MLMotifInputMode
    Atom* motif_messages;
    int motif_message_count;
    MLTimerRec* autoraise_timer;
    XEvent* saved_enter;  // copy re-sent by the auto-raise timer
    Window* colormap_windows;
    int16_t colormap_window_count;
    int16_t colormap_index;
    WmMenuMap* menu_map;  // the window menu's map (not the frame's)
    int menu_map_owned;   // the frame holds a reference on `menu`
    WmExtraMenuRow* extra_rows;
    int16_t extra_row_count;
    int16_t client_gravity;  // the client's window gravity as it came
    int16_t client_x, client_y, client_width, client_height, client_border_width;
    int16_t maximized_x, maximized_y;
    int16_t max_maximized_width, max_maximized_height;
    int16_t restore_x, restore_y, restore_width, restore_height;
    int16_t max_client_width, max_client_height;  // maximumClientSize; 0 none
    WmDropSite drop;
    long honoured_size_hints;
    int autoraise;
    int16_t cascade_slot;  // -1: none
    int16_t corner_size;   // of the resize handles
    int16_t border_width;
    int16_t title_height;
    int16_t state;  // WmFrameState
    int16_t state_before_iconify;
    int16_t title_button_count;
    int16_t footer_height;
    // The look's background pattern the highlight last set on the frame
    // window (0: none known, or the plain colour): a focus change that finds
    // it there neither sets nor clears it again.
    Pixmap look_background;
    Window handles[WM_HANDLE_COUNT];
    MLObject* menu_button;
    MLMenu* menu;
    LaunchMenu* launch_menu;
    MLObject* pin_button;
    MLObject* title_button;
    MLObject* minimize_button;
    MLObject* maximize_button;
    WmFooterText footer_error;
    WmFooterText footer_state;
    MLGCRec* footer_gc;
    MLObject* icon;
    WmFrame* next;  // the screen's all-frames list
    WmFrame* prev;
    WmFrame* focus_next;
    WmFrame* focus_prev;
    WmFrame* modal_next;
    WmFrame* modal_prev;
    WmFrame* leader;
    WmFrame* first_transient;
    WmFrame* last_transient;
    WmFrame* next_transient;
    WmFrame* prev_transient;
    WmFrame* blocked_by;
};

// Title offset: the title bar and the line under it, or 0 without a title.
inline int wm_frame_title_offset(const WmFrame* frame) { return frame->title_height ? frame->title_height + 2 : 0; }

// Normal or maximized: the frame is on the screen (not iconic, not being destroyed).
inline bool wm_frame_shown(const WmFrame* frame) {
    return frame->state == WM_STATE_NORMAL || frame->state == WM_STATE_MAXIMIZED;
}

// ---- creation and adoption (frame_create*.cc) -------------------------------
extern MLClassRec wmFrameClassRec;
extern MLClassRec* wmFrameClassPtr;
WmFrame* wm_frame_create(Window client, XWMHints* hints, XWindowAttributes* attributes, int internal);
// Takes the first free cascade entry; (100, 100) and no slot when all are held.
void wm_place_grid_take(WmFrame* frame, int* x, int* y);

// ---- keyword parsers and per-client resources (frame_keywords.cc) ---------
unsigned long wm_parse_decorations(const char* text, unsigned long start);
unsigned long wm_parse_functions(const char* text);
long wm_parse_size_hints(const char* text);
unsigned long wm_decor_allowed(unsigned long functions);
void wm_frame_parse_max_size(WmFrame* frame, const char* text);

// The per-client settings, as strings and Booleans read for one client.
struct WmClientResources {
    long groupIconify;
    long groupColormap;
    long hideIcon;
    const char* clientFunctions;   // or transientFunctions
    const char* clientDecoration;  // or transientDecoration
    long titlebar;
    long borderWidth;  // or WM_BORDER_NOT_GIVEN
    const char* decorations;
    const char* maximumClientSize;
    long clientAutoPlace;
    const char* clientSizeHints;
    const char* windowMenu;
    long focusAutoRaise;
};
// Reads them under {program, instance, resource} / {class, Class, Class};
// a client without WM_CLASS is "unknown" / "Unknown". Transients read the
// transient rows; shaped clients skip titlebar and borderWidth, which keep
// their defaults (on, WM_BORDER_NOT_GIVEN). hideIcon defaults on for transients and group
// members.
void wm_read_client_resources(const char* instance, const char* class_name, int transient, int group_member, int shaped,
                              WmClientResources* out);

// ---- geometry (frame_geometry.cc, frame_set_size.cc, frame_unposition.cc) --
void wm_frame_get_gravity_offsets(const WmFrame* frame, int* x_offset, int* y_offset);
void wm_gravity_offsets(int gravity, int* x_offset, int* y_offset);
void wm_frame_fix_client_size(const WmFrame* frame, int width, int height, int* out_width, int* out_height,
                              int increments);
void wm_frame_to_client_units(const WmFrame* frame, int frame_width, int frame_height, int* width, int* height);
void wm_frame_keep_on_screen(const WmFrame* frame, int* x, int* y, int* width, int* height);
void wm_frame_confine_to_screen(const WmFrame* frame, int* x, int* y, int* width, int* height);
void wm_frame_fix_position_and_size(WmFrame* frame, int gravity, int* x, int* y, int* width, int* height,
                                    int increments);
void wm_frame_set_size(WmFrame* frame, int raise, int gravity, int x, int y, int width, int height, int border_width,
                       int increments);
void wm_frame_unposition_client(WmFrame* frame, int reposition, int map, int unmap);
void wm_frame_clip_footer(WmFrame* frame);

// ---- closing a client (frame_close.cc) ----------------------------------------
WmFrame* wm_frame_close(WmFrame* frame);  // null when the client was killed or the frame goes
void wm_frame_cancel_close();
void wm_frame_kill_client(WmFrame* frame);
void wm_frame_queue_destroy(WmFrame* frame);

// A window whose colormap may be installed: the colormap module's record,
// held in wm_cmw_table under WmHashTypeCmapWin.
struct CmapWin {
    Window window;
    Colormap colormap;        // as last seen; 0 none
    int32_t reference_count;  // registrations, one per listing; the record goes at 0
};

// ---- frame class, events and teardown (frame_class.cc, frame_events.cc, ...) -
int wm_frame_realize(MLObject* frame, int map);
int wm_frame_destroy_method(MLObject* frame, int destroy_window);
int wm_frame_event(MLObject* frame, XEvent* event);
void wm_frame_setup_map(WmFrame* frame);
void wm_frame_setup_unmap(WmFrame* frame);
// Inside the tree of a mapped system-modal frame (the frame itself or one of
// its transients, at any depth)?
bool wm_frame_under_system_modal(const WmFrame* frame);
void wm_frame_withdraw(WmFrame* frame, int unmap_client);
void wm_frame_destroy(WmFrame* frame);
void wm_frame_handle_configure_request(WmFrame* frame, XConfigureRequestEvent* event);
void wm_frame_handle_shape(WmFrame* frame, XEvent* event);
void wm_frame_destroy_titlebar(WmFrame* frame, int destroy_window);
void wm_frame_draw_footer(WmFrame* frame, int clear_first);
int wm_frame_gridify(MLObject* frame, int16_t* x, int16_t* y, int16_t* width, int16_t* height);
// The window menu: its entries set for the frame before it is posted (the
// owner is the frame's window-menu button), the chosen entry carried out,
// and the menu taken down when it was posted from the frame's button.
void wm_frame_menu_activate(MLMenu* menu, XEvent* event, MLObject* owner);
// After the rc file was read again: every frame whose "windowMenu" names a
// menu of the new file takes that menu (its title bar's menu button too);
// any other frame keeps the menu it has.
void wm_reset_menus();
void wm_frame_menu_callback(MLMenu* menu, XEvent* event, int index);
// The frame has a window menu and it is posted (from any of its owners).
bool wm_frame_menu_posted(const WmFrame* frame);
void wm_frame_drop_menu(WmFrame* frame);
// Title-bar button callbacks; the button's parent is the frame.
MLObject* wm_pin_button_cb(MLObject* button, XEvent* event, intptr_t reason);
MLObject* wm_minimize_button_cb(MLObject* button, XEvent* event, intptr_t reason);
MLObject* wm_maximize_button_cb(MLObject* button, XEvent* event, intptr_t reason);
// Every client back on the root (clean-up at quit and restart).
void wm_frame_release_all(WmScreen* screen);

// ---- resize handles, border drawing and the title bar's move button -------
// (frame_handles.cc, move_button.cc)
void wm_resize_configure_handles(WmFrame* frame, int force);
void wm_resize_draw_handles(WmFrame* frame);
// The same drawing without taking the queued exposures: looking at the
// event queue flushes, and a batched focus change must go out in one flush.
void wm_frame_draw_border(WmFrame* frame);
// The border of an exposed frame in a new background: what the bevel leaves
// shows the background again, and the border is drawn over it.
void wm_frame_repaint_border(WmFrame* frame);
extern MLClassRec wmMoveButtonClassRec;
MLObject* wm_move_create_button(MLObject* parent, MLArg* args, int count);
void wm_movebutton_grab_pointer(MLObject* object, int with_cursor);

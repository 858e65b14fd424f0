// The toolkit's record of one X display: everything the objects on that
// display share (look, colour sets, font and GC caches, window table, event
// sources, keyboard maps, selection state, visual and colormap).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <sys/select.h>
#include <cstdint>

#include "toolkit/events/events.h"
#include "toolkit/object/object.h"

struct MLConnection;

// Font cache entry.
struct MLFontRec {
    int32_t refcount;
    char* name;  // "" for a font made from font info
    XFontStruct* font;
    MLConnection* connection;
    MLFontRec* next;
    int from_info;  // made from given font info: never found by name
};

// GC cache entry.
enum MLGCMode : uint8_t {
    MLGCShared = 1,   // read-only, shared by equal requests
    MLGCPrivate = 2,  // writable, never shared
};

struct MLGCRec {
    // 32 bits: every menu and pinned copy takes references on the shared
    // GCs, and an rc file can hold more menus than 16 bits count.
    int32_t refcount;
    uint8_t mode;
    uint8_t depth;  // depth of the drawable it was made for
    GC gc;
    unsigned long mask;  // union of every mask ever set on it
    MLConnection* connection;
    MLGCRec* next;
};

// MLChangeGC/MLCopyGC flag: change a shared GC too.
constexpr int MLGCChangeShared = 2;

// Row of the default font table.
struct MLDefaultFont {
    const char* name;
    uint16_t fixed;    // non-zero: usable as fixed-width font
    uint16_t min_dpi;  // minimum screen resolution
};

extern const MLDefaultFont ml_default_fonts[6];

// Common look values, read from the resources.
struct MLCommonResources {
    MLFontRec* font;
    MLFontRec* textFont;
    MLFontRec* menuFont;
    int shadowWidth;
    int highlightWidth;
    int menuDelay;        // milliseconds
    int doubleClickTime;  // milliseconds
    int scrollbarWidth;
    int menuBackingStore;
    const char* background;
    const char* foreground;
    const char* highlightColor;
    const char* stringSelections;
    const char* geometry;
};

// A colour set: a base colour and the colours derived from it.
constexpr unsigned long MLNoPixel = ~0UL;

struct MLColorSet {
    unsigned long base;  // MLNoPixel when not allocated
    unsigned long select;
    unsigned long bottom_shadow;
    unsigned long top_shadow;
    Pixmap background_pixmap;
    Pixmap select_pixmap;
};

// One slot of the built-in bitmap cache, filled on first use.
struct MLBitmapSlot {
    int width, height;
    const unsigned char* bits;
    const unsigned char* mask_bits;
    Pixmap bitmap;
    Pixmap mask;
    Cursor cursor;
    int hot_x, hot_y;
};

constexpr int MLBuiltinBitmapCount = 14;
constexpr int MLMaxSelectionAtoms = 5;

struct MLSelectionOwner;
struct MLSelectionRequest;
struct MLTranslationTable;
struct MLActionRow;

// Hooks: (connection, event) -> non-zero when the event was consumed.
using MLDispatchHook = int (*)(MLConnection* conn, XEvent* event);
using MLSelectionHook = int (*)(MLConnection* conn, XEvent* event);

struct MLConnection {
    Display* display;
    intptr_t default_user_data;  // copied into every new object
    int screen;
    Atom wm_delete_window;
    Atom motif_wm_hints, motif_wm_menu, motif_wm_messages, motif_wm_info;
    Atom wm_protocols;
    Atom targets;
    XrmQuark name_quark, class_quark, string_quark;
    MLCommonResources common;
    MLColorSet normal_colors;  // from background
    MLColorSet foreground_colors;
    MLColorSet active_colors;  // from highlightColor
    MLFontRec* fonts;          // font cache
    MLFontRec* default_font;   // the font of the screen's default GC
    MLGCRec* shared_gcs;
    MLGCRec* private_gcs;
    // The twelve shared GCs built by MLChangeConnection.
    MLGCRec* text_gc;
    MLGCRec* insensitive_text_gc;
    MLGCRec* fixed_text_gc;
    MLGCRec* fixed_inverse_gc;
    MLGCRec* highlight_text_gc;
    MLGCRec* menu_text_gc;
    MLGCRec* insensitive_menu_text_gc;
    MLGCRec* bottom_shadow_gc;
    MLGCRec* select_gc;
    MLGCRec* top_shadow_gc;
    MLGCRec* armed_fill_gc;
    MLGCRec* background_fill_gc;
    MLGCRec* default_gc;    // private, for one-off drawing
    MLObject* grab_object;  // sees every event first
    MLTimerRec* timers;     // sorted by due time
    MLInputRec* inputs;     // newest first
    int fd_limit;           // descriptor count given to select
    fd_set read_mask, write_mask, except_mask;
    MLWorkProcRec* work_procs;  // newest first
    Time last_press_time;
    int16_t last_press_x, last_press_y;
    MLSelectionOwner* selection_owner;
    MLSelectionRequest* selection_request;   // the one whose answer is taken
    MLSelectionRequest* selection_requests;  // every one waiting: the pending one and those it replaced
    MLSelectionHook selection_hook;
    Atom selection_atoms[MLMaxSelectionAtoms];
    int selection_atom_count;
    unsigned long background_pixel;
    Pixmap background_pixmap;
    unsigned long window_mask;  // attributes of every new toolkit window
    XSetWindowAttributes window_attributes;
    int resolution;  // dots per inch
    unsigned long highlight_pixel;
    unsigned long solid_background_pixel;
    unsigned long foreground_pixel;
    unsigned long white_pixel;
    unsigned long black_pixel;
    MLHashTable* window_table;
    XModifierKeymap* modifier_map;
    KeySym* keysyms;  // keycodes min_keycode..max_keycode
    int keysyms_per_keycode;
    int min_keycode, max_keycode;
    Window keyboard_grab_window;
    int shape_present;
    int shape_event_base;
    int shape_event_type;  // event base + 1 (last shape event type), 0 when absent
    int shape_error_base;
    int cursors_created;
    Cursor cursors[5];
    MLDispatchHook dispatch_hook;
    MLTranslationTable* translations;
    MLActionRow* actions;
    int action_count;
    unsigned char char_classes[256];
    MLObject* first_shell;
    MLObject* last_shell;
    MLBitmapSlot bitmaps[MLBuiltinBitmapCount];
    int no_flush;  // queued destruction does not flush
    int visual_class;
    Visual* visual;  // null: copy from parent
    Colormap colormap;
    int depth;
    Window private_window;  // 1x1, never mapped: drawable of GCs and pixmaps
    int16_t button_best_height;
    int16_t menubar_best_height;
    int16_t buttonbox_best_height;
    int owns_display;  // the display was opened here and is closed on destroy
};

// ---- connection -------------------------------------------------------------
MLConnection* MLCreateConnection(const char* display_name, Display* display, const char* name, const char* class_name,
                                 const char* const* lines);
void MLDestroyConnection(MLConnection* conn);
MLConnection* MLChangeConnection(MLConnection* conn, MLArg* args, int count);
MLConnection* MLCreateSimpleConnection(int argc, char** argv, const char* display_name, Display* display,
                                       const char* name, const char* class_name, const char* const* lines,
                                       unsigned long override_mask, const char* const* overrides,
                                       unsigned long wanted_mask, MLArg* args, int count);
int ml_set_connection_defaults(MLConnection* conn);
MLGCRec* ml_create_default_gc(MLConnection* conn);
int ml_setup_toolkit_colormap(MLConnection* conn);

// ---- font cache ---------------------------------------------------------------
MLFontRec* MLCreateFont(MLConnection* conn, const char* name, XFontStruct* info);
MLFontRec* MLRefFont(MLFontRec* font);
void MLFreeFont(MLFontRec* font);
MLFontRec* MLGetExistingFont(MLConnection* conn, int fixed);
MLFontRec* MLGetDefaultFont(MLConnection* conn, int fallback, int fixed);

// ---- GC cache -------------------------------------------------------------------
MLGCRec* MLCreateGC(MLConnection* conn, Drawable drawable, unsigned long mask, XGCValues* values, int mode);
MLGCRec* MLChangeGC(MLGCRec* gc, unsigned long mask, XGCValues* values, int flags);
void MLCopyGC(MLGCRec* source, unsigned long mask, MLGCRec* destination, int flags);
MLGCRec* MLRefGC(MLGCRec* gc);
void MLFreeGC(MLGCRec* gc);
// Makes *field a new reference to wanted and drops the reference it held.
void MLReplaceGC(MLGCRec** field, MLGCRec* wanted);

// The records of the menu and binding store: one LaunchScreen holding the
// named menus with their items, the root button bindings and the key
// bindings; the function codes they carry; and the map from function code
// to item position that window menus (only they) keep.
#pragma once

#include <X11/X.h>
#include <cstdint>

struct MLMenu;

// Function codes shared by the store, the dispatch, the window menus and
// the rc reader.
enum LaunchFunction : int32_t {
    LaunchNothing = 0,
    LaunchTitle = 2,
    LaunchSeparator = 3,
    LaunchQuit = 5,
    LaunchRestart = 6,
    LaunchResize = 7,
    LaunchPackIcons = 19,
    LaunchMenuFunction = 101,
    LaunchExec = 102,
    LaunchMove = 104,
    LaunchMinimize = 105,
    LaunchMaximize = 106,
    LaunchClose = 107,
    LaunchRecolor = 108,
    LaunchLower = 109,
    LaunchRestore = 110,
};

// Menu styles.
enum LaunchMenuStyle : uint8_t {
    LaunchStylePlain = 0,
    LaunchStyleTearOff = 1,      // bit 0x01: the menu can be pinned
    LaunchStylePlaceholder = 7,  // named by a reference before any definition
};

// Number of function codes a window-menu map has a slot for.
constexpr int WmMenuMapCodes = 128;
// Map slot of a code no item carries.
constexpr int32_t WmMenuMapNone = 255;

struct WmMenuMap {
    void* entry_buffer;  // 128 zeroed bytes owned by the map
    int32_t item_count;
    int32_t owned_menu;
    int32_t index[WmMenuMapCodes];  // 0-based position of the last item with the code
};

struct LaunchMenuItem {
    // The label and the argument are stored behind the record, in its own
    // block: they are freed with it and never assigned on their own.
    char* argument;           // command of f.exec, menu name of f.menu, or null
    const char* accelerator;  // right-hand text of window menus (not owned)
    char* label;              // or null
    int32_t function;         // LaunchFunction
    int32_t item_id;
    int32_t submenu_id;
    LaunchMenuItem* next;
};

struct LaunchMenu {
    char* name;  // owned, or null for unnamed window menus
    int16_t item_count;
    int16_t id;
    LaunchMenuItem* first_item;
    LaunchMenuItem* last_item;
    LaunchMenu* next;
    int32_t complete;          // may be built and shown
    MLMenu* ml_menu;           // toolkit menu, or null
    MLMenu* plain_form;        // the plain form kept for cascades when the
                               // window-menu form replaced it, or null
    int32_t window_functions;  // a frame's window menu
    int32_t held;              // a frame or the screen holds it as a window menu
    int32_t retired;           // kept when the rest was freed, for the frames
                               // that hold it; no longer found by name or rebuilt
    uint8_t style;             // LaunchMenuStyle
    WmMenuMap* map;            // a window menu's map, made when the menu
                               // becomes one and never moved (frames keep
                               // its address); null for every other menu
};

struct LaunchButtonBinding {
    int32_t function;      // 0: no binding
    LaunchMenu* menu;      // for LaunchMenuFunction
    LaunchMenuItem* item;  // holds the argument of the other codes
};

struct LaunchKeyBinding {
    LaunchKeyBinding* next;
    KeySym keysym;
    uint8_t keycode;
    uint32_t state;  // modifier state that must match exactly
    int32_t function;
    char* argument;
    int32_t item_id;
    int32_t menu_id;
};

// Rows of the button table: pointer buttons 1-5 (row 0 unused).
constexpr int LaunchButtonRows = 6;
// Columns: the low eight bits of the modifier state.
constexpr int LaunchModifierStates = 256;

struct LaunchScreen {
    int32_t screen;
    Window root;
    LaunchMenu* menus;  // newest first
    LaunchButtonBinding buttons[LaunchButtonRows][LaunchModifierStates];
    LaunchKeyBinding* keys;  // newest first
    void* name_index;        // the store's own index from name to the
                             // newest menu of that name (launcher/menus.cc)
};

// Both name the one store: LaunchScr on the window manager's side, Scr on
// the rc reader's.
extern LaunchScreen* LaunchScr;
extern LaunchScreen* Scr;

// The toolkit's menus: pop-up windows listing entries in one or more
// columns (plain entries, titles, separators, cascades to submenus, toggle
// and radio entries, and the pin line of a pinnable menu), the menu button
// that posts one, and the menu bar, a row of menu buttons. Posting, the
// grabs, tracking, cascades, cancelling and the pinned (torn-off) copy are
// declared here too; a posted menu is its connection's grab object.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

#include "toolkit/drawing/drawing.h"
#include "toolkit/object/object.h"
#include "toolkit/widgets/button.h"

struct MLGCRec;
struct MLTimerRec;

// Index of no entry; as a callback index, "cancelled".
constexpr int MLMenuNoEntry = 255;
// Most entries a menu holds, the pin line included: indexes are 8-bit and
// 255 means none.
constexpr int MLMenuMaxEntries = 255;

// Entry state bits.
enum MLMenuEntryState : uint8_t {
    MLEntrySelectable = 0x01,
    MLEntryOn = 0x04,  // toggle or radio entry set
    MLEntrySeparator = 0x08,
    MLEntryTitle = 0x10,
    MLEntryCascade = 0x20,
    MLEntryToggle = 0x40,  // draws a toggle box
    MLEntryRadio = 0x80,   // draws a radio diamond
};

// Entry kind: the pin line of a pinnable menu.
constexpr uint8_t MLEntryPinLine = 0x40;

// Change-record mask bits of MLSetMenuEntries.
enum MLMenuChangeBit : uint8_t {
    MLChangeLabel = 0x01,
    MLChangeRightText = 0x02,
    MLChangeState = 0x04,
    MLChangeLabelToo = 0x08,  // also the label
    MLChangeSubmenu = 0x10,
};

struct MLMenu;

// One entry; the same record is the change record of MLSetMenuEntries
// (kind is then the change mask and y the index of the entry to change).
struct MLMenuEntry {
    char* label;
    char* right_text;
    MLMenu* submenu;  // not referenced
    uint8_t kind;
    uint8_t state;
    int16_t y;
    int16_t column;  // 1..columns; 0 for a title and its separator in several columns
    int16_t row;
};

// Menu state flags.
enum MLMenuStateFlag : uint8_t {
    MLMenuPosted = 0x01,
    MLMenuLaidOut = 0x02,
    MLMenuLayoutNeeded = 0x04,
    MLMenuClickPosted = 0x08,  // the posting click is over; it stays up until the next click
};

// Mode bits: the byte given to MLShowMenu, plus the two the menu sets.
enum MLMenuMode : uint8_t {
    MLMenuModeTitle = 0x01,     // draw the title band
    MLMenuModeButton = 0x02,    // posted by a button or an icon
    MLMenuModeDefault = 0x04,   // highlight the default entry when posted
    MLMenuModePointer = 0x08,   // posted at the pointer
    MLMenuModeCascade = 0x10,   // posted as a parent menu's cascade
    MLMenuModeKeyboard = 0x20,  // holds the keyboard grab
    MLMenuModeColumns = 0x40,   // laid out in several columns
};

// Selection callback (menu, event, index), activate hook (menu, NULL,
// owner) and pin callback (copy, event, 0) share the callback type.
struct MLMenu : MLObject {
    char* title;
    MLMenuEntry* entries;
    int16_t entry_area_top;
    uint8_t title_index;
    uint8_t title_separator_index;
    int16_t entry_count;
    int16_t columns;
    int16_t column_width;
    int16_t rows_per_column;
    int16_t entry_height;
    int32_t refcount;  // wide enough for one reference per frame or menu button
    uint8_t state;
    uint8_t mode;
    uint8_t current;
    uint8_t default_entry;
    int16_t margin;
    int16_t right_text_offset;
    int16_t indicator_size;
    MLCallbackProc callback;
    MLCallbackProc activate;
    MLGCRec* text_gc;
    MLGCRec* insensitive_gc;
    MLGCRec* top_gc;
    MLGCRec* bottom_gc;
    MLGCRec* dash_gc;
    char* pin_title;
    MLMenu* pinned;
    MLMenu* master;
    MLCallbackProc pin_callback;
    // The cascade waiting for the pointer to rest on its entry.
    MLTimerRec* cascade_timer;
    uint8_t cascade_entry;
    // The first request of the drawing sent with the last map: Expose
    // events older than it were painted by that drawing.
    unsigned long drawn_serial;
};

struct MLMenuButton : MLButton {
    MLMenu* menu;  // one reference
};

struct MLMenuBar : MLComposite {
    MLGCRec* top_gc;
    MLGCRec* bottom_gc;
};

extern MLClassRec MLMenuClassRec;
extern MLClassRec MLMenuButtonClassRec;
extern MLCompositeClassRec MLMenuBarClassRec;
extern MLClassRec* MLMenuClassPtr;
extern MLClassRec* MLMenuButtonClassPtr;
extern MLClassRec* MLMenuBarClassPtr;

// ---- menu class --------------------------------------------------------------
MLObject* MLCreateMenu(MLConnection* conn, MLObject* parent, MLArg* args, int count);
MLMenu* MLCreateSimpleMenu(MLConnection* conn, MLArg* args, int count, MLMenuEntry* changes, int entry_count);
int MLPrepareMenu(MLObject* menu, MLArg* args, int count);
int MLDestroyMenu(MLObject* menu, int destroy_window);
int MLMenuInit(MLObject* menu, int map);
int MLSetMenu(MLObject* menu, MLArg* args, int count);
MLMenuEntry* MLSetMenuEntries(MLMenu* menu, MLMenuEntry* changes, int count);
MLMenu* MLRefMenu(MLMenu* menu);
MLMenu* MLFreeMenu(MLMenu* menu);
MLMenu* MLMenuGetEntryLocation(MLMenu* menu, int index, int* x, int* y);

// ---- layout and look-ups -------------------------------------------------------
// Lays the entries out and sizes the window; the state becomes exactly laid out.
void ml_menu_layout(MLMenu* menu);
// Entry at (x, y) of the menu window, MLMenuNoEntry for none.
int ml_menu_entry_at(const MLMenu* menu, int x, int y);
// Entry of a row and column (1-based; either 0 gives entry 0).
int ml_menu_cell_to_index(const MLMenu* menu, int row, int column);

// ---- drawing -------------------------------------------------------------------
void ml_menu_redraw(MLMenu* menu);
void ml_menu_draw_entry(MLMenu* menu, int index);
void ml_menu_highlight(MLMenu* menu, int index);
void ml_menu_unhighlight(MLMenu* menu, int index);
void ml_menu_flash(MLMenu* menu, int index);
void ml_menu_highlight_default(MLMenu* menu);

// ---- posting and tracking ---------------------------------------------------------
void MLShowMenu(MLMenu* menu, MLObject* owner, int mode);
MLMenu* MLUnshowMenu(MLMenu* menu);
MLMenu* MLCancelMenu(MLMenu* menu, XEvent* event);
MLMenu* MLPositionMenu(MLMenu* menu, int16_t x, int16_t y);
void MLShowPinnedMenu(MLMenu* copy);
int MLMenuEventHandler(MLObject* menu, XEvent* event);
// Takes down the chain from `menu` up to its top menu; with `notify` each
// menu taken down gets its callback with 255. The owner gets a synthetic release.
void ml_menu_pop_down(MLMenu* menu, int notify);
// The menu is the grab object and holds the grabs (the pointer's at least).
int ml_menu_grab(MLMenu* menu);
// Hands a synthetic release made from `source` (or none) to the owner.
void ml_menu_release_owner(MLMenu* menu, MLObject* owner, const XEvent* source);
// Entering and leaving entry k of a posted menu while tracking.
void ml_menu_enter_entry(MLMenu* menu, int index, int click_posted);
void ml_menu_leave_entry(MLMenu* menu, int index);
// Stops a cascade that waits to open.
void ml_menu_stop_cascade_timer(MLMenu* menu);

// ---- menu button -----------------------------------------------------------------
MLObject* MLCreateMenuButton(MLConnection* conn, MLObject* parent, MLArg* args, int count);
MLObject* MLCreateSimpleMenuButton(MLObject* parent, MLArg* args, int count, MLMenuEntry* changes, int entry_count,
                                   const char* label);
int MLPrepareMenuButton(MLObject* button, MLArg* args, int count);
int MLDestroyMenuButton(MLObject* button, int destroy_window);
int MLMenuButtonInit(MLObject* button, int map);
int MLSetMenuButton(MLObject* button, MLArg* args, int count);
int MLMenuButtonEventHandler(MLObject* button, XEvent* event);

// ---- menu bar ----------------------------------------------------------------------
MLObject* MLCreateMenuBar(MLConnection* conn, MLObject* parent, MLArg* args, int count);
int MLPrepareMenuBar(MLObject* bar, MLArg* args, int count);
int MLDestroyMenuBar(MLObject* bar, int destroy_window);
int MLMenuBarInit(MLObject* bar, int map);
int MLSetMenuBar(MLObject* bar, MLArg* args, int count);
int MLMenuBarEventHandler(MLObject* bar, XEvent* event);
MLMenuBar* MLMenuBarCancel(MLMenuBar* bar);
// The object is a menu button whose parent is a menu bar.
bool ml_in_menu_bar(const MLObject* object);

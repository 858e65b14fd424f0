// The window manager's global settings read from X resources, the values
// derived from them, its own resource converters and keyword tables, and the
// atoms it speaks.
#pragma once

#include <X11/Xlib.h>

#include "toolkit/resources/resources.h"

struct MLConnection;
struct MLFontRec;

// One pointer-sized slot per setting, in reading order; zeroed before each
// reading. Integers and Booleans are longs, fonts font-cache references,
// strings point into the resource database (not copied).
struct WmResourceValues {
    long resizeBorderWidth;  // pixels of the frames' resize border
    MLFontRec* iconFont;     // icon labels
    long moveThreshold;      // pointer travel before a press becomes a drag (0..10)
    long xorValue;           // XOR GC foreground; 0: all planes of the root depth
    long modifier;           // modifier mask of hot keys and frame bindings
    long highlightDark;
    long stippleTitles;
    long disableClose;
    long hotKeys;  // hot-key group 1
    long tabKeys;  // hot-key group 2
    long backingStore;
    long packIcons;
    long stippleIcons;
    long gridMoveIcons;
    long flashBorders;
    long underFlashGuard;
    long fillTitles;
    long moveOpaque;
    long focusAutoRaise;
    long focusLenience;
    long sizeLenience;
    long reconfigureLenience;
    long propertyLenience;
    long transientLenience;
    long modalLenience;
    long ignoreBlankNames;
    long fakeTransients;
    long explicitFocus;  // set when the policy was named "explicit"
    long lowerOnIconify;
    long useIconBox;
    long limitResize;
    long motifWmInfo;
    long killSiblings;
    long keyboardFocusPolicy;  // WmFocusPolicy
    long iconPlacement;        // 0-7: start corner and fill direction of the icon grid
    long keepOnScreen;
    long keepWithinScreen;
    const char* iconBoxGeometry;
    const char* maximumMaximumGeometry;
    const char* iconGridGeometry;
    const char* iconImageMaximum;
    const char* iconBoxTitle;
    long loadMwmResources;
    long autoRaiseDelay;  // milliseconds
    const char* configFile;
    long openWinFkeys;        // hot-key group 3
    long iconImageMaxWidth;   // at least 1
    long iconImageMaxHeight;  // at least 1
};

extern WmResourceValues wm_resources;

enum WmFocusPolicy {
    WM_FOCUS_POINTER = 1,
    WM_FOCUS_CLICK = 2,
    WM_FOCUS_EXPLICIT = 3,  // only as converted text; becomes click + explicitFocus
};

// The rows read for the global settings, under the application name and
// class, and the fallback rows read one at a time when a setting is missing.
extern const MLResourceRow wm_resource_rows[];
extern const int wm_resource_row_count;

enum WmFallbackRow {
    WM_FALLBACK_FRAME_BORDER_WIDTH,
    WM_FALLBACK_ICON_DIRECTION,
    WM_FALLBACK_RAISE_FOCUS,
    WM_FALLBACK_ICON_BITMAP_WIDTH,
    WM_FALLBACK_ICON_BITMAP_HEIGHT,
    WM_FALLBACK_COUNT,
};
extern const MLResourceRow wm_fallback_rows[WM_FALLBACK_COUNT];

// Reads the settings and derives the rest; 1, or 0 when the toolkit's common
// resources cannot be read. Uses wm_conn.
int wm_init_resources();

// ---- keyword tables (matched by leading characters, any case) -------------
extern const MLSymbol wm_modifier_symbols[13];
extern const MLSymbol wm_focus_policy_symbols[3];
extern const MLSymbol wm_icon_placement_symbols[8];
extern const MLSymbol wm_icon_direction_symbols[8];

// ---- converters: (connection, text or null, destination long) ------------
// Modifier words split at blanks, tabs and '|'; "alt" and "meta" name the
// modifiers that hold those keys. Always writes the mask; succeeds when non-zero.
int wm_cvt_modifier(MLConnection* conn, const char* text, void* destination);
// Writes the policy, or pointer (and fails) when the text names none.
int wm_cvt_focus_policy(MLConnection* conn, const char* text, void* destination);
// Two words such as "left top": their first letters name the placement.
int wm_cvt_icon_placement(MLConnection* conn, const char* text, void* destination);
// One word such as "sw-h".
int wm_cvt_icon_direction(MLConnection* conn, const char* text, void* destination);

// Mask of the first modifier (Shift up to Mod5) holding a key whose unshifted
// keysym is first or second; 0 when none does or the map is missing.
unsigned int wm_keysym_modifier_of(MLConnection* conn, KeySym first, KeySym second);

// ---- atoms ---------------------------------------------------------------
enum WmAtomIndex {
    WM_ATOM_QOR_WM_PROTOCOLS,
    WM_ATOM_QOR_WM_RUNNING,
    WM_ATOM_QOR_WM_RESTART,
    WM_ATOM_QOR_WM_QUIT,
    WM_ATOM_WM_CHANGE_STATE,
    WM_ATOM_WM_STATE,
    WM_ATOM_WM_COLORMAP_WINDOWS,
    WM_ATOM_WM_PROTOCOLS,
    WM_ATOM_WM_TAKE_FOCUS,
    WM_ATOM_WM_SAVE_YOURSELF,
    WM_ATOM_WM_DELETE_WINDOW,
    WM_ATOM_OL_WIN_ATTR,
    WM_ATOM_OL_DECOR_PIN,
    WM_ATOM_OL_DECOR_RESIZE,
    WM_ATOM_OL_DECOR_HEADER,
    WM_ATOM_OL_DECOR_FOOTER,
    WM_ATOM_OL_DECOR_CLOSE,
    WM_ATOM_OL_DECOR_ADD,
    WM_ATOM_OL_DECOR_DEL,
    WM_ATOM_OL_WT_BASE,
    WM_ATOM_OL_WT_PROP,
    WM_ATOM_OL_WT_CMD,
    WM_ATOM_OL_WT_NOTICE,
    WM_ATOM_OL_WT_HELP,
    WM_ATOM_OL_WT_OTHER,
    WM_ATOM_OL_MENU_FULL,
    WM_ATOM_OL_MENU_LIMITED,
    WM_ATOM_OL_NONE,
    WM_ATOM_OL_WINMSG_ERROR,
    WM_ATOM_OL_WINMSG_STATE,
    WM_ATOM_OL_PIN_STATE,
    WM_ATOM_OL_PIN_OUT,
    WM_ATOM_SUN_DRAGDROP_INTEREST,
    WM_ATOM_COUNT,
};

extern Atom wm_atoms[WM_ATOM_COUNT];
extern const char* const wm_atom_names[WM_ATOM_COUNT];

// Interns every atom of the table (one round trip); 1, or 0 when one cannot
// be interned (that entry and the later ones stay 0). Uses wm_conn.
int wm_intern_atoms();

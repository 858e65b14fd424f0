// The button class: a window with a 3-D bevel and a text label (or a
// background pixmap) that arms on a press, looks pressed while the pointer
// stays inside, and calls its callback when released inside.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

#include "toolkit/drawing/best_heights.h"
#include "toolkit/drawing/drawing.h"
#include "toolkit/object/object.h"

struct MLFontRec;
struct MLGCRec;

// Button flags.
enum MLButtonFlag : uint16_t {
    MLButtonSensitive = 0x01,
    MLButtonArmed = 0x02,     // a press began inside
    MLButtonPressed = 0x04,   // armed and the pointer inside
    MLButtonOpaque = 0x08,    // label padded with two blanks each side, drawn with its background
    MLButtonNoExpose = 0x10,  // draws at once, selects no Expose
};

struct MLButton : MLObject {
    int16_t label_x, label_y;  // text origin, y at the baseline
    int16_t text_width, text_height;
    int16_t label_length;
    uint16_t button_flags;
    char* label;               // owned copy or null
    Pixmap background_pixmap;  // 0: none
    MLFontRec* font;
    MLGCRec* text_gc;
    MLGCRec* insensitive_gc;
    MLGCRec* bottom_gc;  // bottom and right border
    MLGCRec* top_gc;     // top and left border
    MLCallbackProc callback;
};

extern MLClassRec MLButtonClassRec;
extern MLClassRec* MLButtonClassPtr;

// A button inside a menu bar is a menu-bar entry: a one-pixel text margin,
// an inside that is never filled, and a bevel only while pressed, in the
// look of the menu it posts. The menu classes answer through this hook:
// non-zero when the button is such an entry, with that bevel's thickness and
// GCs. While it is null no button is a menu-bar entry.
using MLMenuBarEntryProc = int (*)(MLButton* button, int* thickness, MLGCRec** top, MLGCRec** bottom);
extern MLMenuBarEntryProc ml_menu_bar_entry;

MLObject* MLCreateButton(MLConnection* conn, MLObject* parent, MLArg* args, int count);
int MLPrepareButton(MLObject* button, MLArg* args, int count);
int MLDestroyButton(MLObject* button, int destroy_window);
int MLButtonInit(MLObject* button, int map);
int MLSetButton(MLObject* button, MLArg* args, int count);
// Gives a button new bevel GCs (null: the connection's own) without drawing
// it: for a button whose window is not on the screen, which draws with them
// once it is exposed again.
void MLStoreButtonShadowGCs(MLObject* button, MLGCRec* top, MLGCRec* bottom);
int MLButtonEventHandler(MLObject* button, XEvent* event);
MLButton* MLDrawButton(MLButton* button, int pressed, int border);

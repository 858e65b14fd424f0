// The toolkit's shared drawing vocabulary: 3-D bevels and etched lines,
// radio diamonds and toggle boxes, the default cursors of a connection,
// placement of a row of objects and the natural sizes of buttons and
// labels. Every drawing call takes GC records of the connection's cache;
// a null GC stands for the connection's shared GC named at each call.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

#include "toolkit/drawing/drawing_util.h"

struct MLConnection;
struct MLObject;
struct MLArg;
struct MLFontRec;
struct MLGCRec;

// The callback of buttons and scroll bars: (object, event or null, reason).
using MLCallbackProc = MLObject* (*)(MLObject* object, XEvent* event, intptr_t reason);

// ---- screen facts -----------------------------------------------------------
// A colour screen has a root visual with more than two colormap entries;
// drawing on a monochrome one uses fills and tiles instead of shades. No
// test server offers a monochrome visual, so tests can force the answer.
int ml_colour_screen(const MLConnection* conn);
extern int ml_forced_colour_screen;  // -1 (the default): ask the screen; 0 or 1: that answer

// ---- bevels and lines ---------------------------------------------------------
// A 3-D bevel of thickness t around (x, y, width, height), halved until it
// fits; the corners are split along the diagonal. Null GCs: top-shadow GC
// top-left, bottom-shadow GC bottom-right.
void MLDrawBorder(MLConnection* conn, Drawable drawable, int x, int y, int width, int height, int thickness,
                  MLGCRec* top_left, MLGCRec* bottom_right);
// An etched groove: an outer bevel of t/2 and, inside it, one of the rest
// with the GCs swapped.
void MLDrawDoubleBorder(MLConnection* conn, Drawable drawable, int x, int y, int width, int height, int thickness,
                        MLGCRec* top_left, MLGCRec* bottom_right);
// An etched line: the first half of the area in the first GC, the second
// half in the second (null: top-shadow and bottom-shadow GCs).
MLObject* MLDrawLine(MLObject* object, int horizontal, int x, int y, int width, int height, MLGCRec* first,
                     MLGCRec* second);

// ---- indicators -----------------------------------------------------------------
void MLDrawRadioDiamond(MLConnection* conn, Drawable drawable, int x, int y, int size, int thickness, int set,
                        int select);
// Clears the size x size square of the menu's window and draws the diamond.
void MLDrawRadio(MLObject* menu, int x, int y, int size, int thickness, int set, int select);
void MLDrawToggle(MLConnection* conn, Drawable drawable, int x, int y, int width, int height, int thickness, int set,
                  MLGCRec* light, MLGCRec* dark, MLGCRec* fill);

// ---- default cursors ---------------------------------------------------------------
// Selector bits of MLGetDefaultCursor, in slot order.
enum MLDefaultCursorBit : unsigned {
    MLCursorRightPtr = 0x01,
    MLCursorLeftPtr = 0x02,
    MLCursorX = 0x04,
    MLCursorXterm = 0x08,
    MLCursorWatch = 0x10,
};

MLConnection* MLCreateDefaultCursors(MLConnection* conn);
// Frees the five cursors; they are not made again on this connection.
MLConnection* MLDestroyDefaultCursors(MLConnection* conn);
// Puts the first existing cursor among the selected ones into attributes
// and adds CWCursor to *mask: 1; 1 at once when *mask has CWCursor; 0 when
// none of them exists.
int MLGetDefaultCursor(MLConnection* conn, unsigned bits, unsigned long* mask, XSetWindowAttributes* attributes);

// ---- placement and natural sizes ------------------------------------------------
// Length of a string, 0 for null.
int mlstrlen(const char* text);

// Default-size flags: the object wants its natural width or height.
enum MLDefaultSizeFlag : int {
    MLDefaultWidth = 4,
    MLDefaultHeight = 8,
};
// Which natural sizes the object wants; width or height pairs of 0 are
// consumed as that request.
int MLScanSetDefaultSizeArgs(MLObject* object, MLArg* args, int count);
// Natural size and text placement of a bevelled text; outputs may be null.
MLFontRec* MLButtonSizes(MLFontRec* font, const char* text, int length, int extra_width, int extra_height,
                         int thickness, int16_t* width, int16_t* height, int16_t* label_x, int16_t* label_y,
                         int16_t* text_width, int16_t* text_height);
// Gives the object its natural width and/or height as the flags ask (through
// its class set operation) and centres the text in it.
MLObject* MLComputeLabelSize(MLObject* object, MLFontRec* font, const char* text, int length, int extra_width,
                             int extra_height, int thickness, int flags, int16_t* label_x, int16_t* label_y,
                             int16_t* text_width, int16_t* text_height);

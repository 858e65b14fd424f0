// The label class: a passive text, optionally a title with an etched line
// on each side; and the font and GC set-up buttons and labels share.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

#include "toolkit/object/object.h"

struct MLFontRec;
struct MLGCRec;

// Label flags.
enum MLLabelFlag : unsigned long {
    MLLabelSensitive = 0x1,
    MLLabelCentred = 0x2,
    MLLabelTitleLines = 0x4,
};

struct MLLabel : MLObject {
    int16_t label_x, label_y;  // text origin, y at the baseline
    char* text;                // owned copy or null
    int16_t length;
    unsigned long label_flags;
    Pixmap background_pixmap;  // 0: none
    MLFontRec* font;
    MLGCRec* text_gc;
    MLGCRec* insensitive_gc;
};

extern MLClassRec MLLabelClassRec;

MLObject* MLCreateLabel(MLConnection* conn, MLObject* parent, MLArg* args, int count);
int MLPrepareLabel(MLObject* label, MLArg* args, int count);
int MLDestroyLabel(MLObject* label, int destroy_window);
int MLLabelInit(MLObject* label, int map);
int MLSetLabel(MLObject* label, MLArg* args, int count);
int MLLabelEventHandler(MLObject* label, XEvent* event);

// Takes a reference on font into *font_field and, when asked, remakes the
// text and insensitive GCs in that font from the colours of the base GCs
// (null: the connection's text and insensitive text GCs).
void MLLabelButtonFixFontAndGCs(MLConnection* conn, MLFontRec* font, MLFontRec** font_field, MLGCRec** text_gc,
                                MLGCRec** insensitive_gc, MLGCRec* base_text, MLGCRec* base_insensitive);

// The text look buttons and labels start with: references on the
// connection's main font (its default font when none is set), text GC and
// insensitive text GC, each taken only where the field is still empty.
void ml_take_text_look(MLConnection* conn, MLFontRec** font, MLGCRec** text_gc, MLGCRec** insensitive_gc);
// Gives those references back and clears the fields.
void ml_drop_text_look(MLFontRec** font, MLGCRec** text_gc, MLGCRec** insensitive_gc);

// A label child of the dialogue at (x, y) in its natural size that neither
// moves nor grows with the dialogue.
MLObject* MLDialogueInsertLabel(MLObject* dialogue, int x, int y, const char* text);

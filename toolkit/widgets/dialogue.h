// The dialogue: a fixed-size top-level shell with an optional built-in
// symbol, a message and a row of buttons. It reports the button pressed
// (or its close index) once to a done callback, can be centred on an
// object or the screen, and can run a modal loop of its own.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

#include "toolkit/widgets/button_box.h"
#include "toolkit/shell/shell.h"

struct MLBitmapSlot;

// (dialogue, done data, index) -> non-zero asks for the dialogue's
// destruction, carried out later from a work procedure.
using MLDialogueDoneProc = int (*)(MLObject* dialogue, void* data, int index);
// Places the message at (x, y) in the dialogue and returns its label.
using MLDialogueLabelProc = MLObject* (*)(MLObject* dialogue, int x, int y, const char* message);
// Runs before the dialogue's position is fixed; may move it.
using MLDialoguePreShowProc = void (*)(MLObject* dialogue, void* data);

struct MLDialogue : MLShell {
    MLObject* transient_for;
    MLObject* button_box;  // null without buttons
    MLBitmapSlot* bitmap;  // null: no symbol
    int16_t bitmap_x, bitmap_y;
    int default_button;  // kept for the caller
    int close_index;     // reported when the dialogue itself is closed
    MLDialogueDoneProc done_callback;
    void* done_data;
    int16_t margin;  // 6, or 6 + 2 shadow widths with wide margins
    int pressed_index;
    int done;
};

extern MLCompositeClassRec MLDialogueClassRec;
extern MLClassRec* MLDialogueClassPtr;

// Flags of MLCreateSimpleDialogue.
enum MLDialogueFlag : int {
    MLDialogueMapRaised = 0x1,
    MLDialogueWideMargins = 0x2,
    MLDialogueKeepMotifFunctions = 0x4,
};

// A set of button labels.
struct MLLabelSet {
    int count;
    const char* const* labels;
};
extern const MLLabelSet mlsa_Yes, mlsa_YesNo, mlsa_OK, mlsa_OKCancel;

MLObject* MLCreateDialogue(MLConnection* conn, MLObject* parent, MLArg* args, int count);
int MLPrepareDialogue(MLObject* dialogue, MLArg* args, int count);
int MLDestroyDialogue(MLObject* dialogue, int destroy_window);
int MLDialogueInit(MLObject* dialogue, int map);
int MLSetDialogue(MLObject* dialogue, MLArg* args, int count);
int MLDialogueEventHandler(MLObject* dialogue, XEvent* event);

MLObject* MLCreateSimpleDialogue(MLConnection* conn, MLObject* transient_for, int bitmap_index, int flags,
                                 const char* name, const char* class_name, const char* title, const char* icon_name,
                                 const char* const* labels, int label_count, int default_button, int close_index,
                                 MLDialogueLabelProc label_callback, const char* message,
                                 MLDialoguePreShowProc pre_show, void* pre_show_data, MLDialogueDoneProc done_callback,
                                 void* done_data);

// Shows the dialogue under the toolkit's grab and handles events until it
// ends; returns the index, -1 without a dialogue or when another modal
// object holds the grab or the connection fails.
int MLDoModalDialogue(MLObject* dialogue, int destroy, int system_modal);
// Withdraws the dialogue and ends it with its close index.
MLObject* MLCancelDialogue(MLObject* dialogue);
// Ends the dialogue as if the index-th button were pressed; 0 when there is
// no such button.
int MLDialoguePressButton(MLObject* dialogue, int index);
// The callback of every dialogue button and of the dialogue's close
// request: ends the dialogue once and reports the index.
MLObject* MLDialogueDoDoneEvent(MLObject* object, XEvent* event, intptr_t reason);
// Sets the dialogue's stored position to the centre of the object (null:
// the screen) and asks for centre gravity; the window is not moved.
void MLCenterDialogue(MLObject* dialogue, MLObject* object);

// The button box: the composite along the bottom of a dialogue that holds
// its buttons and spaces them across its width, under an etched line.
#pragma once

#include <X11/Xlib.h>

#include "toolkit/drawing/best_heights.h"
#include "toolkit/object/object.h"

struct MLButtonBox : MLComposite {};

extern MLCompositeClassRec MLButtonBoxClassRec;

MLObject* MLCreateButtonBox(MLConnection* conn, MLObject* parent, MLArg* args, int count);
int MLPrepareButtonBox(MLObject* box, MLArg* args, int count);
int MLDestroyButtonBox(MLObject* box, int destroy_window);
int MLButtonBoxInit(MLObject* box, int map);
int MLSetButtonBox(MLObject* box, MLArg* args, int count);
int MLButtonBoxEventHandler(MLObject* box, XEvent* event);

// Places the buttons: one at the left, two at the two ends, more with
// equal gaps between them; a zero box size is first filled in.
void MLButtonBoxRespace(MLObject* box);
// The size the box wants in its parent: the parent's width less the box's
// x on both sides, and the first button's height + 14 (0 without buttons).
MLObject* MLButtonBoxGetSizes(MLObject* box, int* width, int* height);
// The index-th button counted from 0; null past the end.
MLObject* MLButtonBoxGetButton(MLObject* box, int index);

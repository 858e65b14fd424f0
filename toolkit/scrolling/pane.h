// The pane: a scrolled viewport. A composite that shows one content child
// through a clip window, with an optional vertical and horizontal scroll
// bar and a sunken border. It keeps the child at least as large as the
// viewport, its offset inside the scrollable range and on multiples of the
// scroll steps, and turns scroll-bar movements into child offsets.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

#include "toolkit/object/object.h"

struct MLConnection;
struct MLGCRec;

// Pane flags.
enum MLPaneFlag : uint16_t {
    MLPaneVerticalBar = 0x1,      // shown
    MLPaneHorizontalBar = 0x2,    // shown
    MLPaneConfiguring = 0x4,      // the pane configures its child itself: its geometry notices are its own
    MLPaneSolidBackground = 0x8,  // the viewport has the connection's solid background
    MLPaneUnsteppedY = 0x10,      // the vertical offset is not rounded to the step
};

struct MLPane : MLComposite {
    MLObject* content;       // the child the pane scrolls
    Window clip_window;      // the viewport, inside the pane's window
    MLObject* vertical_bar;  // made on demand, kept while hidden
    MLObject* horizontal_bar;
    uint16_t pane_flags;
    int16_t bar_width;                    // code 45
    int16_t x_offset, y_offset;           // 0 or negative: the child's place in the clip window
    int16_t x_step, y_step;               // codes 42 and 43, pixels, at least 1
    int16_t wanted_width, wanted_height;  // what the child asked for
    MLGCRec* top_left_gc;                 // code 77
    MLGCRec* bottom_right_gc;             // code 78
    intptr_t reserved;
};

extern MLCompositeClassRec MLPaneClassRec;

MLObject* MLCreatePane(MLConnection* conn, MLObject* parent, MLArg* args, int count);
int MLPreparePane(MLObject* pane, MLArg* args, int count);
int MLDestroyPane(MLObject* pane, int destroy_window);
int MLPaneInit(MLObject* pane, int map);
int MLSetPane(MLObject* pane, MLArg* args, int count);
int MLPaneEventHandler(MLObject* pane, XEvent* event);
MLObject* MLPaneChildHandler(MLObject* child, int code, unsigned int* mask, MLGeometryChanges* changes);
Window MLPaneParentGeom(MLObject* child, int* x, int* y, int* width, int* height, MLObject* parent);

// The viewport's width and height (outputs may be null).
MLObject* MLGetPaneSizes(MLObject* pane, int* width, int* height);
// Scrolls the content child to vertical offset y, kept inside the range.
MLObject* MLScrollPane(MLObject* pane, int y);

// The scroll bars' callback: a bar's movement becomes the content child's
// offset. Called for any other object of the pane, it only places the child.
MLObject* ml_pane_scroll_cb(MLObject* object, XEvent* event, intptr_t reason);

// A content child that keeps its last line at the bottom when the pane's
// height changes answers here: non-zero when it is such a child, with *end
// = the bottom of its current line in its own coordinates. Null (the
// default) while no such class is linked in.
using MLPaneFollowEndProc = int (*)(MLObject* content, int* end);
extern MLPaneFollowEndProc ml_pane_follow_end;

// ---- the placement rule (pane_layout.cc) ---------------------------------------
// Inputs and outputs of the rule that keeps the child inside the viewport.
struct MLPanePlacement {
    int viewport_width, viewport_height;
    int wanted_width, wanted_height;  // what the child asked for
    int x_step, y_step;               // below 1 counts as 1
    bool unstepped_y;
    int child_x;             // the child's x, or the proposed x
    int width, height;       // the child's size, or the proposed size
    int x_offset, y_offset;  // stored offsets in, new offsets out
};
// Stretches or shrinks the size to the viewport as the rule says and puts
// the offsets inside the range, on step multiples.
void ml_pane_apply_rule(MLPanePlacement* placement);
// A step multiple near an offset, or the exact end of the range.
int ml_pane_round_offset(int offset, int viewport, int size, int step);

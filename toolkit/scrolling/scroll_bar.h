// The scroll bar: a vertical or horizontal bar with an arrow button at each
// end, a track and a thumb whose length shows how much of a range is
// visible. Arrows step the value, the track pages it, holding either repeats
// on an accelerating timer, and dragging the thumb (or button 2 anywhere on
// the track) sets it; every change goes to the callback with its reason.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

#include "toolkit/drawing/drawing.h"
#include "toolkit/object/object.h"

struct MLConnection;
struct MLGCRec;
struct MLTimerRec;

// Reasons passed to the callback: the gesture in progress.
enum MLScrollReason : int16_t {
    MLScrollNone = 0,
    MLScrollPageBack = 1,
    MLScrollPageForward = 2,
    MLScrollDrag = 3,
    MLScrollStepForward = 13,
    MLScrollStepBack = 14,
};

// Arrow directions.
enum MLArrowDirection : int16_t {
    MLArrowUp = 11,
    MLArrowDown = 12,
    MLArrowRight = 13,
    MLArrowLeft = 14,
};

// Scroll-bar flags.
enum MLScrollBarFlag : uint32_t {
    MLScrollBarDrawEnabled = 0x1,
};

// One arrow button: its state, direction, the box size its polygons were
// computed for, and the polygons (face, 4-point band, 6-point band).
struct MLScrollArrow {
    int16_t pressed;
    int16_t direction;
    int16_t box_width, box_height;
    XPoint face[3];
    XPoint band4[4];
    XPoint band6[6];
};

struct MLScrollBar : MLObject {
    MLCallbackProc callback;  // code 70; never null
    uint32_t bar_flags;
    char* label;  // code 20; owned copy, horizontal bars only
    int16_t label_length;
    int16_t reason;          // MLScrollReason of the gesture in progress
    int16_t orientation;     // code 54: MLOrientVertical or MLOrientHorizontal
    int16_t label_width;     // code 85, pixels
    int16_t minimum;         // code 57
    int16_t maximum;         // code 58; below the minimum for a reversed bar
    int16_t range;           // |maximum - minimum|
    int16_t value;           // offset from the minimum: 0 .. range - shown
    int16_t shown;           // code 59
    int16_t step;            // code 61
    int16_t thumb_length;    // derived, pixels
    int16_t thumb_position;  // last drawn, pixels from the track's start
    int16_t min_thumb;       // code 55
    int16_t drag_offset;     // pointer minus thumb position when a drag began
    int16_t track;           // derived, pixels
    MLTimerRec* repeat_timer;
    MLGCRec* top_gc;          // code 77
    MLGCRec* select_gc;       // code 79: thumb and arrow faces
    MLGCRec* bottom_gc;       // code 78
    MLGCRec* track_gc;        // tiled with the select pixmap
    MLScrollArrow arrows[2];  // up or left, down or right
    int16_t arrow_length;     // from the bar's start to the track
    int16_t initial_delay;    // milliseconds
    int16_t repeat_delay;     // milliseconds, lowered as a press repeats
};

extern MLClassRec MLScrollBarClassRec;

MLObject* MLCreateScrollBar(MLConnection* conn, MLObject* parent, MLArg* args, int count);
int MLPrepareScrollBar(MLObject* bar, MLArg* args, int count);
int MLDestroyScrollBar(MLObject* bar, int destroy_window);
int MLScrollBarInit(MLObject* bar, int map);
int MLSetScrollBar(MLObject* bar, MLArg* args, int count);
int MLScrollBarEventHandler(MLObject* bar, XEvent* event);
// Redraws the thumb when the bar may draw.
MLObject* MLUpdateScrollBar(MLObject* bar);

// ---- toolkit-internal ------------------------------------------------------------
// Drawing (scroll_bar_draw.cc).
void ml_scroll_bar_draw_thumb(MLScrollBar* bar, int force);
void ml_scroll_bar_draw_arrow(MLScrollBar* bar, int which);
void ml_scroll_bar_expose(MLScrollBar* bar, const XExposeEvent* event);
// Whether the bar's window exists and has been exposed.
int ml_scroll_bar_may_draw(MLScrollBar* bar);
// Stops a running repeat; safe from inside the timer's own callback.
void ml_scroll_bar_cancel_repeat(MLScrollBar* bar);

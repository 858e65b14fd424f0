#pragma once

// The few Xlib types the harness's interfaces use, declared as Xlib does,
// so that a test can include the harness without X.h's macros (None,
// Status, Bool...) arriving before GoogleTest, which they break.
struct _XDisplay;
typedef struct _XDisplay Display;
typedef unsigned long Window;
typedef unsigned long Atom;
typedef unsigned long KeySym;
typedef unsigned char KeyCode;
union _XEvent;
typedef union _XEvent XEvent;

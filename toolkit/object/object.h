// The toolkit's object model: the argument pairs that create and set
// operations take, the class records of operations, the base part that
// begins every object record and the composite part of containers, and the
// core operations on objects (creation, realisation, argument handling,
// relayout, destruction, exposure and grabs).
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

struct MLConnection;
struct MLObject;
struct MLWorkProcRec;

// One {code, value} pair of an argument list; the value is pointer-sized so
// that it can carry a pixel, a font or GC record, a pointer or a function.
struct MLArg {
    long code;
    intptr_t value;
};

// Argument codes: one code space for every class and for the connection.
enum MLArgCode : long {
    MLArgForeground = 1,
    MLArgBackground = 2,
    MLArgForegroundTile = 3,
    MLArgBackgroundTile = 4,
    MLArgBottomShadowPixel = 5,
    MLArgTopShadowPixel = 6,
    MLArgBottomShadowTile = 7,
    MLArgTopShadowTile = 8,
    MLArgDoubleBorder = 9,
    MLArgReconfigureChildren = 10,
    MLArgTextFont = 11,
    MLArgFont = 12,
    MLArgSelectPixel = 13,
    MLArgSelectTile = 14,
    MLArgInsensitivePixel = 15,
    MLArgInsensitiveTile = 16,
    MLArgHighlightPixel = 17,
    MLArgSolidBackground = 18,
    MLArgLabel = 20,
    MLArgLabelFont = 21,
    MLArgWidth = 22,
    MLArgHeight = 23,
    MLArgX = 24,
    MLArgY = 25,
    MLArgRaiseOnClick = 26,
    MLArgShadowWidth = 27,
    MLArgBackgroundPixmap = 28,
    MLArgMargin = 29,
    MLArgSelectionAtoms = 30,
    MLArgRows = 33,
    MLArgColumns = 34,
    MLArgEntryCount = 35,
    MLArgMenu = 36,
    MLArgXStep = 42,
    MLArgYStep = 43,
    MLArgScrollBars = 44,
    MLArgScrollBarWidth = 45,
    MLArgTitle = 48,
    MLArgDefaultEntry = 49,
    MLArgMenuFont = 52,
    MLArgOrientation = 54,
    MLArgMinThumb = 55,
    MLArgDrawEnabled = 56,
    MLArgMinimum = 57,
    MLArgMaximum = 58,
    MLArgShown = 59,
    MLArgValue = 60,
    MLArgStep = 61,
    MLArgEventMask = 63,
    MLArgDestroyCallback = 65,
    MLArgKeyFocusObject = 67,
    MLArgEventCallback = 68,
    MLArgActivateCallback = 69,
    MLArgCallback = 70,
    MLArgSensitive = 71,
    MLArgUserData = 72,
    MLArgOpaque = 73,
    MLArgNoExpose = 74,
    MLArgButtonBottomGC = 75,
    MLArgButtonTopGC = 76,
    MLArgTopShadowGC = 77,
    MLArgBottomShadowGC = 78,
    MLArgSelectGC = 79,
    MLArgIndicatorSize = 80,
    MLArgDoubleClickTime = 81,
    MLArgMenuBackingStore = 82,
    MLArgLabelWidth = 85,
    MLArgFollowEnd = 86,
    MLArgMaxRows = 87,
    MLArgCentred = 88,
    MLArgConsumed = 90,  // written over every pair a set operation used
    MLArgLayout = 91,
    MLArgPrintableOnly = 92,
    MLArgExposed = 97,
    MLArgArmedPixel = 100,
    MLArgBackgroundFillPixel = 101,
    MLArgUnsteppedY = 104,
    MLArgTitleLines = 110,
    MLArgPinTitle = 114,
    MLArgPinCallback = 115,
};

// Orientation values of MLArgOrientation.
enum MLOrientation : long {
    MLOrientVertical = 21,
    MLOrientHorizontal = 22,
};

// What a composite's child handler is told about a child.
enum MLChildCode : int {
    MLChildDestroyed = 0,     // before the child's class destroy runs
    MLChildAdded = 1,         // base part filled: add it to the list
    MLChildCreated = 2,       // create operation finished
    MLChildWindowComing = 3,  // the child's window is about to be made
    MLChildManaged = 4,       // window made and entered in the window table
    MLChildGeometry = 5,      // asks for new geometry (mask and changes given)
};

// Geometry mask bits of MLSetBaseArgs, _MLConfigureObject and the child
// handler: X's CWX, CWY, CWWidth, CWHeight.
enum MLGeometryBit : unsigned int {
    MLGeometryX = 1,
    MLGeometryY = 2,
    MLGeometryWidth = 4,
    MLGeometryHeight = 8,
};

// The geometry a child asks for; a child handler may change it.
struct MLGeometryChanges {
    int32_t x, y, width, height;
};

// Class record slots, in order.
using MLCreateProc = MLObject* (*)(MLConnection* conn, MLObject* parent, MLArg* args, int count);
using MLPrepareProc = int (*)(MLObject* object, MLArg* args, int count);
using MLDestroyProc = int (*)(MLObject* object, int destroy_window);  // non-zero: the core frees the record
using MLInitProc = int (*)(MLObject* object, int map);
using MLSetProc = int (*)(MLObject* object, MLArg* args, int count);
using MLEventProc = int (*)(MLObject* object, XEvent* event);  // non-zero: consumed
// Composite slots. The child handler may change or clear *mask for code 5.
using MLChildHandlerProc = MLObject* (*)(MLObject* child, int code, unsigned int* mask, MLGeometryChanges* changes);
// The window children are to be created in, with the area they get.
using MLParentGeometryProc = Window (*)(MLObject* child, int* x, int* y, int* width, int* height, MLObject* parent);
// Slots of a class whose objects hold the grab object only for a while (a
// posted menu): it gives the grab up when a modal object asks for it, and
// hears of every object destroyed while it holds the grab.
using MLCancelGrabProc = void (*)(MLObject* holder);
using MLGrabOwnerDestroyedProc = void (*)(MLObject* holder, MLObject* destroyed);

struct MLClassRec {
    MLClassRec* superclass;
    MLCreateProc create;
    MLPrepareProc prepare;
    MLDestroyProc destroy;
    MLInitProc init;
    MLSetProc set;
    MLEventProc event_handler;
    // Set only by classes that hold the grab object for a while; a holder
    // whose class has a cancel slot gives way to a modal object.
    MLCancelGrabProc cancel_grab = nullptr;
    MLGrabOwnerDestroyedProc grab_owner_destroyed = nullptr;
    // Border width of an object's window made on the root (a top-level shell).
    int root_border_width = 0;
};

// Class record of a container; a class is composite when
// MLCompositeMetaClassRec is among its superclasses.
struct MLCompositeClassRec : MLClassRec {
    MLChildHandlerProc child_handler;
    MLParentGeometryProc parent_geometry;  // null: the parent's own window and geometry
};

// The composite marker: an empty record of the composite layout.
extern MLCompositeClassRec MLCompositeMetaClassRec;

// Object flags.
enum MLObjectFlag : uint16_t {
    MLObjectRedrawOnMove = 0x01,
    MLObjectDoubleBorder = 0x02,
    MLObjectBeingLaidOut = 0x04,
    MLObjectRelayoutChildren = 0x08,
    MLObjectZeroSizeUnmapped = 0x20,
    MLObjectExposed = 0x40,  // has seen an Expose and may draw
};

// Layout ratio {numerator, denominator}; a zero denominator means unattached.
struct MLRatio {
    uint8_t numerator;
    uint8_t denominator;
};

// Ratio slots, in order.
enum MLRatioIndex : int {
    MLRatioX = 0,
    MLRatioY = 1,
    MLRatioWidth = 2,
    MLRatioHeight = 3,
};

// The record MLArgLayout points at: bytes 8-15 are the four ratio pairs.
struct MLLayoutRec {
    uint8_t unused[8];
    MLRatio ratios[4];
};

// The base part that begins every object record.
struct MLObject {
    MLConnection* connection;
    Window window;  // 0 until the object is managed
    MLClassRec* class_rec;
    MLObject* parent;
    int16_t x, y;
    int16_t width, height;
    int16_t shadow_width;
    uint16_t flags;
    intptr_t user_data;
    MLObject* prev_sibling;
    MLObject* next_sibling;
    MLRatio ratios[4];  // x, y, width, height
    int16_t base_width, base_height;
};

// A {first, last} list of objects linked through their sibling links.
struct MLChildList {
    MLObject* first;
    MLObject* last;
};

// The base part of a container.
struct MLComposite : MLObject {
    MLChildList children;
    int16_t extent_width, extent_height;  // right and bottom edge the children asked for
};

// A bitmap and its mask, made by MLMakeIcon.
struct MLIconPixmaps {
    Pixmap bitmap;
    Pixmap mask;
};

// ---- classes and the object tree -------------------------------------------
MLChildList* MLAddChild(MLChildList* list, MLObject* object);
MLChildList* MLRemoveChild(MLChildList* list, MLObject* object);
MLObject* MLCompositeChildHandler(MLObject* child, int code, unsigned int* mask, MLGeometryChanges* changes);

// ---- creation and realisation ----------------------------------------------
MLObject* MLManageObjectWithAttributes(MLObject* object, int map, unsigned long mask,
                                       const XSetWindowAttributes* attributes);
void MLSelectEvent(MLConnection* conn, Window window, long event_mask, int on);
MLConnection* MLMakeIcon(MLConnection* conn, MLIconPixmaps* out, const unsigned char* bits, int width, int height,
                         const unsigned char* mask_bits, int mask_width, int mask_height);

// ---- geometry ---------------------------------------------------------------
void MLSetBaseArgs(MLObject* object, MLArg* args, int count);
// Spreads the objects evenly along the width (horizontal) or height of the
// area; 1 when placed, 0 when they do not fit or there are none.
int MLRespaceObjects(int horizontal, MLObject** objects, int count, int x, int y, int width, int height);

// ---- destruction ------------------------------------------------------------
void MLDestroyChildren(MLObject* first_child, int destroy_window);
// Does nothing; the default callback of buttons. Returns its first argument.
MLObject* MLNoopCallback(MLObject* object, XEvent* event, intptr_t reason);

// ---- grabs ------------------------------------------------------------------
// Non-zero (the default): MLGrabPointer really grabs the pointer.
extern int MLMenuGrabPointer;

int MLEventsGrabbed(MLConnection* conn);
int MLGrabKeyboard(MLConnection* conn, Window window, Bool owner_events, int pointer_mode, int keyboard_mode,
                   Time time);
MLConnection* MLUngrabKeyboard(MLConnection* conn, Time time);
int MLGrabPointer(Display* display, Window window, Bool owner_events, unsigned int event_mask, int pointer_mode,
                  int keyboard_mode, Window confine_to, Cursor cursor, Time time);
// The pointer grab (owner events on, asynchronous, no confinement) and then
// the keyboard grab (owner events off) on one window at the current time,
// both asked for in one round trip; the pointer's result is returned, the
// keyboard's in *keyboard_result. Without the pointer no keyboard grab is held.
int MLGrabPointerAndKeyboard(MLConnection* conn, Window window, unsigned int event_mask, Cursor cursor,
                             int* keyboard_result);
// The same grabs in two halves, so that other requests can go out with
// them: the first queues both requests (unsent); the second sends what is
// queued, reads both answers and returns as MLGrabPointerAndKeyboard does.
// When a grab is held already the first makes both grabs at once, as
// MLGrabPointerAndKeyboard would, and the second only returns their results.
struct MLGrabRequests {
    Window window = 0;
    uint64_t pointer_sequence = 0, keyboard_sequence = 0;  // 0: answered already
    int pointer_result = AlreadyGrabbed, keyboard_result = AlreadyGrabbed;
};
MLGrabRequests MLRequestPointerAndKeyboard(MLConnection* conn, Window window, unsigned int event_mask, Cursor cursor);
int MLAnswerPointerAndKeyboard(MLConnection* conn, const MLGrabRequests& requests, int* keyboard_result);
void MLUngrabPointer(Display* display, Time time);
int MLPointerGrabbed();

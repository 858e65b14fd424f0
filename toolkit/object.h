// The base of every toolkit object: the argument pairs that create and set
// operations take, the class record of operations and the base part that
// begins every object record.
#pragma once

#include <X11/Xlib.h>
#include <cstdint>

struct MLConnection;
struct MLObject;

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
    MLArgTextFont = 11,
    MLArgFont = 12,
    MLArgSelectPixel = 13,
    MLArgSelectTile = 14,
    MLArgInsensitivePixel = 15,
    MLArgInsensitiveTile = 16,
    MLArgHighlightPixel = 17,
    MLArgSolidBackground = 18,
    MLArgShadowWidth = 27,
    MLArgSelectionAtoms = 30,
    MLArgMenuFont = 52,
    MLArgUserData = 72,
    MLArgDoubleClickTime = 81,
    MLArgMenuBackingStore = 82,
    MLArgConsumed = 90,          // written over every pair a set operation used
    MLArgArmedPixel = 100,
    MLArgBackgroundFillPixel = 101,
};

// Class record slots, in order.
using MLCreateProc = MLObject* (*)(MLConnection* conn, MLObject* parent, MLArg* args, int count);
using MLPrepareProc = int (*)(MLObject* object, MLArg* args, int count);
using MLDestroyProc = int (*)(MLObject* object, int destroy_window);   // non-zero: the core frees the record
using MLInitProc = int (*)(MLObject* object, int map);
using MLSetProc = int (*)(MLObject* object, MLArg* args, int count);
using MLEventProc = int (*)(MLObject* object, XEvent* event);           // non-zero: consumed

struct MLClassRec {
    MLClassRec* superclass;
    MLCreateProc create;
    MLPrepareProc prepare;
    MLDestroyProc destroy;
    MLInitProc init;
    MLSetProc set;
    MLEventProc event_handler;
};

// Object flags.
enum MLObjectFlag : uint16_t {
    MLObjectRedrawOnMove = 0x01,
    MLObjectDoubleBorder = 0x02,
    MLObjectBeingLaidOut = 0x04,
    MLObjectRelayoutChildren = 0x08,
    MLObjectZeroSizeUnmapped = 0x20,
    MLObjectExposed = 0x40,      // has seen an Expose and may draw
};

// Layout ratio {numerator, denominator}; a zero denominator means unattached.
struct MLRatio {
    uint8_t numerator;
    uint8_t denominator;
};

// The base part that begins every object record.
struct MLObject {
    MLConnection* connection;
    Window window;               // 0 until the object is managed
    MLClassRec* class_rec;
    MLObject* parent;
    int16_t x, y;
    int16_t width, height;
    int16_t shadow_width;
    uint16_t flags;
    intptr_t user_data;
    MLObject* prev_sibling;
    MLObject* next_sibling;
    MLRatio ratios[4];           // x, y, width, height
    int16_t base_width, base_height;
};

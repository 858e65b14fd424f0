// The toolkit's built-in bitmaps (dialogue symbols, logos, icons), cached
// per connection, with their cursors and their drawing.
#pragma once

#include <X11/Xlib.h>

struct MLConnection;
struct MLBitmapSlot;

// One row of the built-in table: X bitmap data, rows padded to whole bytes,
// least significant bit first.
struct MLBuiltinBitmap {
    const char* name;
    int width, height;
    const unsigned char* bits;
    const unsigned char* mask_bits;  // null: no mask
    int hot_x, hot_y;
};

enum MLBuiltinBitmapIndex : int {
    MLBitmapXLogo = 0,
    MLBitmapQorLogo = 1,
    MLBitmapInfo = 2,
    MLBitmapQuestion = 3,
    MLBitmapWarning = 4,
    MLBitmapError = 5,
    MLBitmapSmallNoEntry = 6,
    MLBitmapLock = 7,
    MLBitmapTerminal = 8,
    MLBitmapIconBox = 9,
    MLBitmapConsole = 10,
    MLBitmapStats = 11,
    MLBitmapLoginChooser = 12,
    MLBitmapTerminalChooser = 13,
};

extern const MLBuiltinBitmap ml_builtin_bitmaps[14];

// Non-zero: the information symbol stands in for the product logo.
extern unsigned char UseOEMMode;

// The connection's slot for the bitmap, its pixmaps made on first use;
// null for an index outside 0-13 or when the server refuses the pixmaps.
MLBitmapSlot* MLGetBuiltinBitmap(MLConnection* conn, int index);
// A cursor of the bitmap (black on white, the mask as its shape); 0 when
// there is none.
Cursor MLGetBuiltinBitmapCursor(MLConnection* conn, int index);
// A copy of the bits of the bitmap named (case ignored), owned by the
// caller (MemFree). 0 success, 1 unknown name, 2 nowhere to put the data or
// the size, 3 no memory. Every output may be null but data.
int MLGetNamedBitmapData(const char* name, unsigned char** data, int* width, int* height, int* hot_x, int* hot_y);
// Draws the bitmap at (x, y): the mask area in the solid background, the
// bits in black.
MLConnection* MLDrawImageFromBitmaps(MLConnection* conn, Drawable drawable, MLBitmapSlot* slot, int x, int y,
                                     int clear);

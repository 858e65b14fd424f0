// The toolkit's X resource handling: the merge of all sources into the
// display's database, the row readers, keyword tables, converters and the
// common look of every toolkit object.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <cstdint>

struct MLConnection;
struct MLFontRec;

// Converter: (connection, text or null, destination slot) -> non-zero on success.
// Every destination slot is one pointer-sized word: MLCvtInt, MLCvtBool and
// MLCvtStringToCursor store a long, MLCvtString a const char*, MLCvtFont and
// MLCvtTextFont an MLFontRec*.
using MLConverter = int (*)(MLConnection* conn, const char* text, void* destination);

// One row of a resource table. In S tables name and class are strings, in Q
// tables quarks (stored in the same pointer-sized word).
struct MLResourceRow {
    intptr_t name;
    intptr_t class_name;
    MLConverter converter;
    size_t offset;  // byte offset of the destination slot from the caller's base
    const char* default_text;
};

// One keyword row: name, number of leading characters compared, value.
struct MLSymbol {
    const char* name;
    int min_length;
    long value;
};

// Builds the display's database (XrmGetDatabase of the display). A database
// made here belongs to the display and is freed when the display is closed:
// change it in place, never hand it to XrmSetDatabase again.
MLConnection* MLInitResources(MLConnection* conn, const char* name, const char* class_name, const char* const* lines);
int MLGetSResources(MLConnection* conn, XrmQuarkList names, XrmQuarkList classes, int depth, void* base,
                    const MLResourceRow* rows, int count);
int MLGetQResources(MLConnection* conn, XrmQuarkList names, XrmQuarkList classes, int depth, void* base,
                    const MLResourceRow* rows, int count);
int ml_get_resource_row(MLConnection* conn, XrmQuarkList names, XrmQuarkList classes, MLConverter converter,
                        void* destination, const char* default_text);
const MLSymbol* MLLookupSymbol(const MLSymbol* rows, int count, const char* text);

// Keyword tables: yes/true/on/no/false/off, and the glyph names of the
// standard cursor font.
extern const MLSymbol ml_boolean_symbols[];
extern const int ml_boolean_symbol_count;
extern const MLSymbol ml_cursor_symbols[];
extern const int ml_cursor_symbol_count;

// Expands %N/%n (class), %% and drops a trailing %; at most size - 1 characters.
// Returns buffer, or null when there is no file to name.
char* ml_expand_path(const char* pattern, const char* class_name, char* buffer, int size);

int MLCvtInt(MLConnection* conn, const char* text, void* destination);
int MLCvtFont(MLConnection* conn, const char* text, void* destination);
int MLCvtTextFont(MLConnection* conn, const char* text, void* destination);
int MLCvtBool(MLConnection* conn, const char* text, void* destination);
int MLCvtString(MLConnection* conn, const char* text, void* destination);
int MLCvtStringToCursor(MLConnection* conn, const char* text, void* destination);

// Bits of the override and wanted masks, one per slot of the common look.
enum MLCommonResourceBit : unsigned long {
    MLCommonFont = 0x1,
    MLCommonTextFont = 0x2,
    MLCommonMenuFont = 0x4,
    MLCommonShadowWidth = 0x8,
    MLCommonHighlightWidth = 0x10,
    MLCommonMenuDelay = 0x20,
    MLCommonDoubleClickTime = 0x40,
    MLCommonScrollbarWidth = 0x80,
    MLCommonMenuBackingStore = 0x100,
    MLCommonBackground = 0x200,
    MLCommonForeground = 0x400,
    MLCommonHighlightColor = 0x800,
    MLCommonStringSelections = 0x1000,
    MLCommonGeometry = 0x2000,
};
// Number of slots of the common look and of an override block.
constexpr int MLCommonResourceCount = 14;

int MLGetCommonResources(MLConnection* conn, unsigned long override_mask, const char* const* overrides,
                         unsigned long wanted_mask);
unsigned long MLSetWMCommonDefaults(MLConnection* conn, const char** overrides);
MLConnection* MLGetOldCommonWMDefaults(MLConnection* conn);
int MLAllocColor(MLConnection* conn, Colormap colormap, const char* name, XColor* color);
MLConnection* MLGetCommonColors(MLConnection* conn);

struct MLArg;
int MLCommonSetup(MLConnection* conn, MLArg* args, int count);
int MLCommonWMSetup(MLConnection* conn, MLArg* args, int count);
// Shared body of the two: objects_use_active picks the active colour set
// as the objects' set instead of the normal one.
int ml_common_setup(MLConnection* conn, MLArg* args, int count, int objects_use_active);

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
using MLConverter = int (*)(MLConnection* conn, const char* text, void* destination);

// One row of a resource table. In S tables name and class are strings, in Q
// tables quarks (stored in the same pointer-sized word).
struct MLResourceRow {
    intptr_t name;
    intptr_t class_name;
    MLConverter converter;
    size_t offset;          // byte offset of the destination slot from the caller's base
    const char* default_text;
};

// One keyword row: name, number of leading characters compared, value.
struct MLSymbol {
    const char* name;
    int min_length;
    long value;
};

MLConnection* MLInitResources(MLConnection* conn, const char* name, const char* class_name,
                              const char* const* lines);
int MLGetSResources(MLConnection* conn, XrmQuarkList names, XrmQuarkList classes, int depth, void* base,
                    const MLResourceRow* rows, int count);
int MLGetQResources(MLConnection* conn, XrmQuarkList names, XrmQuarkList classes, int depth, void* base,
                    const MLResourceRow* rows, int count);
int ml_get_resource_row(MLConnection* conn, XrmQuarkList names, XrmQuarkList classes, MLConverter converter,
                        void* destination, const char* default_text);
const MLSymbol* MLLookupSymbol(const MLSymbol* rows, int count, const char* text);

// Expands %N/%n (class), %% and drops a trailing %; at most size - 1 characters.
// Returns buffer, or null when there is no file to name.
char* ml_expand_path(const char* pattern, const char* class_name, char* buffer, int size);

int MLCvtInt(MLConnection* conn, const char* text, void* destination);
int MLCvtFont(MLConnection* conn, const char* text, void* destination);
int MLCvtTextFont(MLConnection* conn, const char* text, void* destination);
int MLCvtBool(MLConnection* conn, const char* text, void* destination);
int MLCvtString(MLConnection* conn, const char* text, void* destination);
int MLCvtStringToCursor(MLConnection* conn, const char* text, void* destination);

int MLGetCommonResources(MLConnection* conn, unsigned long override_mask, const char* const* overrides,
                         unsigned long wanted_mask);
unsigned long MLSetWMCommonDefaults(MLConnection* conn, const char** overrides);
MLConnection* MLGetOldCommonWMDefaults(MLConnection* conn);
int MLAllocColor(MLConnection* conn, Colormap colormap, const char* name, XColor* color);
MLConnection* MLGetCommonColors(MLConnection* conn);

struct MLArg;
int MLCommonSetup(MLConnection* conn, MLArg* args, int count);
int MLCommonWMSetup(MLConnection* conn, MLArg* args, int count);

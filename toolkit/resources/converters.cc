// The standard converters from resource text to values. Each stores one
// pointer-sized word at its destination.
#include "toolkit/display/connection.h"
#include "toolkit/resources/resources.h"

#include <cstdlib>

static void store_long(void* destination, long value) { *static_cast<long*>(destination) = value; }

int MLCvtInt(MLConnection*, const char* text, void* destination) {
    // Non-numeric text is 0 and still counts as given.
    store_long(destination, text ? atoi(text) : 0);
    return text != nullptr;
}

int MLCvtString(MLConnection*, const char* text, void* destination) {
    *static_cast<const char**>(destination) = text;
    return text != nullptr;
}

// A keyword converter leaves the destination alone when nothing matches.
static int convert_symbol(const MLSymbol* rows, int count, const char* text, void* destination) {
    const MLSymbol* row = MLLookupSymbol(rows, count, text);
    if (!row) return 0;
    store_long(destination, row->value);
    return 1;
}

int MLCvtBool(MLConnection*, const char* text, void* destination) {
    return convert_symbol(ml_boolean_symbols, ml_boolean_symbol_count, text, destination);
}

int MLCvtStringToCursor(MLConnection*, const char* text, void* destination) {
    return convert_symbol(ml_cursor_symbols, ml_cursor_symbol_count, text, destination);
}

int MLCvtFont(MLConnection* conn, const char* text, void* destination) {
    // No name means no font here: the caller picks its own fallback.
    MLFontRec* font = (conn && text && *text) ? MLCreateFont(conn, text, nullptr) : nullptr;
    *static_cast<MLFontRec**>(destination) = font;
    return font != nullptr;
}

int MLCvtTextFont(MLConnection* conn, const char* text, void* destination) {
    if (!MLCvtFont(conn, text, destination)) return 0;
    MLFontRec*& font = *static_cast<MLFontRec**>(destination);
    const XFontStruct* info = font->font;
    if (info && info->min_bounds.width == info->max_bounds.width) return 1;
    MLFreeFont(font);  // proportional: not usable as a text font
    font = nullptr;
    return 0;
}

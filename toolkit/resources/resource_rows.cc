// Readers of resource row tables and the keyword lookup shared by the
// toolkit's and the window manager's converters.
#include "toolkit/display/connection.h"
#include "toolkit/resources/resources.h"
#include "toolkit/runtime/runtime.h"

#include <cstring>

// Keyword rows for MLLookupSymbol. Only the first min_length characters are compared, so the row
// order and the lengths decide between rows with a shared prefix. For example, "OFF" checked
// against "on" at length 2 compares "OF" with "on", which differ, so the scan goes on to the "off"
// row and yields 0.
const MLSymbol ml_boolean_symbols[] = {
    {"yes", 1, 1}, {"true", 1, 1}, {"on", 2, 1}, {"no", 1, 0}, {"false", 1, 0}, {"off", 3, 0},
};
// The count comes from the array's size, so adding a row needs no other change.
const int ml_boolean_symbol_count = sizeof ml_boolean_symbols / sizeof ml_boolean_symbols[0];

// Scans the rows in order and returns the first whose first min_length characters match the text
// under strncmpnocase. It returns null for null rows or text, for a count below 1, or when no row
// matches. Text shorter than a row's min_length never matches that row: "o" fails both "on" (2)
// and "off" (3).
const MLSymbol* MLLookupSymbol(const MLSymbol* rows, int count, const char* text) {
    if (!rows || count < 1 || !text) return nullptr;
    size_t length = strlen(text);
    for (int i = 0; i < count; i++) {
        const MLSymbol& row = rows[i];
        // Only the first min_length characters count: "yesterday" is "yes".
        if (length >= static_cast<size_t>(row.min_length) && strncmpnocase(text, row.name, row.min_length) == 0)
            return &row;
    }
    return nullptr;
}

// Returns 1 when the database value converts. A missing database or entry, an entry whose type is
// not conn->string_quark, or a converter refusal all fall back to converting default_text.
// default_text is passed on as is, even when null. The result is 0 only when that fallback also
// fails, or when conn, its display or the converter is missing.
int ml_get_resource_row(MLConnection* conn, XrmQuarkList names, XrmQuarkList classes, MLConverter converter,
                        void* destination, const char* default_text) {
    if (!conn || !conn->display || !converter) return 0;
    XrmDatabase database = XrmGetDatabase(conn->display);
    XrmRepresentation type = NULLQUARK;
    XrmValue value{};
    if (database && XrmQGetResource(database, names, classes, &type, &value) && type == conn->string_quark &&
        value.addr && converter(conn, value.addr, destination))
        return 1;
    return converter(conn, default_text, destination) ? 1 : 0;
}

// Fills one row's quarks in at position depth of the lists and reads it.
static int read_rows(MLConnection* conn, XrmQuarkList names, XrmQuarkList classes, int depth, void* base,
                     const MLResourceRow* rows, int count, bool rows_hold_strings) {
    // A count of zero or less converts nothing and returns 0.
    if (!conn || !names || !classes || depth < 0 || !rows) return 0;
    int converted = 0;
    for (int i = 0; i < count; i++) {
        const MLResourceRow& row = rows[i];
        // S tables turn their string pointers into quarks on every call. Q tables already hold
        // quarks in the same words.
        if (rows_hold_strings) {
            names[depth] = XrmStringToQuark(reinterpret_cast<const char*>(row.name));
            classes[depth] = XrmStringToQuark(reinterpret_cast<const char*>(row.class_name));
        } else {
            names[depth] = static_cast<XrmQuark>(row.name);
            classes[depth] = static_cast<XrmQuark>(row.class_name);
        }
        // Each destination slot is one pointer-sized word at row.offset bytes past base.
        void* destination = static_cast<char*>(base) + row.offset;
        // Only names[depth] and classes[depth] are written. The caller must have filled the
        // entries before depth and placed the NULLQUARK terminator that XrmQGetResource expects
        // after it.
        converted += ml_get_resource_row(conn, names, classes, row.converter, destination, row.default_text);
    }
    return converted;
}

int MLGetSResources(MLConnection* conn, XrmQuarkList names, XrmQuarkList classes, int depth, void* base,
                    const MLResourceRow* rows, int count) {
    // Rows whose name and class words hold string pointers.
    return read_rows(conn, names, classes, depth, base, rows, count, true);
}

int MLGetQResources(MLConnection* conn, XrmQuarkList names, XrmQuarkList classes, int depth, void* base,
                    const MLResourceRow* rows, int count) {
    // Rows whose name and class words already hold quarks.
    return read_rows(conn, names, classes, depth, base, rows, count, false);
}

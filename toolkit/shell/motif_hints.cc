// Reading and writing the Motif window-manager properties.
#include "toolkit/shell/motif_hints.h"

#include <X11/Xatom.h>

#include "toolkit/display/connection.h"

namespace {

// Longest read of the menu text and the message list, in 32-bit units.
constexpr long kLongestRead = 1000000;

// Indexes the connection's four atom slots. The order here must match the slot arrays in
// motif_atom and MLInternMotifAtoms, which list hints, menu, messages, info.
enum MotifAtom { kHints, kMenu, kMessages, kInfo };

// Returns the connection's cached atom for `which`, interning it on demand. The result is None
// when there is no connection or display, or when interning left the slot at zero.
Atom motif_atom(MLConnection* conn, MotifAtom which) {
    if (!conn || !conn->display) return None;
    Atom* slot[] = {&conn->motif_wm_hints, &conn->motif_wm_menu, &conn->motif_wm_messages, &conn->motif_wm_info};
    // A zero slot calls MLInternMotifAtoms, which fills every missing slot in one request, so
    // later lookups of the other three atoms need no round trip.
    if (!*slot[which]) MLInternMotifAtoms(conn);
    return *slot[which];
}

// What one property must look like to be taken.
struct Expected {
    Atom type;  // None: the property's own atom
    int format;
    // Passed to XGetWindowProperty as its long_length, so for format 8 data one unit covers four
    // bytes. For example, kLongestRead lets menu text run up to 4,000,000 bytes.
    long units;  // how much to ask for, in 32-bit units
    // The smallest item count accepted. Hints need 4 and info needs 2, so a shorter property is
    // refused rather than cast to a struct it does not fill.
    unsigned long least_items;
};

// The property's data when the reply matches `expected`, else null (a
// refused reply is freed here). Never looks past what the server sent.
unsigned char* read_property(MLConnection* conn, Window window, MotifAtom which, const Expected& expected,
                             unsigned long* items) {
    *items = 0;
    // A zero window gives null, with *items already 0, before any atom is interned.
    if (!window) return nullptr;
    const Atom property = motif_atom(conn, which);
    if (!property) return nullptr;
    // Asking for the expected type lets the server report a mismatch. It then answers with the
    // actual type and no items, which the check below refuses and frees.
    const Atom wanted = expected.type ? expected.type : property;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads from offset 0 without deleting the property, taking at most expected.units units.
    // Anything beyond that is not read, because `after` is not consulted.
    if (XGetWindowProperty(conn->display, window, property, 0, expected.units, False, wanted, &type, &format, &count,
                           &after, &data) != Success)
        return nullptr;
    // Any mismatch counts as no property. For example, a format-32 hints property with only 3
    // items fails count < 4 and gives null.
    if (!data || type != wanted || format != expected.format || count < expected.least_items) {
        if (data) XFree(data);
        return nullptr;
    }
    *items = count;
    return data;
}

// The type 0 stands for the property's own atom.
void write_property(MLConnection* conn, Window window, MotifAtom which, Atom type, int format, const void* data,
                    int items) {
    if (!window) return;  // nothing to write on: no atom is interned for it
    const Atom property = motif_atom(conn, which);
    if (!property) return;
    // Zero type means the property's own atom, as in read_property.
    if (!type) type = property;
    // Null data means delete. This is checked before the count, so a delete ignores items.
    if (!data) {
        XDeleteProperty(conn->display, window, property);
        return;
    }
    // A negative count writes nothing and leaves any existing property as it was.
    if (items < 0) return;
    // PropModeReplace overwrites the whole property. Items counts elements of the given format, so
    // format 32 data is read as longs in Xlib.
    XChangeProperty(conn->display, window, property, type, format, PropModeReplace,
                    static_cast<const unsigned char*>(data), items);
}

}  // namespace

// Interns with only_if_exists False, so the server creates any atom it lacks. It returns 1 only
// when every slot ends non-zero.
int MLInternMotifAtoms(MLConnection* conn) {
    if (!conn || !conn->display) return 0;
    char* names[] = {const_cast<char*>("_MOTIF_WM_HINTS"), const_cast<char*>("_MOTIF_WM_MENU"),
                     const_cast<char*>("_MOTIF_WM_MESSAGES"), const_cast<char*>("_MOTIF_WM_INFO")};
    Atom* slots[] = {&conn->motif_wm_hints, &conn->motif_wm_menu, &conn->motif_wm_messages, &conn->motif_wm_info};
    // When all four are already known, no request is sent.
    if (*slots[0] && *slots[1] && *slots[2] && *slots[3]) return 1;
    Atom atoms[4] = {};
    XInternAtoms(conn->display, names, 4, False, atoms);
    int all = 1;
    for (int i = 0; i < 4; i++) {
        // Slots that are already set are kept; only zero slots take the newly interned value.
        if (!*slots[i]) *slots[i] = atoms[i];
        if (!*slots[i]) all = 0;
    }
    return all;
}

void MLSetMotifWmHints(MLConnection* conn, Window window, const MLMotifWmHints* hints) {
    // Four items of format 32, matching the four longs of MLMotifWmHints. Null hints delete the
    // property.
    write_property(conn, window, kHints, None, 32, hints, 4);
}

void MLSetMotifWmMenu(MLConnection* conn, Window window, const char* text, int length) {
    // Length counts bytes, so a terminating null is written only if the caller counts it.
    write_property(conn, window, kMenu, XA_STRING, 8, text, length);
}

void MLSetMotifWmMessages(MLConnection* conn, Window window, const Atom* atoms, int count) {
    write_property(conn, window, kMessages, XA_ATOM, 32, atoms, count);
}

void MLSetMotifWmInfo(MLConnection* conn, Window window, const MLMotifWmInfo* info) {
    // Two items, matching flags and window in MLMotifWmInfo.
    write_property(conn, window, kInfo, None, 32, info, 2);
}

MLMotifWmHints* MLGetMotifWmHints(MLConnection* conn, Window window) {
    unsigned long items = 0;
    // Asks for exactly 4 units and requires 4 items, so the cast struct is backed by server data.
    return reinterpret_cast<MLMotifWmHints*>(read_property(conn, window, kHints, {None, 32, 4, 4}, &items));
}

char* MLGetMotifWmMenu(MLConnection* conn, Window window, int* length) {
    unsigned long items = 0;
    unsigned char* data = read_property(conn, window, kMenu, {XA_STRING, 8, kLongestRead, 1}, &items);
    // items stays 0 when the read fails, so *length becomes 0 together with a null result.
    if (length) *length = static_cast<int>(items);
    return reinterpret_cast<char*>(data);
}

Atom* MLGetMotifWmMessages(MLConnection* conn, Window window, int* count) {
    unsigned long items = 0;
    unsigned char* data = read_property(conn, window, kMessages, {XA_ATOM, 32, kLongestRead, 1}, &items);
    if (count) *count = static_cast<int>(items);
    return reinterpret_cast<Atom*>(data);
}

MLMotifWmInfo* MLGetMotifWmInfo(MLConnection* conn, Window window) {
    unsigned long items = 0;
    // Same check as for the hints, with 2 units and 2 items for the info struct.
    return reinterpret_cast<MLMotifWmInfo*>(read_property(conn, window, kInfo, {None, 32, 2, 2}, &items));
}

// Keyboard maps of a connection and the translation of key events into
// keysyms.
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "toolkit/display/connection.h"
#include "toolkit/display/keyboard.h"

namespace {

// Keysyms of the Latin-1 to Latin-4 sets.
bool in_latin_sets(KeySym k) {
    // Ranges of the Latin-1 to Latin-4 keysym sets. MLConvertCase converts case only inside them.
    return (k >= 0x20 && k <= 0xff) || (k >= 0x1a1 && k <= 0x1ff) || (k >= 0x2a1 && k <= 0x2fe) ||
           (k >= 0x3a2 && k <= 0x3fe);
}

const KeySym* row_of(MLConnection* conn, const XKeyEvent* event) {
    if (!conn || !conn->keysyms || conn->keysyms_per_keycode < 1) return nullptr;
    int keycode = static_cast<int>(event->keycode);
    if (keycode < conn->min_keycode || keycode > conn->max_keycode) return nullptr;
    // The table holds keysyms_per_keycode entries per keycode, starting at min_keycode. Example:
    // min 8, per 4, keycode 10 gives offset 8. The result is null without a table or for an
    // out-of-range keycode.
    return conn->keysyms + static_cast<long>(keycode - conn->min_keycode) * conn->keysyms_per_keycode;
}

KeySym second_of(MLConnection* conn, const KeySym* row) { return conn->keysyms_per_keycode > 1 ? row[1] : NoSymbol; }

KeySym upper_of(MLConnection* conn, KeySym keysym) {
    KeySym lower, upper;
    MLConvertCase(conn, keysym, &lower, &upper);
    return upper;
}

}  // namespace

MLConnection* MLRefreshKeyboardMapping(MLConnection* conn, XMappingEvent* event) {
    if (!conn || !conn->display) return conn;
    // A null event refreshes both maps. The old table is freed first, so a failed fetch leaves
    // keysyms null and per 0, and row_of then returns null.
    if (!event || event->request == MappingKeyboard) {
        if (conn->keysyms) XFree(conn->keysyms);
        conn->keysyms = nullptr;
        conn->keysyms_per_keycode = 0;
        int min_keycode = 0, max_keycode = 0, per = 0;
        XDisplayKeycodes(conn->display, &min_keycode, &max_keycode);
        KeySym* table =
            XGetKeyboardMapping(conn->display, static_cast<KeyCode>(min_keycode), max_keycode - min_keycode + 1, &per);
        if (table) {
            conn->keysyms = table;
            conn->keysyms_per_keycode = per;
            conn->min_keycode = min_keycode;
            conn->max_keycode = max_keycode;
        }
    }
    if (!event || event->request == MappingModifier) {
        if (conn->modifier_map) XFreeModifiermap(conn->modifier_map);
        conn->modifier_map = XGetModifierMapping(conn->display);
    }
    return conn;
}

KeySym MLEventToKeysym(MLConnection* conn, XKeyEvent* event) {
    const KeySym* row = row_of(conn, event);
    if (!row) return 0;
    KeySym second = second_of(conn, row);
    // Shift or Lock picks the second keysym when there is one. No case conversion is done, unlike
    // MLEventToStandardKeysym.
    if ((event->state & (ShiftMask | LockMask)) && second != NoSymbol) return second;
    return row[0];
}

KeySym MLEventToStandardKeysym(MLConnection* conn, XKeyEvent* event) {
    const KeySym* row = row_of(conn, event);
    if (!row) return 0;
    const KeySym first = row[0];
    const KeySym second = second_of(conn, row);
    const bool shift = event->state & ShiftMask;
    const bool lock = event->state & LockMask;
    KeySym result;
    if (!shift && !lock) {
        KeySym lower, upper;
        MLConvertCase(conn, first, &lower, &upper);
        // Unshifted, a key with only one keysym gives its lower case. Example: the row {XK_A,
        // NoSymbol} gives XK_a.
        result = second == NoSymbol ? lower : first;
    } else if (!lock) {
        result = second != NoSymbol ? second : upper_of(conn, first);
    } else {
        // Lock is Caps Lock: upper case, but with Lock alone a shifted symbol
        // that has no case of its own gives way to the first keysym.
        KeySym keysym = second != NoSymbol ? second : first;
        KeySym lower, upper;
        MLConvertCase(conn, keysym, &lower, &upper);
        // Example: on a key with '1' and '!', Lock alone picks '!', which differs from first and
        // has lower == upper, so the result falls back to the upper case of '1', which is '1'.
        if (!shift && keysym != first && (keysym != upper || lower == upper)) upper = upper_of(conn, first);
        result = upper;
    }
    // XK_VoidSymbol is reported as 0, the same as no translation.
    return result == XK_VoidSymbol ? 0 : result;
}

MLConnection* MLConvertCase(MLConnection* conn, KeySym keysym, KeySym* lower, KeySym* upper) {
    // Keysyms outside the Latin sets, or whose case pair leaves them, come back unchanged as both
    // lower and upper. Either output pointer may be null.
    KeySym l = keysym, u = keysym;
    if (in_latin_sets(keysym)) {
        KeySym xl, xu;
        XConvertCase(keysym, &xl, &xu);
        // Only pairs within the four Latin sets count.
        if (in_latin_sets(xl) && in_latin_sets(xu)) {
            l = xl;
            u = xu;
        }
    }
    if (lower) *lower = l;
    if (upper) *upper = u;
    return conn;
}

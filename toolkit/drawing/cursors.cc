// The five default cursors of a connection, from the standard cursor font.
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <X11/cursorfont.h>

#include "toolkit/display/connection.h"
#include "toolkit/drawing/drawing.h"

namespace {

// Glyphs in slot order: selector bit 1 << slot picks slot.
constexpr unsigned kGlyphs[5] = {XC_right_ptr, XC_left_ptr, XC_X_cursor, XC_xterm, XC_watch};

// The error handler only notes that a cursor failed; what to do about it
// is decided after the round trip, outside the handler.
Display* trapped_display = nullptr;
bool cursor_failed = false;
bool font_failed = false;

int note_cursor_error(Display* display, XErrorEvent* error) {
    if (display == trapped_display) {
        cursor_failed = true;
        font_failed = font_failed || error->request_code == X_OpenFont;
    }
    return 0;
}

void free_cursors(MLConnection* conn) {
    for (Cursor& cursor : conn->cursors) {
        if (cursor && conn->display) XFreeCursor(conn->display, cursor);
        cursor = None;
    }
}

}  // namespace

MLConnection* MLCreateDefaultCursors(MLConnection* conn) {
    if (!conn || !conn->display || conn->cursors_created) return conn;
    Display* display = conn->display;
    XSync(display, False);
    trapped_display = display;
    cursor_failed = font_failed = false;
    XErrorHandler previous = XSetErrorHandler(note_cursor_error);
    for (int i = 0; i < 5; i++) conn->cursors[i] = XCreateFontCursor(display, kGlyphs[i]);
    XSync(display, False);
    // A server without the cursor font: none of the five is trusted. The
    // ones that were made are freed while the handler still absorbs the
    // errors of those that were not.
    if (cursor_failed) {
        free_cursors(conn);
        XSync(display, False);
    }
    // Xlib keeps the id of the cursor font it tried to open and would close
    // it with the display, an error of its own; the font never existed.
    if (font_failed) {
        LockDisplay(display);
        display->cursor_font = None;
        UnlockDisplay(display);
    }
    XSetErrorHandler(previous);
    trapped_display = nullptr;
    conn->cursors_created = 1;
    return conn;
}

MLConnection* MLDestroyDefaultCursors(MLConnection* conn) {
    if (!conn) return conn;
    free_cursors(conn);
    conn->cursors_created = 1;
    return conn;
}

int MLGetDefaultCursor(MLConnection* conn, unsigned bits, unsigned long* mask, XSetWindowAttributes* attributes) {
    if (mask && (*mask & CWCursor)) return 1;
    if (!conn || !mask || !attributes) return 0;
    MLCreateDefaultCursors(conn);
    for (int i = 0; i < 5; i++) {
        if ((bits & (1u << i)) && conn->cursors[i]) {
            attributes->cursor = conn->cursors[i];
            *mask |= CWCursor;
            return 1;
        }
    }
    return 0;
}

/*
 * Holds the atom table and the Xlib property and message calls that zqsh uses with the terminal's
 * daemon. InternAtoms fills an array indexed by AtomIndex, and the other helpers take a display, a
 * window and one of those atoms. GetStringListProperty reads through GetPropertyAll, and
 * PutStringListProperty writes the same NUL-separated layout. The error recorder keeps the first X
 * error code in a file-level variable until TakeRecordedError clears it.
 */
#include "winshell/rex/rex_xprops.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>

#include "winshell/rex/rex_messages.h"

namespace rex {

// The names must stay in AtomIndex order, because the array XInternAtoms fills is read by those
// indexes.
const char* const kAtomNames[kAtomCount] = {
    "_VRN_ZQ_LOCK",   "_VRN_ZQSHD_WID",     "_VRN_ZQSH_WID",      "_VRN_ZQSH_CMD",  "_VRN_ZQSH_ARG",
    "_VRN_ZQSH_ENV",  "_VRN_ZQSH_LCK",      "_VRN_ZQSH_OPT",      "_VRN_ZQSH_SIG",  "_VRN_ZQSH_EXIT",
    "_VRN_ZQSH_HCMD", "_VRN_ZQSH_HARG",     "_VRN_ZQSH_HENV",     "_VRN_ZQSH_HLCK", "_VRN_SZQ_ADDRESS",
    "_VRN_ZQSH_KILL", "_VRN_ZQSH_HOST",     "_VRN_ZQSH_PORT",     "_VRN_LOW_MEM",   "_VRN_MEM_INFO",
    "_VRN_REXD_WID",  "_VRN_REXD_REQ_DATA", "_VRN_REXD_REP_DATA",
};

bool InternAtoms(Display* dpy, Atom atoms[kAtomCount]) {
    // Passing False for only-if-exists makes the server create any name it does not know yet. A
    // nonzero Status means every atom was returned.
    return XInternAtoms(dpy, const_cast<char**>(kAtomNames), kAtomCount, False, atoms) != 0;
}

Window CreateOwnWindow(Display* dpy, Window root) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // An InputOnly window needs depth 0 and border width 0, which the two zeros supply.
    return XCreateWindow(dpy, root, -10, -10, 10, 10, 0, 0, InputOnly, CopyFromParent, CWOverrideRedirect, &attributes);
}

long PropertyData::Item32(unsigned long i) const {
    long value = 0;
    // Xlib returns format-32 items as longs, so item i starts at i x sizeof(long). An index past
    // the end, or another format, yields 0.
    if (format == 32 && i < items) std::memcpy(&value, bytes.data() + i * sizeof(long), sizeof value);
    return value;
}

bool GetPropertyAll(Display* dpy, Window window, Atom property, bool remove, Atom type, PropertyData* out,
                    long max_bytes) {
    // XGetWindowProperty counts length in 32-bit units, so the first pass asks for 4096 bytes.
    long length = 1024;
    for (int pass = 0; pass < 2; ++pass) {
        Atom actual = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        int rc = XGetWindowProperty(dpy, window, property, 0, length, remove ? True : False, type, &actual, &format,
                                    &items, &after, &data);
        if (rc != Success || actual == None || (type != AnyPropertyType && actual != type)) {
            if (data) XFree(data);
            return false;
        }
        // Rereads once with room for the rest. A 10000-byte property leaves 5904 bytes after the
        // first pass, and 5908 / 4 + 1024 = 2501 units, which is 10004 bytes. With remove set, the
        // property is deleted only when nothing is left after the read, so the short first pass
        // leaves it in place. If the rest is max_bytes or more, the part already read is returned
        // as success.
        if (after > 0 && pass == 0 && static_cast<long>(after) < max_bytes) {
            XFree(data);
            length = static_cast<long>((after + 4) / 4) + 1024;
            continue;
        }
        // Bytes are kept per item at Xlib's client-side sizes: a long for format 32 and a short
        // for format 16.
        std::size_t unit = format == 32 ? sizeof(long) : format == 16 ? sizeof(short) : 1;
        out->type = actual;
        out->format = format;
        out->items = items;
        out->bytes.assign(data, data + items * unit);
        XFree(data);
        return true;
    }
    return false;
}

std::vector<std::string> GetStringListProperty(Display* dpy, Window window, Atom property) {
    std::vector<std::string> list;
    PropertyData data;
    // Empty strings between NULs are kept, so "a\0\0b" gives "a", "" and "b". The lone NUL written
    // for an empty list reads back as one empty string.
    if (!GetPropertyAll(dpy, window, property, false, XA_STRING, &data) || data.format != 8) return list;
    std::string current;
    for (unsigned char c : data.bytes) {
        if (c == 0) {
            list.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(c));
        }
    }
    if (!current.empty()) list.push_back(current);
    return list;
}

void PutStringListProperty(Display* dpy, Window window, Atom property, const std::vector<std::string>& strings) {
    // Deleting first makes the appends below build the list from nothing.
    XDeleteProperty(dpy, window, property);
    static const unsigned char kNul = 0;
    if (strings.empty()) {
        XChangeProperty(dpy, window, property, XA_STRING, 8, PropModeAppend, &kNul, 1);
        return;
    }
    for (const std::string& s : strings) {
        XChangeProperty(dpy, window, property, XA_STRING, 8, PropModeAppend,
                        reinterpret_cast<const unsigned char*>(s.c_str()), static_cast<int>(s.size() + 1));
    }
}

void PutInteger(Display* dpy, Window window, Atom property, long value) {
    XChangeProperty(dpy, window, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

void SendClientMessage(Display* dpy, Window window, Atom type, long value) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = value;
    // With an event mask of 0, the event goes to the client that created the window.
    if (!XSendEvent(dpy, window, False, 0, &event)) Warning("XSendEvent: conversion to wire protocol format failed");
}

namespace {
int recorded_error = 0;
int RecordError(Display*, XErrorEvent* event) {
    // Later errors are dropped until the code is taken.
    if (!recorded_error) recorded_error = event->error_code;
    return 0;
}
}  // namespace

void InstallErrorRecorder() { XSetErrorHandler(RecordError); }

// An error only reaches the recorder once Xlib has read it from the server, which can be well
// after the request that caused it.
int TakeRecordedError() {
    int e = recorded_error;
    recorded_error = 0;
    return e;
}

}  // namespace rex

// X error printing, the toolkit's two error handlers and the shape query.
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <X11/extensions/shape.h>

#include <cstdio>
#include <cstring>

#include "toolkit/display/connection.h"
#include "toolkit/display/xerror_print.h"
#include "toolkit/runtime/messages.h"

namespace {

constexpr int kTextSize = 256;

// The one numeric conversion of a format ("%d", "%lu", "0x%x" ...) and its
// length modifier; false when the format asks for anything else.
bool one_number(const char* format, char* conversion, int* longs) {
    // Skips "%%" and any flags, width and precision, and accepts only d, i, u, x, X and o with at
    // most two 'l's. Example: "Value 0x%x" gives 'x' and 0 longs, so true. A text with two
    // conversions, or with "%s", gives false.
    int found = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        if (*++p == '%') continue;
        while (*p && strchr("#0- +'.123456789", *p)) ++p;
        int l = 0;
        while (*p == 'l') ++p, ++l;
        if (!*p || !strchr("diuxXo", *p) || l > 2) return false;
        *conversion = *p;
        *longs = l;
        ++found;
    }
    return found == 1;
}

// Prints one line part with a number, worded by the X error database when
// its text asks for exactly one number (with the argument type its format
// wants), else by the built-in wording.
void print_number(Display* display, FILE* stream, const char* key, const char* fallback, unsigned long value) {
    char format[kTextSize], conversion;
    int longs = 0;
    XGetErrorDatabaseText(display, "XlibMessage", key, fallback, format, sizeof format);
    // Database text is used only when it has a single numeric conversion; otherwise the built-in
    // fallback is used, so the argument type always comes from the format actually printed.
    if (!one_number(format, &conversion, &longs)) {
        snprintf(format, sizeof format, "%s", fallback);
        one_number(format, &conversion, &longs);
    }
    bool is_signed = conversion == 'd' || conversion == 'i';
    // Casts the value to the width and signedness the conversion expects. Example: "%lu" has longs
    // 1 and is unsigned, so it passes unsigned long unchanged.
    if (longs == 2)
        is_signed ? fprintf(stream, format, static_cast<long long>(value))
                  : fprintf(stream, format, static_cast<unsigned long long>(value));
    else if (longs == 1)
        is_signed ? fprintf(stream, format, static_cast<long>(value)) : fprintf(stream, format, value);
    else
        is_signed ? fprintf(stream, format, static_cast<int>(value))
                  : fprintf(stream, format, static_cast<unsigned>(value));
}

// The extension whose requests use this major opcode, among those the client
// has initialised.
_XExtension* extension_of_request(Display* display, int major) {
    for (_XExtension* ext = display->ext_procs; ext; ext = ext->next)
        if (ext->codes.major_opcode == major) return ext;
    return nullptr;
}

// The extension whose error range holds this code: the largest first error
// not above it.
_XExtension* extension_of_error(Display* display, int code) {
    // Example: extensions with first errors 128 and 140 and code 142 give the second extension,
    // and the key below then uses error number 2.
    _XExtension* best = nullptr;
    for (_XExtension* ext = display->ext_procs; ext; ext = ext->next)
        if (ext->codes.first_error && ext->codes.first_error <= code &&
            (!best || ext->codes.first_error > best->codes.first_error))
            best = ext;
    return best;
}

}  // namespace

int MLPrintDefaultErrorMessage(Display* display, XErrorEvent* error, FILE* stream) {
    char text[kTextSize], heading[kTextSize], name[kTextSize];
    XGetErrorText(display, error->error_code, text, sizeof text);
    // The error also goes to the message system, before and apart from the stream output.
    msg_print(msg_UI, 0, MSG_UI_XERROR, text, static_cast<int>(error->request_code),
              static_cast<int>(error->minor_code), error->resourceid);

    XGetErrorDatabaseText(display, "XlibMessage", "XError", "X Error", heading, sizeof heading);
    fprintf(stream, "%s:  %s\n  ", heading, text);
    print_number(display, stream, "MajorCode", "Request Major code %d", error->request_code);
    _XExtension* request_ext = nullptr;
    // Core requests below 128 are named from the XRequest database by number. Extension requests
    // are named by matching the major opcode against initialised extensions.
    if (error->request_code < 128) {
        char number[16];
        snprintf(number, sizeof number, "%d", error->request_code);
        XGetErrorDatabaseText(display, "XRequest", number, "", name, sizeof name);
    } else {
        request_ext = extension_of_request(display, error->request_code);
        snprintf(name, sizeof name, "%s", request_ext && request_ext->name ? request_ext->name : "");
    }
    fprintf(stream, " (%s)\n", name);
    // Only extension requests have a meaningful minor code, so it is printed just for them.
    if (error->request_code >= 128) {
        fputs("  ", stream);
        print_number(display, stream, "MinorCode", "Request Minor code %d", error->minor_code);
        if (request_ext && request_ext->name) {
            char key[kTextSize];
            snprintf(key, sizeof key, "%s.%d", request_ext->name, error->minor_code);
            XGetErrorDatabaseText(display, "XRequest", key, "", name, sizeof name);
            fprintf(stream, " (%s)", name);
        }
        fputs("\n", stream);
    }

    if (error->error_code >= 128) {
        // Extensions print their own details; then the database's text for
        // the extension's error, when there is one.
        for (_XExtension* ext = display->ext_procs; ext; ext = ext->next)
            if (ext->error_values) (*ext->error_values)(display, error, stream);
        if (_XExtension* ext = extension_of_error(display, error->error_code); ext && ext->name) {
            char key[kTextSize];
            snprintf(key, sizeof key, "%s.%d", ext->name, error->error_code - ext->codes.first_error);
            XGetErrorDatabaseText(display, "XProtoError", key, "", name, sizeof name);
            if (name[0]) {
                // The text carries the bad value when it asks for one number.
                char conversion;
                int longs;
                fputs("  ", stream);
                if (one_number(name, &conversion, &longs))
                    print_number(display, stream, "", name, error->resourceid);
                else
                    fputs(name, stream);
                fputs("\n", stream);
            }
        }
    } else {
        const char* key = nullptr;
        const char* fallback = nullptr;
        // Only these core errors carry a value or resource ID worth printing; the rest print only
        // serials.
        switch (error->error_code) {
        case BadValue:
            key = "Value";
            fallback = "Value 0x%x";
            break;
        case BadAtom:
            key = "AtomID";
            fallback = "AtomID 0x%x";
            break;
        case BadWindow:
        case BadPixmap:
        case BadCursor:
        case BadFont:
        case BadDrawable:
        case BadColor:
        case BadGC:
        case BadIDChoice:
            key = "ResourceID";
            fallback = "ResourceID 0x%x";
            break;
        default: break;
        }
        if (key) {
            fputs("  ", stream);
            print_number(display, stream, key, fallback, error->resourceid);
            fputs("\n", stream);
        }
    }
    fputs("  ", stream);
    print_number(display, stream, "ErrorSerial", "Error Serial #%d", error->serial);
    fputs("\n  ", stream);
    // The serial of the last request sent, one below the next one.
    print_number(display, stream, "CurrentSerial", "Current Serial #%d", NextRequest(display) - 1);
    fputs("\n", stream);
    fflush(stream);
    // 0 for BadImplementation, 1 for any other error.
    return error->error_code == BadImplementation ? 0 : 1;
}

int MLIgnoreErrorHandler(Display* display, XErrorEvent* error) {
    MLPrintDefaultErrorMessage(display, error, stderr);
    // Prints every error but always returns 0.
    return 0;
}

int MLSimpleErrorHandler(Display* display, XErrorEvent* error) {
    // Windows that vanished between our request and the server's answer.
    if ((error->error_code == BadWindow &&
         (error->request_code == X_GetWindowAttributes || error->request_code == X_QueryTree)) ||
        (error->error_code == BadDrawable && error->request_code == X_GetGeometry))
        return 0;
    return MLPrintDefaultErrorMessage(display, error, stderr);
}

int MLQueryShapeExtension(MLConnection* conn, int* event_base, int* error_base) {
    int ev = 0, err = 0;
    // When the extension is absent, all stored bases are 0. The stored event type is the event
    // base plus one.
    conn->shape_present = XShapeQueryExtension(conn->display, &ev, &err) ? 1 : 0;
    conn->shape_event_base = conn->shape_present ? ev : 0;
    conn->shape_error_base = conn->shape_present ? err : 0;
    conn->shape_event_type = conn->shape_present ? ev + 1 : 0;
    if (event_base) *event_base = conn->shape_event_base;
    if (error_base) *error_base = conn->shape_error_base;
    return conn->shape_present;
}

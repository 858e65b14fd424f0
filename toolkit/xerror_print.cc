// X error printing, the toolkit's two error handlers and the shape query.
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <X11/extensions/shape.h>

#include <cstdio>
#include <cstring>

#include "toolkit/connection.h"
#include "toolkit/messages.h"

namespace {

// Size of every text, format and name buffer here, and the limit passed to the error database
// lookups.
constexpr int kTextSize = 256;

// The conversions of a printf format, "%%" skipped: "d", "x", "s", ...
void conversions(const char* format, char* out, size_t size) {
    // Example: "Request Major code %d" gives "d", "%lx %s" gives "xs", and "100%%" gives "". At
    // most size - 1 letters are kept.
    size_t n = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && strchr("#0- +'lhjztL.123456789", *p)) ++p;
        // A lone "%" at the end of the format ends the scan.
        if (!*p) break;
        if (n + 1 < size) out[n++] = *p;
    }
    out[n] = '\0';
}

// A database text is used as a format only when it asks for the same
// arguments as the built-in default; a broken entry cannot misread them.
const char* message_format(Display* display, const char* name, const char* fallback, char* buffer) {
    // The lookup copies the fallback into the buffer when the XlibMessage database has no entry
    // for this name.
    XGetErrorDatabaseText(display, "XlibMessage", name, fallback, buffer, kTextSize);
    char got[8], want[8];
    conversions(buffer, got, sizeof got);
    conversions(fallback, want, sizeof want);
    // Example: an entry "Request Major code %s" yields "s" against the default's "d", so the
    // built-in default is used and the number is never read as a string.
    return strcmp(got, want) == 0 ? buffer : fallback;
}

// The extension whose requests use this major opcode, among those the client
// has initialised.
_XExtension* extension_of_request(Display* display, int major) {
    // Requests with a major opcode of 128 or more belong to extensions; this looks for the one
    // that owns the opcode.
    for (_XExtension* ext = display->ext_procs; ext; ext = ext->next)
        if (ext->codes.major_opcode == major) return ext;
    return nullptr;
}

// The extension whose error range holds this code: the largest first error
// not above it.
_XExtension* extension_of_error(Display* display, int code) {
    // A first_error of 0 means the extension defines no errors, so it is skipped. Example: with
    // first errors 140 and 150, code 152 gives the second extension.
    _XExtension* best = nullptr;
    for (_XExtension* ext = display->ext_procs; ext; ext = ext->next)
        if (ext->codes.first_error && ext->codes.first_error <= code &&
            (!best || ext->codes.first_error > best->codes.first_error))
            best = ext;
    return best;
}

}  // namespace

// Always writes the error, major-code, serial and current-serial lines. It returns 0 only for
// BadImplementation and 1 for every other code.
int MLPrintDefaultErrorMessage(Display* display, XErrorEvent* error, FILE* stream) {
    char text[kTextSize], format[kTextSize], name[kTextSize];
    XGetErrorText(display, error->error_code, text, sizeof text);
    // Besides the stream, the error is also reported through the message system along with the
    // request codes and resource id.
    msg_print(msg_UI, 0, MSG_UI_XERROR, text, static_cast<int>(error->request_code),
              static_cast<int>(error->minor_code), error->resourceid);

    fprintf(stream, "%s:  %s\n  ", message_format(display, "XError", "X Error", format), text);
    fprintf(stream, message_format(display, "MajorCode", "Request Major code %d", format), error->request_code);
    _XExtension* request_ext = nullptr;
    // Core request names come from the XRequest database, keyed by the decimal opcode. An
    // extension request is named after its extension, or left empty when none matches.
    if (error->request_code < 128) {
        char number[16];
        snprintf(number, sizeof number, "%d", error->request_code);
        XGetErrorDatabaseText(display, "XRequest", number, "", name, sizeof name);
    } else {
        request_ext = extension_of_request(display, error->request_code);
        snprintf(name, sizeof name, "%s", request_ext && request_ext->name ? request_ext->name : "");
    }
    fprintf(stream, " (%s)\n", name);
    // Only extension requests carry a meaningful minor code. Its name is looked up under
    // "Extension.minor".
    if (error->request_code >= 128) {
        fputs("  ", stream);
        fprintf(stream, message_format(display, "MinorCode", "Request Minor code %d", format), error->minor_code);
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
        // The database key is the extension name followed by the error's offset from its first
        // error. Example: first error 150 and code 152 give "Name.2".
        if (_XExtension* ext = extension_of_error(display, error->error_code); ext && ext->name) {
            char key[kTextSize];
            snprintf(key, sizeof key, "%s.%d", ext->name, error->error_code - ext->codes.first_error);
            XGetErrorDatabaseText(display, "XProtoError", key, "", name, sizeof name);
            if (name[0]) {
                // The text carries the bad value when it asks for one number.
                char got[8];
                conversions(name, got, sizeof got);
                fputs("  ", stream);
                // The text is used as a format only when it asks for exactly one integer, which is
                // then filled with the bad value. Any other text is printed as it is, so no
                // conversion can read a missing argument.
                if (strlen(got) == 1 && strchr("dxuX", got[0]))
                    fprintf(stream, name, static_cast<unsigned>(error->resourceid));
                else
                    fputs(name, stream);
                fputs("\n", stream);
            }
        }
    } else {
        const char* key = nullptr;
        const char* fallback = nullptr;
        // Among core errors, only value, atom and resource errors report the offending value;
        // every other core code prints no detail line.
        switch (error->error_code) {
        case BadValue: key = "Value"; fallback = "Value 0x%x"; break;
        case BadAtom: key = "AtomID"; fallback = "AtomID 0x%x"; break;
        case BadWindow: case BadPixmap: case BadCursor: case BadFont: case BadDrawable:
        case BadColor: case BadGC: case BadIDChoice:
            key = "ResourceID"; fallback = "ResourceID 0x%x"; break;
        default: break;
        }
        if (key) {
            fputs("  ", stream);
            fprintf(stream, message_format(display, key, fallback, format),
                    static_cast<unsigned>(error->resourceid));
            fputs("\n", stream);
        }
    }
    fputs("  ", stream);
    fprintf(stream, message_format(display, "ErrorSerial", "Error Serial #%d", format),
            static_cast<int>(error->serial));
    fputs("\n  ", stream);
    fprintf(stream, message_format(display, "CurrentSerial", "Current Serial #%d", format),
            static_cast<int>(NextRequest(display) - 1));
    fputs("\n", stream);
    fflush(stream);
    return error->error_code == BadImplementation ? 0 : 1;
}

int MLIgnoreErrorHandler(Display* display, XErrorEvent* error) {
    MLPrintDefaultErrorMessage(display, error, stderr);
    // Prints the error but never aborts the program.
    return 0;
}

// These request and error pairs mean the window went away before the server answered. They are
// dropped without printing, and every other error is printed.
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
    // When the extension is absent, all the base and type fields are 0. Both output pointers may
    // be null.
    conn->shape_present = XShapeQueryExtension(conn->display, &ev, &err) ? 1 : 0;
    conn->shape_event_base = conn->shape_present ? ev : 0;
    conn->shape_error_base = conn->shape_present ? err : 0;
    conn->shape_event_type = conn->shape_present ? ev + 1 : 0;
    if (event_base) *event_base = conn->shape_event_base;
    if (error_base) *error_base = conn->shape_error_base;
    return conn->shape_present;
}

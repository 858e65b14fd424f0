// Builds the display's resource database from all its sources when a
// connection is made: the caller's lines, the server's and the screen's
// resource strings, the named resource files and XENVIRONMENT.
#include "toolkit/display/connection.h"
#include "toolkit/resources/resources.h"
#include "toolkit/resources/toolkit_strings.h"

#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Last: it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

// Room for an expanded file name, terminator included.
constexpr int kPathBufferSize = 256;
// Resource files are small; anything larger is not one.
constexpr off_t kResourceFileLimit = 1 << 20;

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

// Reads a resource file into a database. Only a regular file of bounded
// size is read: a FIFO, a device or a directory named by a resource is
// refused without blocking. The bytes are parsed as read, so the file
// cannot change between the check and the parse.
XrmDatabase read_resource_file(const char* path) {
    if (!path || !*path) return nullptr;
    Descriptor file{open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    struct stat facts;
    if (file.fd < 0 || fstat(file.fd, &facts) != 0 || !S_ISREG(facts.st_mode) || facts.st_size > kResourceFileLimit)
        return nullptr;
    std::string text;
    text.reserve(static_cast<size_t>(facts.st_size));
    char chunk[16384];
    for (;;) {
        ssize_t n = read(file.fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return nullptr;
        if (n == 0) break;
        text.append(chunk, static_cast<size_t>(n));
        if (text.size() > static_cast<size_t>(kResourceFileLimit)) return nullptr;  // grew past the limit since fstat
    }
    return XrmGetStringDatabase(text.c_str());
}

// Merges source into the display's database, which exists by now and
// stays the same object; source is consumed.
void merge_into_display(Display* display, XrmDatabase source) {
    XrmDatabase target = XrmGetDatabase(display);
    if (source && target)
        XrmMergeDatabases(source, &target);
    else if (source)
        XrmDestroyDatabase(source);
}

// Gives a database made here to the display, which then frees it when it
// is closed, as it does the database it makes for itself.
void give_to_display(Display* display, XrmDatabase database) {
    XrmSetDatabase(display, database);
    LockDisplay(display);
    display->flags = display->flags | XlibDisplayDfltRMDB;  // flags is volatile
    UnlockDisplay(display);
}

// Expands pattern and merges the file it names; false when nothing loaded.
bool merge_file_pattern(Display* display, const char* pattern, const char* class_name) {
    char path[kPathBufferSize];
    if (!ml_expand_path(pattern, class_name, path, sizeof path)) return false;
    XrmDatabase file = read_resource_file(path);
    if (!file) return false;
    merge_into_display(display, file);
    return true;
}

// The non-empty String value of name.<resource> (Class.<ResourceClass>),
// copied because a later merge may replace the entry it points into.
std::string query_file_name(MLConnection* conn, const char* resource, const char* resource_class) {
    XrmDatabase database = XrmGetDatabase(conn->display);
    XrmQuark names[] = {conn->name_quark, XrmStringToQuark(resource), NULLQUARK};
    XrmQuark classes[] = {conn->class_quark, XrmStringToQuark(resource_class), NULLQUARK};
    XrmRepresentation type = NULLQUARK;
    XrmValue value{};
    if (!database || !XrmQGetResource(database, names, classes, &type, &value) || type != conn->string_quark ||
        !value.addr)
        return {};
    return std::string(value.addr);
}

}  // namespace

char* ml_expand_path(const char* pattern, const char* class_name, char* buffer, int size) {
    if (!pattern || !class_name || !buffer || size < 2) return nullptr;
    const int limit = size - 1;
    int length = 0;
    auto put = [&](char c) {
        if (length < limit) buffer[length++] = c;
    };
    for (const char* p = pattern; *p && length < limit; p++) {
        if (*p != '%') {
            put(*p);
            continue;
        }
        char directive = *++p;
        if (!directive) break;  // a lone '%' at the end is dropped
        if (directive == 'N' || directive == 'n') {
            for (const char* c = class_name; *c; c++) put(*c);
        } else {
            put(directive);  // "%%" and "%x" give the second character
        }
    }
    buffer[length] = '\0';
    return buffer;
}

MLConnection* MLInitResources(MLConnection* conn, const char* name, const char* class_name, const char* const* lines) {
    if (!conn || !conn->display) return conn;
    Display* display = conn->display;

    const char* server_string = XResourceManagerString(display);
    char* screen_string = XScreenResourceString(ScreenOfDisplay(display, conn->screen));
    XrmInitialize();
    conn->name_quark = name ? XrmStringToQuark(name) : NULLQUARK;
    conn->class_quark = class_name ? XrmStringToQuark(class_name) : NULLQUARK;
    conn->string_quark = XrmStringToQuark("String");

    // Lines go into the display's database in place; only a database made
    // here is handed over.
    XrmDatabase database = XrmGetDatabase(display);
    const bool made_here = database == nullptr;
    for (int i = 0; lines && lines[i]; i++) XrmPutLineResource(&database, lines[i]);
    if (!database) database = XrmGetStringDatabase("");
    if (made_here) give_to_display(display, database);

    if (server_string) merge_into_display(display, XrmGetStringDatabase(server_string));
    if (screen_string) {
        merge_into_display(display, XrmGetStringDatabase(screen_string));
        XFree(screen_string);
    }

    const char* file_class = class_name ? class_name : "";
    std::string resource_file = query_file_name(conn, "resourceFile", "ResourceFile");
    if (!resource_file.empty()) merge_file_pattern(display, resource_file.c_str(), file_class);

    // The defaults file falls back to the application defaults directory and
    // then to XAPPLRESDIR, whose value is glued to the class without a '/'.
    std::string defaults_file = query_file_name(conn, "xdefaultsFile", "ResourceFile");
    if (!defaults_file.empty() && defaults_file != resource_file &&
        !merge_file_pattern(display, defaults_file.c_str(), file_class) &&
        !merge_file_pattern(display, (std::string(mlsi_qorUnixAppDefaultsDir) + "%N").c_str(), file_class)) {
        if (const char* user_dir = getenv("XAPPLRESDIR"))
            merge_file_pattern(display, (std::string(user_dir) + "%N").c_str(), file_class);
    }

    if (const char* environment_file = getenv("XENVIRONMENT"))
        merge_into_display(display, read_resource_file(environment_file));
    return conn;
}

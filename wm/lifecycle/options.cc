// Command-line options: validated in full on the first pass, turned into
// resources on the second, after the resource files were merged.
#include <cstdio>

#include "wm/lifecycle/wm.h"

namespace {

// wm_usage prints these one per line, then a blank line.
const char* const usage_lines[] = {
    "-bs                       turn backing store on for frames",
    "-bw number                border width around frames",
    "-display dpy              run window manager on indicated display",
    "-fn font                  font to use for titlebars",
    "-ib                       use the icon box",
    "-id direction             icon arrangement direction",
    "-ifn font                 font to use for icons",
    "-kf policy                keyboard focus policy to use",
    "-ko num                   number of pixels to keep on screen",
    "-nostip                   avoid stippling for titles and icons",
    "-pack                     pack icons",
    "-xrm resourcestring       resources for setting options",
    "-f file                   rc file to read",
    "-monitor                  monitor client behavior",
    "-launch                   run launcher daemon",
};

// Walks the arguments; only the pass that owns a target writes it.
struct OptionPass {
    int argc;
    char** argv;
    // This is null on the first pass, so resource() writes nothing there. That pass still calls
    // value() and usage(), so every option is checked before any resources exist.
    XrmDatabase* database;      // second pass
    const char** display_name;  // first pass
    int* synchronous;           // first pass
    // Starts at 1 to skip the program name; value() moves it past an option's argument.
    int index = 1;

    [[noreturn]] void usage() const { wm_usage(argv[0]); }

    // An option that needs a value but comes last, such as a trailing "-bw", prints the usage and
    // exits.
    const char* value() {
        if (index + 1 >= argc) usage();
        return argv[++index];
    }

    void resource(const char* name, const char* text) const {
        if (database) wm_put_option_resource(database, name, text);
    }

    // Only the second letter, and sometimes the third, is looked at. "-display", "-d" and "-dummy"
    // all take the next word as the display. "-fn" gives the font, and any other "-f" word gives
    // the config file.
    void option(const char* arg) {
        switch (arg[1]) {
        case 'b':
            if (arg[2] == 's')
                resource("backingStore", "on");
            else if (arg[2] == 'w')
                resource("borderWidth", value());
            else
                usage();
            break;
        case 'd': {
            const char* name = value();
            if (display_name) *display_name = name;
            break;
        }
        case 'f':
            if (arg[2] == 'n')
                resource("font", value());
            else
                resource("configFile", value());
            break;
        case 'i':
            if (arg[2] == 'b')
                resource("useIconBox", "on");
            else if (arg[2] == 'd')
                resource("iconDirection", value());
            else if (arg[2] == 'f')
                resource("iconFont", value());
            else
                usage();
            break;
        case 'k': {
            // So "-kx 5" consumes the 5 and then exits through usage.
            const char* text = value();  // taken before the third letter is looked at
            if (arg[2] == 'f')
                resource("keyboardFocusPolicy", text);
            else if (arg[2] == 'o')
                resource("keepOnScreen", text);
            else
                usage();
            break;
        }
        // Takes no argument and sets nothing.
        case 'l': break;  // the launcher service is always on
        // The flag is set on both passes; setting it a second time changes nothing.
        case 'm':
            if (arg[2] != 'o') usage();
            wm_monitor_clients = 1;
            break;
        case 'n': resource("stippleIcons", "off"); break;
        case 'p': resource("packIcons", "on"); break;
        // Any word starting with -s sets synchronous, but only on the first pass, where the
        // pointer is non-null.
        case 's':
            if (synchronous) *synchronous = 1;
            break;
        case 'v': wm_verbose = 1; break;
        case 'x': {
            const char* line = value();
            // The -xrm text goes into the database verbatim as a resource line.
            if (database) XrmPutLineResource(database, line);
            break;
        }
        default: usage();
        }
    }
};

}  // namespace

// A null program name falls back to qorwm. Always ends with wm_exit(1), which closes the display
// first.
void wm_usage(const char* program_name) {
    std::fprintf(stderr, "usage:  %s [-options ...]\n\n", program_name ? program_name : wm_program_name);
    std::fprintf(stderr, "where options include:\n");
    for (const char* line : usage_lines) std::fprintf(stderr, "    %s\n", line);
    std::fprintf(stderr, "    %s\n", "");
    wm_exit(1);
}

// Stores the value under qorwm*name, with the program name bound tightly and the option loosely.
// For example, "-bw 2" becomes qorwm*borderWidth: 2.
void wm_put_option_resource(XrmDatabase* database, const char* name, const char* value) {
    XrmBinding bindings[2] = {XrmBindTightly, XrmBindLoosely};
    XrmQuark quarks[3] = {XrmStringToQuark(wm_program_name), XrmStringToQuark(name), NULLQUARK};
    XrmQPutStringResource(database, bindings, quarks, value);
}

// Every word must start with '-', and a bare word calls usage. The same arguments are walked once
// with a null database to check them, then again with the database to write them.
void wm_parse_options(int argc, char** argv, XrmDatabase* database, const char** display_name, int* synchronous) {
    OptionPass pass{argc, argv, database, display_name, synchronous};
    for (; pass.index < argc; ++pass.index) {
        const char* arg = argv[pass.index];
        if (arg[0] != '-') pass.usage();
        pass.option(arg);
    }
}

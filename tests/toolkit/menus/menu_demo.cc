// A small toolkit program for the menu tests and the benchmark: a shell
// with a menu bar (Edit, View), three menu buttons (File with titles,
// separators, a cascade, toggle and radio entries; Tools, pinnable; Big,
// 30 entries with a cascade) and a root menu posted on request. It prints
// one line per callback and answers commands read from a FIFO:
//   post-root X Y      post the root menu at (X, Y) as posted at the pointer
//   destroy-root       free the root menu (posted or not)
//   destroy-button NAME  destroy a menu button
//   position NAME X Y  MLPositionMenu, then print where the menu went
//   cancel-bar         MLMenuBarCancel
//   sync               print "synced" (a barrier for the test)
// Output lines: "window NAME 0x..", "ready", "activate NAME",
// "select NAME INDEX", "pin NAME 0x..", "position NAME X Y", "synced".
// With -quiet the activate and select lines are left out, so that a
// benchmark's posts write nothing to the pipe it reads.
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/display/connection.h"
#include "toolkit/display/keyboard.h"
#include "toolkit/events/events.h"
#include "toolkit/menus/menu.h"
#include "toolkit/object/object_private.h"
#include "toolkit/shell/motif_hints.h"
#include "toolkit/shell/shell.h"

namespace {

// The single connection, set in main before any callback or command can run. In the maps below, a
// slot set to nullptr marks a menu or button already freed, so later lookups skip it.
MLConnection* conn = nullptr;
std::map<std::string, MLMenu*> menus;
std::map<std::string, MLObject*> buttons;
MLObject* bar = nullptr;
// Bytes of a command whose newline has not arrived yet, kept across reads until the rest comes.
std::string control_line;
bool quiet = false;

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Each line gets its newline and is flushed at once, because the test waits on the pipe for
// "line\n" and would otherwise see nothing until the buffer filled.
void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    putchar('\n');
    fflush(stdout);
}

// Finds a menu's name by pointer. A menu that matches no slot but is the pinned copy of a live
// menu is reported as "copy". Anything else prints "?".
const char* name_of(MLObject* menu) {
    for (auto& [name, m] : menus)
        if (m == menu) return name.c_str();
    for (auto& [name, m] : menus)
        if (m && m->pinned == menu) return "copy";
    return "?";
}

// Builds one change record for MLSetMenuEntries, with the entry's index carried in y. Label and
// state are always marked as changed; right text and submenu only when given. For example,
// entry(4, "More", 0x21, "->", more) marks all four.
MLMenuEntry entry(int index, const char* label, uint8_t state, const char* right = nullptr, MLMenu* sub = nullptr) {
    MLMenuEntry e{};
    e.y = static_cast<int16_t>(index);
    e.label = const_cast<char*>(label);
    e.right_text = const_cast<char*>(right);
    e.submenu = sub;
    e.state = state;
    e.kind = MLChangeLabel | MLChangeState | (right ? MLChangeRightText : 0) | (sub ? MLChangeSubmenu : 0);
    return e;
}

// Toggles flip, radios pick one of their pair: the application's part.
void update_indicators(MLMenu* menu, int index) {
    // Only the file menu has indicator entries: 6 is the toggle, 7 and 8 the radio pair. Labels
    // are copied from the current entries so that only the state changes.
    if (menu != menus["file"]) return;
    MLMenuEntry* e = menu->entries;
    std::vector<MLMenuEntry> changes;
    if (index == 6) changes.push_back(entry(6, e[6].label, static_cast<uint8_t>(e[6].state ^ MLEntryOn)));
    if (index == 7 || index == 8) {
        // Both radio entries are rewritten in one MLSetMenuEntries call: the chosen one gets 0x85
        // and the other 0x81, so the pair never shows two or none.
        changes.push_back(entry(7, e[7].label, static_cast<uint8_t>(index == 7 ? 0x85 : 0x81)));
        changes.push_back(entry(8, e[8].label, static_cast<uint8_t>(index == 8 ? 0x85 : 0x81)));
    }
    if (!changes.empty()) MLSetMenuEntries(menu, changes.data(), static_cast<int>(changes.size()));
}

MLObject* on_select(MLObject* menu, XEvent*, intptr_t index) {
    if (!quiet) say("select %s %d", name_of(menu), static_cast<int>(index));
    // The select line is printed even for a negative index or MLMenuNoEntry, but only a real entry
    // can change indicators.
    if (index >= 0 && index != MLMenuNoEntry) update_indicators(static_cast<MLMenu*>(menu), static_cast<int>(index));
    return menu;
}

MLObject* on_activate(MLObject* menu, XEvent*, intptr_t) {
    if (!quiet) say("activate %s", name_of(menu));
    return menu;
}

// What a window manager's pin callback does: place the copy where the
// release was, size it without the pin line and ask for a title bar.
MLObject* on_pin(MLObject* object, XEvent* event, intptr_t) {
    auto* copy = static_cast<MLMenu*>(object);
    // A copy without a window gets nothing to position or hint.
    if (!copy->window) return object;
    // Only a release event carries a root position. From any other event the copy stays where the
    // toolkit put it.
    if (event && event->type == ButtonRelease)
        MLPositionMenu(copy, static_cast<int16_t>(event->xbutton.x_root), static_cast<int16_t>(event->xbutton.y_root));
    MLMotifWmHints hints{3, 0xa4, 0x1a, 0};
    MLSetMotifWmHints(conn, copy->window, &hints);
    XSizeHints size{};
    // The copy's x and y are read after MLPositionMenu, so the hints carry the position that call
    // chose.
    size.flags = USPosition | USSize;
    size.x = copy->x;
    size.y = copy->y;
    XSetWMNormalHints(conn->display, copy->window, &size);
    // Reports the menu the copy was pinned from, not the copy itself.
    say("pin %s 0x%lx", name_of(copy->master), copy->window);
    return object;
}

MLMenu* make_menu(const char* name, std::vector<MLMenuEntry> entries, std::vector<MLArg> extra = {}) {
    // Both callbacks come first, then the caller's extra arguments, and the entry count last.
    // MLSetMenuEntries then fills in those entries.
    std::vector<MLArg> args = {{MLArgCallback, reinterpret_cast<intptr_t>(on_select)},
                               {MLArgActivateCallback, reinterpret_cast<intptr_t>(on_activate)},
                               {MLArgIndicatorSize, -1}};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back({MLArgEntryCount, static_cast<intptr_t>(entries.size())});
    auto* menu = static_cast<MLMenu*>(MLCreateMenu(conn, nullptr, args.data(), static_cast<int>(args.size())));
    // The program cannot run without all its menus, so it exits at once.
    if (!menu) {
        fprintf(stderr, "menu_demo: cannot make menu %s\n", name);
        exit(1);
    }
    MLSetMenuEntries(menu, entries.data(), static_cast<int>(entries.size()));
    _MLManageObject(menu, 0);
    menus[name] = menu;
    return menu;
}

MLObject* make_button(const char* name, MLObject* parent, const char* label, MLMenu* menu, int x, int y) {
    MLArg args[] = {{MLArgLabel, reinterpret_cast<intptr_t>(label)},
                    {MLArgMenu, reinterpret_cast<intptr_t>(menu)},
                    {MLArgX, x},
                    {MLArgY, y}};
    MLObject* button = MLCreateMenuButton(conn, parent, args, 4);
    // The button holds the menu from here on.
    MLFreeMenu(menu);
    buttons[name] = button;
    return button;
}

// Unknown verbs are ignored, and missing numbers stay 0. A name with no live slot prints nothing,
// so a test waiting for the reply line times out rather than crashing the program.
void run_command(const std::string& line) {
    std::istringstream in(line);
    std::string verb, name;
    in >> verb;
    if (verb == "sync") {
        XSync(conn->display, False);
        say("synced");
    } else if (verb == "post-root") {
        int x = 0, y = 0;
        in >> x >> y;
        MLMenu* root = menus["root"];
        if (!root) return;
        // The press position is recorded before posting, so the root menu behaves as if posted at
        // the pointer at (x, y).
        conn->last_press_x = static_cast<int16_t>(x);
        conn->last_press_y = static_cast<int16_t>(y);
        MLPositionMenu(root, static_cast<int16_t>(x), static_cast<int16_t>(y));
        MLShowMenu(root, nullptr, MLMenuModePointer);
        // Prints 1 only if the menu's posted flag is set after MLShowMenu returns.
        say("posted root %d", (root->state & MLMenuPosted) ? 1 : 0);
    } else if (verb == "destroy-root") {
        if (MLMenu* root = menus["root"]) {
            // The slot is cleared before the free, so callbacks that run during it do not find the
            // freed pointer through name_of.
            menus["root"] = nullptr;
            MLFreeMenu(root);
            say("destroyed root");
        }
    } else if (verb == "destroy-button") {
        in >> name;
        // operator[] on an unknown name inserts a null slot, which this check skips.
        if (MLObject* button = buttons[name]) {
            buttons[name] = nullptr;
            // Its menu goes with its last reference.
            for (auto& [n, m] : menus)
                if (m == static_cast<MLMenuButton*>(button)->menu) m = nullptr;
            _MLDestroyObject(button, 1);
            say("destroyed %s", name.c_str());
        }
    } else if (verb == "position") {
        int x = 0, y = 0;
        in >> name >> x >> y;
        if (MLMenu* menu = menus[name]) {
            MLPositionMenu(menu, static_cast<int16_t>(x), static_cast<int16_t>(y));
            // Prints where the menu ended up, which can differ from the X and Y asked for.
            say("position %s %d %d", name.c_str(), menu->x, menu->y);
        }
    } else if (verb == "cancel-bar") {
        MLMenuBarCancel(static_cast<MLMenuBar*>(bar));
        say("cancelled bar");
    }
}

// Called from the event loop when the FIFO is readable. A read of 0 or less (empty, or an error)
// does nothing. Complete lines are run in order, and any tail is kept: "sync\npos" runs sync and
// keeps "pos" for the next read.
int read_control(MLConnection*, MLInputRec* input) {
    char buffer[512];
    const ssize_t got = read(input->fd, buffer, sizeof buffer);
    if (got <= 0) return 0;
    control_line.append(buffer, static_cast<size_t>(got));
    size_t end;
    while ((end = control_line.find('\n')) != std::string::npos) {
        const std::string line = control_line.substr(0, end);
        control_line.erase(0, end + 1);
        run_command(line);
    }
    return 0;
}

// Writes the lines read_demo_report parses: "window NAME 0xHEX" and "layout NAME HEIGHT Y...". Map
// order makes the lines sorted by name. This runs before any command, so no slot is null yet.
void print_windows(MLObject* shell) {
    say("window shell 0x%lx", shell->window);
    say("window bar 0x%lx", bar->window);
    for (auto& [name, button] : buttons) say("window button-%s 0x%lx", name.c_str(), button->window);
    for (auto& [name, menu] : menus) {
        say("window menu-%s 0x%lx", name.c_str(), menu->window);
        std::string ys;
        for (int i = 0; i < menu->entry_count; i++) ys += " " + std::to_string(menu->entries[i].y);
        say("layout %s %d%s", name.c_str(), menu->entry_height, ys.c_str());
        if (menu->pinned) say("window copy-%s 0x%lx", name.c_str(), menu->pinned->window);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* control = nullptr;
    int big_entries = 30;
    for (int i = 1; i < argc; i++) {
        // Any unknown or incomplete argument stops the program with exit status 2.
        if (!strcmp(argv[i], "-control") && i + 1 < argc)
            control = argv[++i];
        else if (!strcmp(argv[i], "-entries") && i + 1 < argc)
            big_entries = atoi(argv[++i]);
        else if (!strcmp(argv[i], "-quiet"))
            quiet = true;
        else {
            fprintf(stderr, "usage: menu_demo [-control fifo] [-entries n] [-quiet]\n");
            return 2;
        }
    }
    conn = MLCreateConnection(nullptr, nullptr, "menudemo", "MenuDemo", nullptr);
    if (!conn) return 1;
    // Escape is read through the connection's keyboard map.
    MLRefreshKeyboardMapping(conn, nullptr);
    // If the font cannot be made, the connection keeps its own fonts.
    if (MLFontRec* font = MLCreateFont(conn, "fixed", nullptr)) {
        MLArg fonts[] = {{MLArgMenuFont, reinterpret_cast<intptr_t>(font)},
                         {MLArgFont, reinterpret_cast<intptr_t>(font)}};
        MLChangeConnection(conn, fonts, 2);
    }

    MLArg shell_args[] = {{MLArgX, 0}, {MLArgY, 0}, {MLArgWidth, 400}, {MLArgHeight, 300}};
    MLObject* shell = MLCreateShell(conn, nullptr, shell_args, 4);
    MLShellSetProperties(shell, "menudemo", "MenuDemo", "menudemo", "menudemo", 0, nullptr, nullptr, nullptr);

    // Made first because file (entry 4) and big (entry 5) both use it as their cascade submenu. It
    // gets no button of its own.
    MLMenu* more = make_menu("more", {entry(0, "Sub A", 0x01), entry(1, "Sub B", 0x01)});
    make_menu("file",
              {entry(0, "File", 0x10), entry(1, nullptr, 0x08), entry(2, "Open", 0x01), entry(3, "Save", 0x00),
               entry(4, "More", 0x21, "->", more), entry(5, nullptr, 0x08), entry(6, "Wrap", 0x41),
               entry(7, "Left", 0x85), entry(8, "Right", 0x81), entry(9, "Quit", 0x01)},
              {{MLArgDefaultEntry, 2}});
    MLArg pin_args[] = {{MLArgPinTitle, reinterpret_cast<intptr_t>("Tools")},
                        {MLArgPinCallback, reinterpret_cast<intptr_t>(on_pin)}};
    make_menu("tools", {entry(0, "Hammer", 0x01), entry(1, "Saw", 0x01), entry(2, "Drill", 0x01)},
              {pin_args[0], pin_args[1]});
    // All labels are stored before any c_str() is taken. Growing the vector later could move the
    // strings and leave the entries pointing at freed memory. The strings live until main returns.
    std::vector<std::string> big_labels;
    std::vector<MLMenuEntry> big;
    for (int i = 0; i < big_entries; i++) big_labels.push_back("Entry number " + std::to_string(i));
    for (int i = 0; i < big_entries; i++)
        big.push_back(i == 5 ? entry(i, big_labels[i].c_str(), 0x21, "->", more)
                             : entry(i, big_labels[i].c_str(), 0x01));
    make_menu("big", big);
    make_menu("edit", {entry(0, "Cut", 0x01), entry(1, "Copy", 0x01), entry(2, "Paste", 0x01)});
    make_menu("view", {entry(0, "Zoom", 0x01), entry(1, "Fit", 0x01)});
    make_menu("root",
              {entry(0, "Root menu", 0x10), entry(1, nullptr, 0x08), entry(2, "New", 0x01), entry(3, "Exit", 0x01)});

    MLArg bar_args[] = {{MLArgX, 0}, {MLArgY, 0}};
    bar = MLCreateMenuBar(conn, shell, bar_args, 2);
    make_button("edit", bar, "Edit", menus["edit"], 0, 0);
    make_button("view", bar, "View", menus["view"], 0, 0);
    make_button("file", shell, "File", menus["file"], 20, 100);
    make_button("tools", shell, "Tools", menus["tools"], 120, 100);
    make_button("big", shell, "Big", menus["big"], 220, 100);

    // The shell and its children are managed once, after every child exists.
    _MLManageObjectAndChildren(shell, 1);
    if (control) {
        // O_RDWR keeps a writer open on the FIFO, so the open does not wait for the test and reads
        // never see end-of-file when the test's writer closes. O_NONBLOCK makes a read on an empty
        // FIFO return instead of stalling the event loop.
        const int fd = open(control, O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            perror(control);
            return 1;
        }
        MLAddInput(conn, nullptr, fd, MLInputReadable, read_control);
    }
    // The window ids printed next must already exist on the server, since the test reads them as
    // soon as it sees "ready".
    XSync(conn->display, False);
    print_windows(shell);
    say("ready");
    // From here on, commands arrive only through read_control, which the loop calls whenever the
    // FIFO is readable.
    MLEventLoop(conn);
}

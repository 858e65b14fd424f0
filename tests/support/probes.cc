/*
 * Reads window state from an X server for tests, either on a connection the caller passes in or on
 * one that a Probe or BellCounter opens for itself. The window queries run under an ErrorTrap and
 * check trap.sync(), so a window destroyed in the middle of a query gives nullopt or false instead
 * of an X error. describe builds a WindowNode tree recursively, and tree, window and find_named
 * build on it. property decodes any window property by its format, and wm_state reads WM_STATE
 * through it. BellCounter selects XKB bell events once and counts them as drain takes events off
 * its connection.
 */
#include "tests/support/probes.h"

#include "tests/support/barrier.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace qortest {

Probe::Probe(const std::string& display_name, int screen)
    : display_(open_display(display_name)), root_(RootWindow(display_.get(), screen)) {}

// Copies the children into the caller's vector and frees Xlib's list. It sets up no trap of its
// own, so describe and find_named call it inside theirs and check trap.sync() afterwards.
bool Probe::query_tree(Window id, Window* parent, std::vector<Window>* children) {
    Window root_return, *list = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display(), id, &root_return, parent, &list, &count)) return false;
    children->assign(list, list + count);
    if (list) XFree(list);
    return true;
}

// Fills one node from the window's attributes, name and parent, then recurses into the children
// with depth - 1, so depth 0 gives a node with no children and depth 1 adds one level. A trapped
// error while reading this window drops the whole node; a child that fails is only left out of its
// parent's list.
std::optional<WindowNode> Probe::describe(Window id, int depth) {
    WindowNode node;
    std::vector<Window> ids;
    {
        ErrorTrap trap(display());
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display(), id, &attributes)) return std::nullopt;
        node.id = id;
        node.map_state = attributes.map_state;
        node.override_redirect = attributes.override_redirect;
        node.x = attributes.x;
        node.y = attributes.y;
        node.width = attributes.width;
        node.height = attributes.height;
        node.border = attributes.border_width;
        char* name = nullptr;
        if (XFetchName(display(), id, &name) && name) {
            node.name = name;
            XFree(name);
        }
        // A nonzero sync result means one of the requests above failed, for example because the
        // window was destroyed between them.
        if (!query_tree(id, &node.parent, &ids) || trap.sync() != 0) return std::nullopt;
    }
    if (depth > 0) {
        for (Window child : ids)
            if (auto described = describe(child, depth - 1)) node.children.push_back(std::move(*described));
    }
    return node;
}

// The root itself is described and then dropped: tree(2) returns the root's children with their
// own children, and tree(1) returns the children alone.
std::vector<WindowNode> Probe::tree(int depth) {
    if (depth <= 0) return {};
    auto root = describe(root_, depth);
    return root ? std::move(root->children) : std::vector<WindowNode>{};
}

std::optional<WindowNode> Probe::window(Window id, int depth) { return describe(id, depth); }

// Breadth first through a queue of (window, level) pairs, with the root at level 0. Windows at
// level `depth` are still compared but not expanded, so the default of 4 reaches four levels below
// the root. The root's own name never matches.
std::optional<Window> Probe::find_named(const std::string& name, int depth) {
    std::deque<std::pair<Window, int>> pending{{root_, 0}};
    while (!pending.empty()) {
        auto [id, level] = pending.front();
        pending.pop_front();
        auto node = describe(id, 0);
        if (!node) continue;
        if (id != root_ && node->name == name) return id;
        if (level >= depth) continue;
        // The children are queried again, under a new trap, because describe with depth 0 keeps
        // none of them.
        ErrorTrap trap(display());
        Window parent;
        std::vector<Window> children;
        if (query_tree(id, &parent, &children) && trap.sync() == 0)
            for (Window child : children) pending.emplace_back(child, level + 1);
    }
    return std::nullopt;
}

std::optional<Window> Probe::parent(Window id) { return parent_of(display(), id); }

std::ostream& operator<<(std::ostream& out, const Box& box) {
    return out << box.width << "x" << box.height << "+" << box.x << "+" << box.y;
}

std::optional<Box> geometry_of(Display* display, Window window, int* border) {
    ErrorTrap trap(display);
    Window root;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border_width = 0, depth = 0;
    Status ok = XGetGeometry(display, window, &root, &x, &y, &width, &height, &border_width, &depth);
    if (trap.sync() != 0 || !ok) return std::nullopt;
    if (border) *border = static_cast<int>(border_width);
    return Box{x, y, static_cast<int>(width), static_cast<int>(height)};
}

bool viewable(Display* display, Window window) {
    ErrorTrap trap(display);
    XWindowAttributes attributes;
    Status ok = XGetWindowAttributes(display, window, &attributes);
    return trap.sync() == 0 && ok && attributes.map_state == IsViewable;
}

// Both grabs are released and synced before returning, whatever the results, so this connection
// holds no grab afterwards. The result is true only if both grabs succeeded.
bool grabs_free(Display* display) {
    const Window root = DefaultRootWindow(display);
    const int pointer =
        XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    const int keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    XUngrabPointer(display, CurrentTime);
    XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    return pointer == GrabSuccess && keyboard == GrabSuccess;
}

std::optional<Window> parent_of(Display* display, Window window) {
    ErrorTrap trap(display);
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    Status ok = XQueryTree(display, window, &root, &parent, &children, &count);
    // The child list is freed before either return, so it is never leaked.
    if (children) XFree(children);
    if (trap.sync() != 0 || !ok) return std::nullopt;
    return parent;
}

std::optional<PropertyValue> Probe::property(Window id, const std::string& name) {
    // An atom nobody interned names no property anywhere.
    Atom property = XInternAtom(display(), name.c_str(), True);
    if (property == None) return std::nullopt;
    ErrorTrap trap(display());
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Asks for up to 1 << 24 units of 32 bits in one request, so `after` is not looked at. A
    // returned type of None means the window has no such property.
    int status = XGetWindowProperty(display(), id, property, 0, 1L << 24, False, AnyPropertyType, &type, &format,
                                    &count, &after, &data);
    if (status != Success || trap.sync() != 0 || type == None) {
        if (data) XFree(data);
        return std::nullopt;
    }
    PropertyValue value;
    value.type = type;
    value.type_name = atom_name(type);
    value.format = format;
    // Format 8 gives `count` bytes as text; formats 16 and 32 give `count` items, each widened to
    // long; any other format leaves both empty.
    if (format == 8) {
        value.text.assign(reinterpret_cast<const char*>(data), count);
    } else if (format == 16) {
        const short* shorts = reinterpret_cast<const short*>(data);
        value.items.assign(shorts, shorts + count);
    } else if (format == 32) {
        const long* longs = reinterpret_cast<const long*>(data);  // Xlib widens to long
        value.items.assign(longs, longs + count);
    }
    if (data) XFree(data);
    return value;
}

std::optional<WmStateValue> Probe::wm_state(Window id) {
    auto value = property(id, "WM_STATE");
    // The state is the first item; the icon is read only when a second item exists, and stays 0
    // otherwise.
    if (!value || value->format != 32 || value->items.empty()) return std::nullopt;
    WmStateValue state;
    state.state = value->items[0];
    if (value->items.size() > 1) state.icon = static_cast<Window>(value->items[1]);
    return state;
}

Window Probe::focus(int* revert_to) {
    Window focus;
    int revert;
    XGetInputFocus(display(), &focus, &revert);
    if (revert_to) *revert_to = revert;
    return focus;
}

// your_event_mask is this connection's own selection on the root, so adding
// SubstructureRedirectMask to it keeps what it already selects. This attribute read runs before
// the trap exists. Restoring the old mask and syncing gives up the redirect again before
// returning.
bool Probe::substructure_redirect_held() {
    XWindowAttributes attributes;
    XGetWindowAttributes(display(), root_, &attributes);
    ErrorTrap trap(display());
    XSelectInput(display(), root_, attributes.your_event_mask | SubstructureRedirectMask);
    if (trap.sync() == BadAccess) return true;
    XSelectInput(display(), root_, attributes.your_event_mask);
    trap.sync();
    return false;
}

Atom Probe::atom(const std::string& name) { return XInternAtom(display(), name.c_str(), False); }

// None gives "None", and an atom the server does not know gives "?" instead of an error.
std::string Probe::atom_name(Atom atom) {
    if (atom == None) return "None";
    ErrorTrap trap(display());
    char* name = XGetAtomName(display(), atom);
    if (!name) return "?";
    std::string result = name;
    XFree(name);
    return result;
}

// xkb_event_ receives the extension's event base, which drain compares against. The XSync makes
// the selection take effect on the server before the constructor returns, so bells rung afterwards
// are counted.
BellCounter::BellCounter(const std::string& display_name) : display_(open_display(display_name)) {
    int opcode, error_base, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(display_.get(), &opcode, &xkb_event_, &error_base, &major, &minor))
        throw std::runtime_error("display " + display_name + " has no XKEYBOARD extension");
    XkbSelectEvents(display_.get(), XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(display_.get(), False);
}

// Empties this connection's queue and counts only XkbBellNotify events; any other event still
// makes it return true.
bool BellCounter::drain() {
    bool any = false;
    while (XPending(display_.get())) {
        XEvent event;
        XNextEvent(display_.get(), &event);
        if (event.type == xkb_event_ && reinterpret_cast<XkbAnyEvent*>(&event)->xkb_type == XkbBellNotify) ++count_;
        any = true;
    }
    return any;
}

// drain is the callback given to sync_barrier, so events taken while waiting are counted as they
// arrive.
int BellCounter::count_after(Display* sender) {
    sync_barrier(sender, display_.get(), [&] { return drain(); });
    return count_;
}

int BellCounter::count() {
    drain();
    return count_;
}

// Polls the connection's socket between drains. The extra millisecond makes up for truncating to
// whole milliseconds, so the last poll does not end just short of the deadline and spin.
bool BellCounter::wait_for(int at_least, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        drain();
        if (count_ >= at_least) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left <= 0ms) return false;
        pollfd fd{ConnectionNumber(display_.get()), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(left.count()) + 1);
    }
}

}  // namespace qortest

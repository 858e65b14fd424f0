#pragma once

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/display.h"

namespace qortest {

using namespace std::chrono_literals;

// A window's place in its parent and its size (inside the border).
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& box);

// Asked on `display` itself, so they follow that connection's own requests;
// nullopt when the window does not exist (the error is trapped).
std::optional<Box> geometry_of(Display* display, Window window, int* border = nullptr);
std::optional<Window> parent_of(Display* display, Window window);
// True when the window exists and is mapped with all its ancestors.
bool viewable(Display* display, Window window);
// Whether `display` could take the pointer and keyboard grabs now, that
// is, no other client holds either; both are let go again at once.
bool grabs_free(Display* display);

struct WindowNode {
    Window id = 0;
    Window parent = 0;
    std::string name;   // WM_NAME, empty when unset
    int map_state = 0;  // IsUnmapped, IsUnviewable, IsViewable
    bool override_redirect = false;
    int x = 0, y = 0, width = 0, height = 0, border = 0;
    std::vector<WindowNode> children;  // bottom to top, as the server stacks them
};

struct PropertyValue {
    Atom type = 0;
    std::string type_name;
    int format = 0;
    std::vector<long> items;  // formats 16 and 32
    std::string text;         // format 8
};

struct WmStateValue {
    long state = 0;  // WithdrawnState, NormalState, IconicState
    Window icon = 0;
};

// Looks at what the code under test did, on a connection of its own. A
// window that vanishes while being looked at counts as absent; it never
// fails the probe.
class Probe {
public:
    explicit Probe(const std::string& display_name, int screen = 0);

    Display* display() const { return display_.get(); }
    Window root() const { return root_; }

    // The root's children, and theirs, down to `depth` levels.
    std::vector<WindowNode> tree(int depth = 2);
    // One window, its children down to `depth` levels; nullopt when gone.
    std::optional<WindowNode> window(Window id, int depth = 0);
    // The first window named `name` (WM_NAME), searching down to `depth`
    // levels below the root, breadth first.
    std::optional<Window> find_named(const std::string& name, int depth = 4);
    std::optional<Window> parent(Window id);

    // nullopt when the window or the property does not exist.
    std::optional<PropertyValue> property(Window id, const std::string& name);
    std::optional<WmStateValue> wm_state(Window id);
    Window focus(int* revert_to = nullptr);
    // Whether a client (a window manager) holds SubstructureRedirect on the
    // root: selecting it ourselves fails with BadAccess if so. When nobody
    // does, the probe holds it for one round trip and then lets go.
    bool substructure_redirect_held();

    Atom atom(const std::string& name);  // interned
    std::string atom_name(Atom atom);

private:
    std::optional<WindowNode> describe(Window id, int depth);
    bool query_tree(Window id, Window* parent, std::vector<Window>* children);

    DisplayPtr display_;
    Window root_;
};

// Counts the bells rung on the core keyboard (XkbBellNotify events),
// whoever rings them.
class BellCounter {
public:
    explicit BellCounter(const std::string& display_name);
    int count();
    bool wait_for(int at_least, std::chrono::milliseconds deadline);
    // The count once the server has handled everything `sender` sent so
    // far: shows that no (further) bell was rung, without a fixed wait.
    int count_after(Display* sender);

private:
    bool drain();  // true when it took any event

    DisplayPtr display_;
    int xkb_event_ = 0;
    int count_ = 0;
};

}  // namespace qortest

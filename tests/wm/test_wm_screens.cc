// The screen the real qorwm sets up on a private server, at depth 24 and at
// depth 8, seen from outside: the root properties that announce it, its own
// window with labels and a size taken from the font, the icon title popup
// and the blocker, the root event selection, and what it takes away again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/wm/qorwm_session.h"

namespace {

using namespace std::chrono_literals;
using namespace qorwm_test;

// Format-32 property words (longs in Xlib), empty when absent or of another type.
std::vector<long> property_words(Display* display, Window window, const char* name, Atom type) {
    // Interning with only_if_exists False creates the atom if the server has never seen the name,
    // so an unknown name still gives a usable atom and the read below simply finds nothing.
    Atom atom = XInternAtom(display, name, False), actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> words;
    // Reads up to 64 longs from offset 0 without deleting the property, and copies them only when
    // both the actual type and the format match, so a property of another type or format leaves
    // the vector empty.
    if (XGetWindowProperty(display, window, atom, 0, 64, False, type, &actual, &format, &count, &after, &data) ==
            Success &&
        actual == type && format == 32)
        words.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    // Whatever buffer Xlib handed back is freed, whether or not its words were copied.
    if (data) XFree(data);
    return words;
}

// Checks by name among the window's property atoms, so presence is reported whatever the
// property's type or format.
bool has_property(Display* display, Window window, const char* name) {
    int count = 0;
    Atom* atoms = XListProperties(display, window, &count);
    Atom atom = XInternAtom(display, name, False);
    bool found = false;
    // With no properties, count is 0 and the result stays false.
    for (int i = 0; i < count; ++i) found = found || atoms[i] == atom;
    if (atoms) XFree(atoms);
    return found;
}

// The root's WM_ICON_SIZE entries; none when it has none.
std::vector<XIconSize> icon_sizes(Display* display, Window root) {
    XIconSize* sizes = nullptr;
    int count = 0;
    std::vector<XIconSize> list;
    // Both the status and the pointer are checked, so a root without WM_ICON_SIZE gives an empty
    // list rather than a read through null.
    if (XGetIconSizes(display, root, &sizes, &count) && sizes) list.assign(sizes, sizes + count);
    if (sizes) XFree(sizes);
    return list;
}

// What the tests look at of a window's attributes.
struct Attributes {
    int x, y;
    unsigned width, height;
    bool override_redirect;
    int map_state;
    // Holds c_class, InputOutput or InputOnly, which is what tells the blocker apart from the
    // popup.
    int window_class;
};

Attributes attributes_of(Display* display, Window window) {
    XWindowAttributes attributes{};
    // EXPECT rather than ASSERT because the function returns a value; on failure the
    // zero-initialised attributes come back and the caller's checks fail on them.
    EXPECT_TRUE(XGetWindowAttributes(display, window, &attributes));
    return {attributes.x,
            attributes.y,
            static_cast<unsigned>(attributes.width),
            static_cast<unsigned>(attributes.height),
            attributes.override_redirect != 0,
            attributes.map_state,
            attributes.c_class};
}

// Lists the direct children of the default root; the root and parent that XQueryTree also returns
// are discarded.
std::vector<Window> root_children(Display* display) {
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> list;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) && children)
        list.assign(children, children + count);
    if (children) XFree(children);
    return list;
}

// The parameter is the server depth; members are initialised in declaration order, so the 1152x900
// server exists before the display is opened on it.
class QorwmScreen : public testing::TestWithParam<int> {
protected:
    qortest::Xvfb server{qortest::ScreenSpec{1152, 900, GetParam()}};
    qortest::DisplayPtr display_ptr = server.open();
    Display* display = display_ptr.get();
    // Both the title font and the icon font are pinned to "fixed", so sizes derived from a font do
    // not depend on the defaults the server offers.
    const std::vector<std::string> pinned = {"-fn", "fixed", "-ifn", "fixed"};

    // Pinned options come first and the extras follow, the order the WM_COMMAND check expects; a
    // failed start is reported with the window manager's stderr but does not end the test.
    std::unique_ptr<qortest::Process> start(std::vector<std::string> extra = {}) {
        std::vector<std::string> options = pinned;
        options.insert(options.end(), extra.begin(), extra.end());
        auto wm = start_qorwm(server, options);
        EXPECT_TRUE(wait_running(display)) << wm->stderr_text();
        return wm;
    }

    // Terminates the window manager and waits until the root is free for the next.
    void stop(qortest::Process& wm) {
        kill(wm.pid(), SIGTERM);
        ASSERT_TRUE(wm.wait_exit(20s));
        // Only one client at a time may select SubstructureRedirect on the root, so without this
        // wait the next start in a loop could find the root still taken.
        ASSERT_TRUE(qortest::wait_until([&] { return !root_redirect_taken(display); }, 20s));
    }
};

TEST_P(QorwmScreen, RootPropertiesNameTheOwnWindow) {
    auto wm = start();
    Window own = running_wm_window(display);
    ASSERT_NE(own, None);
    Window root = DefaultRootWindow(display);
    // _QOR_WM_RUNNING must be a single WINDOW word naming the window manager's own window.
    EXPECT_EQ(property_words(display, root, "_QOR_WM_RUNNING", XA_WINDOW), std::vector<long>{static_cast<long>(own)});
    Atom motif_info = XInternAtom(display, "_MOTIF_WM_INFO", False);
    // _MOTIF_WM_INFO is typed with its own atom and holds two words, 0 and then the own window.
    EXPECT_EQ(property_words(display, root, "_MOTIF_WM_INFO", motif_info),
              (std::vector<long>{0, static_cast<long>(own)}));
    // Exactly one icon-size entry: 1 to 50 in steps of 1 in both directions, the same 50 the
    // Defaults resource case expects.
    std::vector<XIconSize> sizes = icon_sizes(display, root);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].min_width, 1);
    EXPECT_EQ(sizes[0].min_height, 1);
    EXPECT_EQ(sizes[0].max_width, 50);
    EXPECT_EQ(sizes[0].max_height, 50);
    EXPECT_EQ(sizes[0].width_inc, 1);
    EXPECT_EQ(sizes[0].height_inc, 1);
    // A normal start writes nothing to stderr.
    EXPECT_EQ(wm->stderr_text(), "");
}

// The resource string is passed with -xrm and also labels the trace.
struct LabelCase {
    const char* resource;
    const char* name;
    const char* res_class;
};

// The own window's name and class: the window manager's own, or mwm's when
// its resources are loaded.
TEST_P(QorwmScreen, OwnWindowIsLabelledAsSpecified) {
    // The first case sets an unrelated resource so both cases pass one -xrm line; only
    // loadMwmResources changes the expected name and class.
    for (LabelCase c : {LabelCase{"qorwm*resizeBorderWidth: 5", "qorwm", "QORwm"},
                        LabelCase{"qorwm*loadMwmResources: on", "mwm", "Mwm"}}) {
        SCOPED_TRACE(c.resource);
        auto wm = start({"-xrm", c.resource});
        Window own = running_wm_window(display);
        ASSERT_NE(own, None);
        char* name = nullptr;
        ASSERT_TRUE(XFetchName(display, own, &name));
        EXPECT_STREQ(name, c.name);
        // Name and class strings are allocated by Xlib and freed with XFree.
        XFree(name);
        XClassHint hint{};
        ASSERT_TRUE(XGetClassHint(display, own, &hint));
        EXPECT_STREQ(hint.res_name, c.name);
        EXPECT_STREQ(hint.res_class, c.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
        // Each iteration stops its window manager so the next one can take the root.
        ASSERT_NO_FATAL_FAILURE(stop(*wm));
    }
}

TEST_P(QorwmScreen, OwnWindowNamesItsProtocolCommandAndMachine) {
    auto wm = start({"-xrm", "qorwm*resizeBorderWidth: 5"});
    Window own = running_wm_window(display);
    ASSERT_NE(own, None);
    Atom* protocols = nullptr;
    int count = 0;
    // Exactly one protocol is announced.
    ASSERT_TRUE(XGetWMProtocols(display, own, &protocols, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(protocols[0], XInternAtom(display, "WM_DELETE_WINDOW", False));
    XFree(protocols);
    char** argv = nullptr;
    int argc = 0;
    // WM_COMMAND records the program path followed by every argument in the order it was given.
    ASSERT_TRUE(XGetCommand(display, own, &argv, &argc));
    std::vector<std::string> command(argv, argv + argc);
    XFreeStringList(argv);
    EXPECT_EQ(command, (std::vector<std::string>{QORWM_PATH, "-fn", "fixed", "-ifn", "fixed", "-xrm",
                                                 "qorwm*resizeBorderWidth: 5"}));
    // Zeroed buffer and size minus one keep the host name terminated even if gethostname truncates
    // it.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    XTextProperty machine{};
    ASSERT_TRUE(XGetWMClientMachine(display, own, &machine));
    // The property value is built with its explicit length, since it need not be terminated.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(machine.value), machine.nitems), host);
    XFree(machine.value);
}

struct FeedbackCase {
    const char* font;
    int resize_border;
    unsigned width, height;
    int x, y;
};

// The own window doubles as the feedback of moves and resizes: sized for the
// widest text ("( 99990 , 99990 )", 17 cells) and one line of the font with
// twice the resize border plus 2 around, centred, and placed that far off the
// 1152x900 screen. Cells: fixed 6x13, 9x15 9x15, 6x10 6x10.
TEST_P(QorwmScreen, OwnWindowIsSizedFromTheFontAndOffTheScreen) {
    // Traced for "fixed" with border 9: width 17 × 6 = 102 plus (9 + 2) on each side = 124, height
    // 13 + 22 = 35; x = -(1152 − 124) / 2 = -514, y = -(900 − 35) / 2 = -432.5, rounded away to
    // -433.
    for (FeedbackCase c : {FeedbackCase{"fixed", 9, 124, 35, -514, -433}, FeedbackCase{"9x15", 3, 163, 25, -495, -438},
                           FeedbackCase{"6x10", 0, 106, 14, -523, -443}}) {
        SCOPED_TRACE(c.font);
        // Started directly rather than through start(), because the title font varies per case
        // while the icon font stays "fixed".
        auto wm = start_qorwm(server, {"-fn", c.font, "-ifn", "fixed", "-xrm",
                                       "qorwm*resizeBorderWidth: " + std::to_string(c.resize_border)});
        ASSERT_TRUE(wait_running(display)) << wm->stderr_text();
        Window own = running_wm_window(display);
        Attributes g = attributes_of(display, own);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        EXPECT_EQ(g.x, c.x);
        EXPECT_EQ(g.y, c.y);
        // The window is mapped and viewable yet lies wholly off the screen.
        EXPECT_TRUE(g.override_redirect);
        EXPECT_EQ(g.map_state, IsViewable);
        ASSERT_NO_FATAL_FAILURE(stop(*wm));
    }
}

// The icon title popup (at the origin, one line of "fixed" (13) and three
// times 4 high) and the blocker
// (input only, over the whole screen) exist unmapped from the start.
TEST_P(QorwmScreen, PopupAndBlockerWaitUnmapped) {
    // With highlightWidth 3 the popup's height is 13 + 3 × 4 = 25, the value checked below.
    auto wm = start({"-xrm", "qorwm*highlightWidth: 3"});
    bool popup = false, blocker = false;
    for (Window child : root_children(display)) {
        Attributes g = attributes_of(display, child);
        // Only unmapped override-redirect children can be the popup or the blocker; the mapped own
        // window is skipped here.
        if (!g.override_redirect || g.map_state != IsUnmapped) continue;
        // Matching on class and geometry makes the result independent of the children's stacking
        // order.
        if (g.window_class == InputOnly && g.x == 0 && g.y == 0 && g.width == 1152 && g.height == 900) blocker = true;
        if (g.window_class == InputOutput && g.x == 0 && g.y == 0 && g.width == 10 && g.height == 25) popup = true;
    }
    EXPECT_TRUE(popup);
    EXPECT_TRUE(blocker);
}

struct MaskCase {
    const char* policy;
    bool enter;
};

TEST_P(QorwmScreen, RootSelectionFollowsTheFocusPolicy) {
    for (MaskCase c : {MaskCase{"pointer", true}, MaskCase{"click", false}}) {
        SCOPED_TRACE(c.policy);
        auto wm = start_qorwm(server, {"-fn", "fixed", "-xrm", std::string("qorwm*keyboardFocusPolicy: ") + c.policy});
        ASSERT_TRUE(wait_running(display)) << wm->stderr_text();
        XWindowAttributes attributes{};
        ASSERT_TRUE(XGetWindowAttributes(display, DefaultRootWindow(display), &attributes));
        // all_event_masks is the union of every client's selection on the root, so the check is
        // that these bits are present, not that the window manager alone chose them.
        long wanted = SubstructureRedirectMask | ButtonPressMask | ColormapChangeMask;
        EXPECT_EQ(attributes.all_event_masks & wanted, wanted);
        // EnterWindowMask is selected only under the pointer focus policy.
        EXPECT_EQ((attributes.all_event_masks & EnterWindowMask) != 0, c.enter);
        ASSERT_NO_FATAL_FAILURE(stop(*wm));
    }
}

struct ResourceCase {
    const char* name;
    std::vector<std::string> options;
    bool motif_info;
    int icon_width, icon_height;
};

// A single number for iconImageMaximum sets only the width; the height keeps its default of 50.
TEST_P(QorwmScreen, DerivedValuesFollowTheResources) {
    const ResourceCase cases[] = {
        {"Defaults", {}, true, 50, 50},
        {"MotifInfoOff", {"-xrm", "qorwm*motifWmInfo: off"}, false, 50, 50},
        {"IconImageMaximum", {"-xrm", "qorwm*iconImageMaximum: 64x32"}, true, 64, 32},
        {"IconImageMaximumWidthOnly", {"-xrm", "qorwm*iconImageMaximum: 80"}, true, 80, 50},
    };
    for (const ResourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto wm = start(c.options);
        Window root = DefaultRootWindow(display);
        // Presence is checked rather than contents so that "off" can be shown to leave the
        // property out entirely.
        EXPECT_EQ(has_property(display, root, "_MOTIF_WM_INFO"), c.motif_info);
        std::vector<XIconSize> sizes = icon_sizes(display, root);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_EQ(sizes[0].max_width, c.icon_width);
        EXPECT_EQ(sizes[0].max_height, c.icon_height);
        ASSERT_NO_FATAL_FAILURE(stop(*wm));
    }
}

TEST_P(QorwmScreen, TerminationTakesTheRootPropertiesAway) {
    for (const char* motif : {"on", "off"}) {
        SCOPED_TRACE(motif);
        auto wm = start({"-xrm", std::string("qorwm*motifWmInfo: ") + motif});
        Window root = DefaultRootWindow(display);
        // Seeing WM_ICON_SIZE first shows that its later absence is the result of termination.
        ASSERT_TRUE(has_property(display, root, "WM_ICON_SIZE"));
        kill(wm->pid(), SIGTERM);
        ASSERT_TRUE(wm->wait_exit(20s));
        // SIGTERM is expected to end the window manager with status 0.
        EXPECT_EQ(wm->exit_status(), 0) << wm->stderr_text();
        for (const char* name : {"_QOR_WM_RUNNING", "_MOTIF_WM_INFO", "WM_ICON_SIZE"})
            EXPECT_FALSE(has_property(display, root, name)) << name;
    }
}

// Windows that are not the window manager's to manage stay as they are.
TEST_P(QorwmScreen, OverrideRedirectAndUnmappedWindowsAreLeftAlone) {
    // Both windows exist before the window manager starts, so they are seen at adoption, not
    // through map requests.
    Window root = DefaultRootWindow(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    Window popup = XCreateWindow(display, root, 30, 30, 40, 40, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect, &attributes);
    XMapWindow(display, popup);
    Window hidden = XCreateSimpleWindow(display, root, 50, 50, 40, 40, 0, 0, 0);
    // The sync makes both windows exist on the server before the window manager lists the root's
    // children.
    XSync(display, False);
    auto wm = start();
    ASSERT_TRUE(still_managing(display));
    for (Window window : {popup, hidden}) {
        Window parent_root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        ASSERT_TRUE(XQueryTree(display, window, &parent_root, &parent, &children, &count));
        if (children) XFree(children);
        // A parent still equal to the root shows that neither window was reparented into a frame.
        EXPECT_EQ(parent, root);
    }
    EXPECT_EQ(attributes_of(display, popup).map_state, IsViewable);
    EXPECT_EQ(attributes_of(display, hidden).map_state, IsUnmapped);
}

// Runs every test once at depth 24 and once at depth 8, named Depth24 and Depth8.
INSTANTIATE_TEST_SUITE_P(Depths, QorwmScreen, testing::Values(24, 8),
                         [](const testing::TestParamInfo<int>& info) { return "Depth" + std::to_string(info.param); });

}  // namespace

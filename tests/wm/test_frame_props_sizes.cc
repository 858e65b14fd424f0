// WM_NORMAL_HINTS and WM_HINTS as a frame reads them: the limits it keeps
// for the client's size, the gravity it places the client by, and what it
// takes from the client's icon, input and group hints.
#include "tests/wm/frame_props_fixture.h"

#include "toolkit/display/connection.h"
#include "wm/icon/icon.h"
#include "wm/screen/screen.h"

#include <algorithm>
#include <optional>

namespace frame_props {
namespace {

using PropsSizes = FramePropsTest;

// The frame of the fixture: title 20 with 3 buttons, border 5, no footer.
constexpr int kMinWidthFloor = 20 * (3 + 1);
// 32767 less the border of 5 on each side: 32757.
constexpr int kLargestWidth = 32767 - 2 * 5;
// The height also loses the title of 20 plus 2: 32767 - 10 - 22 = 32735.
constexpr int kLargestHeight = 32767 - 2 * 5 - (20 + 2);

// The eight size limits gathered into one value, so a single EXPECT_EQ compares them all and
// reports all of them on failure.
struct Limits {
    int min_w, min_h, max_w, max_h, inc_w, inc_h, base_w, base_h;
    bool operator==(const Limits&) const = default;
};

Limits limits_of(const XSizeHints& h) {
    return {h.min_width, h.min_height, h.max_width,  h.max_height,
            h.width_inc, h.height_inc, h.base_width, h.base_height};
}

// Found by googletest through argument-dependent lookup, so a failed comparison prints the limits
// by name rather than as raw bytes.
void PrintTo(const Limits& l, std::ostream* os) {
    *os << "min " << l.min_w << "x" << l.min_h << " max " << l.max_w << "x" << l.max_h << " inc " << l.inc_w << "x"
        << l.inc_h << " base " << l.base_w << "x" << l.base_h;
}

// Zero-fills every field other than the flags, so unset values cannot leak in from uninitialised
// memory.
XSizeHints hints(long flags) {
    XSizeHints h{};
    h.flags = flags;
    return h;
}

struct LimitCase {
    const char* name;
    std::optional<XSizeHints> client;  // none: no WM_NORMAL_HINTS at all
    // A mask of the hint flags the frame honours; -1 keeps all of them, ~PMinSize drops the
    // minimum.
    long honoured;
    int max_client_w, max_client_h;  // maximumClientSize, 0 none
    Limits expected;
    // The expected values equal 2000 less the base size, rounded down to whole steps: for the
    // stepped case 2000 - 2 = 1998 holds 285 steps of 7, which is 1995.
    int maximized_w, maximized_h;  // of a 2000x2000 screen maximum
};

TEST_F(PropsSizes, LimitsFromTheClientsHints) {
    XSizeHints base_only = hints(PBaseSize);
    base_only.base_width = 30, base_only.base_height = 1;
    XSizeHints big_base = hints(PBaseSize);
    big_base.base_width = 120, big_base.base_height = 50;
    XSizeHints stepped = hints(PMinSize | PResizeInc | PBaseSize);
    // Traced for the stepped case: the minimum height 60 lies 57 above the base 3 and falls to 11
    // steps of 5, so 58; the largest width 32757 lies 32755 above the base 2 and holds 4679 steps
    // of 7 plus 2 pixels, so the maximum width is 4679 * 7 + 2 = 32755.
    stepped.min_width = 100, stepped.min_height = 60, stepped.width_inc = 7, stepped.height_inc = 5;
    stepped.base_width = 2, stepped.base_height = 3;
    XSizeHints min_only = hints(PMinSize);
    min_only.min_width = 90, min_only.min_height = 40;
    XSizeHints small_max = hints(PMaxSize | PMinSize);
    // A maximum width of 50 below the minimum of 100 is raised to 100, and a maximum height of 0
    // counts as none, so the largest height applies.
    small_max.min_width = 100, small_max.min_height = 50, small_max.max_width = 50, small_max.max_height = 0;
    XSizeHints bad_steps = hints(PResizeInc | PMaxSize);
    // Steps of 0 and -3 both become 1.
    bad_steps.width_inc = 0, bad_steps.height_inc = -3, bad_steps.max_width = 300, bad_steps.max_height = 200;
    XSizeHints huge_steps = hints(PResizeInc | PMaxSize);
    // Steps of 500 larger than the maximum are cut to it: 100 and 50.
    huge_steps.width_inc = 500, huge_steps.height_inc = 500, huge_steps.max_width = 100, huge_steps.max_height = 50;
    XSizeHints cells = hints(PResizeInc | PBaseSize);
    // With maximumClientSize 10x4, the maximum is the base plus that many steps: 4 + 10 * 8 = 84
    // and 2 + 4 * 6 = 26.
    cells.width_inc = 8, cells.height_inc = 6, cells.base_width = 4, cells.base_height = 2;

    const LimitCase cases[] = {
        {"no hints",
         std::nullopt,
         -1,
         0,
         0,
         {kMinWidthFloor, 3, kLargestWidth, kLargestHeight, 1, 1, 0, 0},
         2000,
         2000},
        {"only a base size, raised to the floors",
         base_only,
         -1,
         0,
         0,
         {kMinWidthFloor, 3, kLargestWidth, kLargestHeight, 1, 1, 30, 1},
         1970,
         1999},
        {"only a base size above the floors is the minimum",
         big_base,
         -1,
         0,
         0,
         {120, 50, kLargestWidth, kLargestHeight, 1, 1, 120, 50},
         1880,
         1950},
        {"a minimum is the base and is rounded to the steps",
         stepped,
         -1,
         0,
         0,
         {100, 58, 32755, 32733, 7, 5, 2, 3},
         1995,
         1995},
        {"only a minimum is also the base",
         min_only,
         -1,
         0,
         0,
         {90, 40, kLargestWidth, kLargestHeight, 1, 1, 90, 40},
         1910,
         1960},
        {"a minimum not honoured",
         min_only,
         ~PMinSize,
         0,
         0,
         {kMinWidthFloor, 3, kLargestWidth, kLargestHeight, 1, 1, 0, 0},
         2000,
         2000},
        {"a maximum below the minimum, and one of 0",
         small_max,
         -1,
         0,
         0,
         {100, 50, 100, kLargestHeight, 1, 1, 100, 50},
         1900,
         1950},
        {"steps below 1 become 1", bad_steps, -1, 0, 0, {kMinWidthFloor, 3, 300, 200, 1, 1, 0, 0}, 2000, 2000},
        {"steps at most the maximum", huge_steps, -1, 0, 0, {kMinWidthFloor, 3, 100, 50, 100, 50, 0, 0}, 2000, 2000},
        {"maximumClientSize counts in steps above the base",
         cells,
         -1,
         10,
         4,
         {kMinWidthFloor, 3, 84, 26, 8, 6, 4, 2},
         1992,
         1998},
        {"maximumClientSize without steps counts pixels",
         std::nullopt,
         -1,
         300,
         200,
         {kMinWidthFloor, 3, 300, 200, 1, 1, 0, 0},
         2000,
         2000},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a new client and frame, so no case starts from limits another case has
        // read.
        Window client = make_window(10, 10);
        if (c.client) {
            XSizeHints h = *c.client;
            XSetWMNormalHints(display, client, &h);
        }
        WmFrame* frame = frame_for(client);
        // The honoured mask is set before reading, since it decides which of the client's flags
        // are taken.
        frame->honoured_size_hints = c.honoured;
        // maximumClientSize is stored as 16-bit values; 0 means none.
        frame->max_client_width = static_cast<int16_t>(c.max_client_w);
        frame->max_client_height = static_cast<int16_t>(c.max_client_h);
        wm_frame_read_normal_hints(frame);
        EXPECT_EQ(limits_of(frame->size_hints), c.expected);
        // None of these clients gives a position or a gravity, so the gravity is always NorthWest.
        EXPECT_EQ(frame->size_hints.win_gravity, NorthWestGravity);
        EXPECT_EQ(frame->max_maximized_width, c.maximized_w);
        EXPECT_EQ(frame->max_maximized_height, c.maximized_h);
    }
}

TEST_F(PropsSizes, UnreadableHintsCountAsNone) {
    const Limits defaults{kMinWidthFloor, 3, kLargestWidth, kLargestHeight, 1, 1, 0, 0};
    struct Raw {
        const char* name;
        const char* type;
        int format;
        std::vector<long> items;
    };
    // Flags PMinSize with a minimum of 500x400, in forms that must not be read.
    std::vector<long> full(18, 0);
    full[0] = PMinSize, full[5] = 500, full[6] = 400;
    const Raw cases[] = {
        {"wrong type", "STRING", 32, full},
        {"wrong format", "WM_SIZE_HINTS", 16, full},
        {"too short", "WM_SIZE_HINTS", 32, {PMinSize, 0, 0, 0, 0, 500, 400}},
    };
    for (const Raw& c : cases) {
        SCOPED_TRACE(c.name);
        Window client = make_window(10, 10);
        set_longs(client, "WM_NORMAL_HINTS", c.type, c.format, c.items);
        WmFrame* frame = frame_for(client);
        wm_frame_read_normal_hints(frame);
        // Each unreadable form leaves the same limits as a client without any hints.
        EXPECT_EQ(limits_of(frame->size_hints), defaults);
    }
}

struct AspectCase {
    const char* name;
    XPoint min, max;  // as the client gives them
    // When PAspect is dropped, the terms are still expected to be stored as given.
    bool kept;        // PAspect still in the flags
    int min_x, min_y, max_x, max_y;
};

TEST_F(PropsSizes, AspectsAreMadeUsable) {
    // Swapped limits are put back in order so the minimum ratio is the smaller: 3/4 before 4/3.
    const AspectCase cases[] = {
        {"in order", {3, 4}, {4, 3}, true, 3, 4, 4, 3},
        {"swapped", {4, 3}, {3, 4}, true, 3, 4, 4, 3},
        {"negative terms are taken as positive", {-1, -2}, {3, -1}, true, 1, 2, 3, 1},
        // A zero term, in either place, leaves that limit out.
        {"zero y terms: no aspect", {5, 0}, {7, 0}, false, 5, 0, 7, 0},
        {"zero x terms: no aspect", {0, 1}, {0, 5}, false, 0, 1, 0, 5},
        {"a zero y term leaves only the other limit", {4, 3}, {2, 0}, true, 4, 3, 2, 0},
        {"a zero x term leaves only the other limit", {0, 3}, {3, 4}, true, 0, 3, 3, 4},
    };
    for (const AspectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Window client = make_window(10, 10);
        XSizeHints h = hints(PAspect);
        h.min_aspect.x = c.min.x, h.min_aspect.y = c.min.y, h.max_aspect.x = c.max.x, h.max_aspect.y = c.max.y;
        XSetWMNormalHints(display, client, &h);
        WmFrame* frame = frame_for(client);
        wm_frame_read_normal_hints(frame);
        const XSizeHints& got = frame->size_hints;
        EXPECT_EQ((got.flags & PAspect) != 0, c.kept);
        EXPECT_EQ(std::vector<int>({got.min_aspect.x, got.min_aspect.y, got.max_aspect.x, got.max_aspect.y}),
                  std::vector<int>({c.min_x, c.min_y, c.max_x, c.max_y}));
        // The kept limits leave sizes that satisfy them.
        int w = 0, hgt = 0;
        // Fitting a 300x200 request with the kept limits must give a positive size, so the
        // remaining aspect terms never bring either side down to zero.
        wm_frame_fix_client_size(frame, 300, 200, &w, &hgt, 1);
        EXPECT_GT(w, 0);
        EXPECT_GT(hgt, 0);
    }
}

struct GravityCase {
    const char* name;
    long flags;   // of the client's hints
    int gravity;  // the client's, with PWinGravity
    long honoured;
    // The client's position is set so that these many pixels lie between it and the right and
    // bottom screen edges.
    int gap_right, gap_below;  // pixels between the window and the screen edge
    int expected;
};

TEST_F(PropsSizes, GravityFromTheHintsOrThePlace) {
    // A gap of 5 counts as near an edge and a gap of 20 does not; near the bottom gives a southern
    // gravity and near the right an eastern one.
    const GravityCase cases[] = {
        {"near the bottom-right corner", PPosition, 0, -1, 5, 5, SouthEastGravity},
        {"near the bottom only", PPosition, 0, -1, 300, 5, SouthWestGravity},
        {"near the right only", USPosition, 0, -1, 5, 300, NorthEastGravity},
        {"near neither", PPosition, 0, -1, 300, 300, NorthWestGravity},
        {"a title height away is not near", PPosition, 0, -1, 20, 20, NorthWestGravity},
        {"without a position", 0, 0, -1, 5, 5, NorthWestGravity},
        {"its own gravity", PPosition | PWinGravity, StaticGravity, -1, 5, 5, StaticGravity},
        {"its own gravity not honoured", PPosition | PWinGravity, StaticGravity, ~PWinGravity, 5, 5, NorthWestGravity},
        {"a position not honoured", PPosition, 0, ~PPosition, 5, 5, NorthWestGravity},
        {"a gravity out of range", PWinGravity, 42, -1, 300, 300, NorthWestGravity},
        {"ForgetGravity stays", PWinGravity, ForgetGravity, -1, 300, 300, ForgetGravity},
    };
    // The gaps are measured against the real size of the test server's screen.
    const int screen_w = DisplayWidth(display, DefaultScreen(display));
    const int screen_h = DisplayHeight(display, DefaultScreen(display));
    for (const GravityCase& c : cases) {
        SCOPED_TRACE(c.name);
        Window client = make_window(10, 10);
        XSizeHints h = hints(c.flags);
        h.win_gravity = c.gravity;
        XSetWMNormalHints(display, client, &h);
        WmFrame* frame = frame_for(client);
        frame->honoured_size_hints = c.honoured;
        frame->client_width = 200, frame->client_height = 100, frame->client_border_width = 1;
        // 202 is the client's width of 200 plus its border of 1 on both sides, so the right gap is
        // exactly gap_right; the same holds for the height below.
        frame->client_x = static_cast<int16_t>(screen_w - 200 - 2 - c.gap_right);
        frame->client_y = static_cast<int16_t>(screen_h - 100 - 2 - c.gap_below);
        wm_frame_read_normal_hints(frame);
        EXPECT_EQ(frame->size_hints.win_gravity, c.expected);
    }
}

TEST_F(PropsSizes, TheIconBoxTakesTheScreensHints) {
    XSizeHints box = hints(PMinSize | PResizeInc | PWinGravity);
    box.min_width = 100, box.min_height = 90, box.width_inc = 10, box.height_inc = 9;
    box.win_gravity = SouthEastGravity;
    // The screen's icon box hints replace the client's when the frame is the icon box, so the
    // client's 400x400 minimum must not show.
    screen->iconbox_hints = box;
    Window client = make_window(10, 10);
    XSizeHints ignored = hints(PMinSize);
    ignored.min_width = 400, ignored.min_height = 400;
    XSetWMNormalHints(display, client, &ignored);
    WmFrame* frame = frame_for(client);
    screen->iconbox_frame = frame;
    wm_frame_read_normal_hints(frame);
    EXPECT_EQ(frame->size_hints.min_width, 100);
    EXPECT_EQ(frame->size_hints.min_height, 90);
    EXPECT_EQ(frame->size_hints.width_inc, 10);
    EXPECT_EQ(frame->size_hints.win_gravity, SouthEastGravity);
    // The screen is made to stop pointing at this frame once the test is done.
    screen->iconbox_frame = nullptr;
}

// ---- WM_HINTS --------------------------------------------------------------

using PropsWmHints = FramePropsTest;

// Returns the window's parent, or None if the query fails; the list of children that XQueryTree
// allocates is freed.
Window parent_of(Display* display, Window window) {
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return None;
    if (children) XFree(children);
    return parent;
}

// Which window each case puts in the icon_window field of WM_HINTS.
enum class IconWord { Absent, Self, Root, Managed, Own, OwnIconEntry, OtherIconEntry };

struct HintCase {
    const char* name;
    long flags;
    bool input;
    IconWord icon;
    bool group_self;          // else another window
    // Only the input and group-member flags are compared; a group led by the client itself does
    // not make it a member.
    uint32_t expected_flags;  // of input and group membership
    bool icon_kept;
    bool warns;
};

TEST_F(PropsWmHints, InputGroupAndIconWindow) {
    const HintCase cases[] = {
        {"input true", InputHint, true, IconWord::Absent, false, WM_FRAME_INPUT, false, false},
        {"input false", InputHint, false, IconWord::Absent, false, 0, false, false},
        {"a group led by another window", WindowGroupHint, false, IconWord::Absent, false, WM_FRAME_GROUP_MEMBER, false,
         false},
        {"a group led by itself", WindowGroupHint, false, IconWord::Absent, true, 0, false, false},
        {"an icon window of its own", IconWindowHint, false, IconWord::Own, false, 0, true, false},
        {"the client as its own icon", IconWindowHint, false, IconWord::Self, false, 0, false, true},
        {"the root as icon", IconWindowHint, false, IconWord::Root, false, 0, false, false},
        {"a managed client as icon", IconWindowHint, false, IconWord::Managed, false, 0, false, false},
        {"its icon window, already this frame's icon", IconWindowHint, false, IconWord::OwnIconEntry, false, 0, true,
         false},
        {"another frame's icon window", IconWindowHint, false, IconWord::OtherIconEntry, false, 0, false, false},
    };
    // One managed client serves every case, for the case that names a managed window as its icon.
    Window managed = make_window(0, 0);
    manage(frame_for(managed));
    for (const HintCase& c : cases) {
        SCOPED_TRACE(c.name);
        Window client = make_window(10, 10);
        // A new icon window per case, so a hash entry made for one case's icon window cannot
        // affect another case.
        Window own_icon = make_window(0, 0);
        XWMHints h{};
        h.flags = c.flags;
        h.input = c.input;
        h.window_group = c.group_self ? client : make_window(0, 0);
        switch (c.icon) {
        case IconWord::Absent: break;
        case IconWord::Self: h.icon_window = client; break;
        case IconWord::Root: h.icon_window = DefaultRootWindow(display); break;
        case IconWord::Managed: h.icon_window = managed; break;
        case IconWord::Own:
        case IconWord::OwnIconEntry:
        case IconWord::OtherIconEntry: h.icon_window = own_icon; break;
        }
        XSetWMHints(display, client, &h);
        WmFrame* frame = frame_for(client);
        // The icon window is entered as an icon in the hash, either as this frame's own icon or as
        // an icon no frame here holds, and only the former is kept.
        if (c.icon == IconWord::OwnIconEntry) frame->icon = enter(own_icon, WmHashTypeIcon);
        if (c.icon == IconWord::OtherIconEntry) enter(own_icon, WmHashTypeIcon);
        // Standard error is captured because the only outward sign of the self-icon case is its
        // warning.
        testing::internal::CaptureStderr();
        wm_frame_read_wm_hints(frame, nullptr);
        const std::string warning = testing::internal::GetCapturedStderr();
        ASSERT_NE(frame->wm_hints, nullptr);
        EXPECT_EQ(frame->frame_flags & (WM_FRAME_INPUT | WM_FRAME_GROUP_MEMBER), c.expected_flags);
        EXPECT_EQ((frame->wm_hints->flags & IconWindowHint) != 0, c.icon_kept);
        // Whenever the icon window is not kept, both the flag and the window are cleared from the
        // stored hints.
        EXPECT_EQ(frame->wm_hints->icon_window, c.icon_kept ? own_icon : None);
        EXPECT_EQ(warning, c.warns ? "Warning: client window same as wm_hint icon window - ignoring hint\n" : "");
    }
}

TEST_F(PropsWmHints, RereadingReplacesTheHintsAndTheIconsDecorations) {
    Window client = make_window(10, 10);
    XWMHints h{};
    h.flags = InputHint;
    h.input = True;
    XSetWMHints(display, client, &h);
    WmFrame* frame = frame_for(client);
    // The frame's icon, and the built-in image it shows when the client
    // gives none: the icon's decorations are what the icon module took.
    frame->class_rec = wmFrameClassPtr;
    WmIconObject icon{};
    icon.class_rec = wmIconClassPtr;
    icon.parent = frame;
    icon.window = make_window(0, 0);
    frame->icon = &icon;
    // The image size an icon window is fitted to, as the resources give it.
    wm_resources.iconImageMaxWidth = wm_resources.iconImageMaxHeight = 50;
    MLBitmapSlot builtin{};
    builtin.bitmap = XCreatePixmap(display, screen->root, 8, 8, 1);
    // The screen's first bitmap slot holds the built-in image the icon shows while the client
    // gives none.
    screen->bitmaps[0] = &builtin;
    wm_frame_read_wm_hints(frame, nullptr);
    EXPECT_EQ(icon.image, builtin.bitmap);  // decorations set: the built-in image
    EXPECT_TRUE(frame->frame_flags & WM_FRAME_INPUT);

    // Hints with an icon window: the old decorations go, the window is taken
    // in. The icon window is a client's (on a connection of its own): the
    // window manager puts it in its save-set, which takes no window of its own.
    Display* client_display = XOpenDisplay(server.display_name().c_str());
    ASSERT_NE(client_display, nullptr);
    Window icon_window = XCreateSimpleWindow(client_display, DefaultRootWindow(client_display), 0, 0, 60, 40, 0, 0, 0);
    // Synced so the window exists on the server before WM_HINTS names it.
    XSync(client_display, False);
    h.flags = InputHint | IconWindowHint;
    h.icon_window = icon_window;
    XSetWMHints(display, client, &h);
    wm_frame_read_wm_hints(frame, nullptr);
    // The icon window is reparented into the icon's own window, and the built-in image goes.
    EXPECT_EQ(parent_of(display, icon_window), icon.window);
    EXPECT_EQ(icon.image, None);

    // Hints that become unreadable count as none: the icon window is given
    // back (decorations unset) and the built-in image shown again (set).
    set_longs(client, "WM_HINTS", "STRING", 32, {InputHint, True, 0, 0, 0, 0, 0, 0, 0});
    wm_frame_read_wm_hints(frame, nullptr);
    // The icon window is handed back to the root, and the built-in image returns.
    EXPECT_EQ(parent_of(display, icon_window), screen->root);
    EXPECT_EQ(icon.image, builtin.bitmap);
    EXPECT_EQ(frame->wm_hints, nullptr);
    EXPECT_FALSE(frame->frame_flags & WM_FRAME_INPUT);
    // The icon and the bitmap slot point at stack objects, so both are cleared before the bitmap
    // is freed and the test goes on.
    frame->icon = nullptr;
    screen->bitmaps[0] = nullptr;
    XFreePixmap(display, builtin.bitmap);

    // Hints handed over at adoption are the frame's from then on.
    auto* given = XAllocWMHints();
    given->flags = InputHint;
    given->input = True;
    wm_frame_read_wm_hints(frame, given);
    EXPECT_EQ(frame->wm_hints, given);
    EXPECT_TRUE(frame->frame_flags & WM_FRAME_INPUT);
    // Closed only at the end, because the icon window belongs to that connection.
    XCloseDisplay(client_display);
}

struct GroupChange {
    const char* name;
    bool hidden_with_leader;
    bool old_group, new_group_same;
    // Whether the iconic frame is expected to be back in the normal state after reading.
    bool deiconified;
};

TEST_F(PropsWmHints, OnlyAFrameHiddenWithItsLeaderFollowsANewGroupOut) {
    // Only a frame hidden with its leader whose group is new or changed comes out of the iconic
    // state; a frame iconified on its own stays iconic.
    const GroupChange cases[] = {
        {"hidden, group changed", true, true, false, true},
        {"hidden, group kept", true, true, true, false},
        {"hidden, first group", true, false, false, true},
        {"iconified on its own, group changed", false, true, false, false},
    };
    for (const GroupChange& c : cases) {
        SCOPED_TRACE(c.name);
        Window client = make_window(10, 10);
        Window first_leader = make_window(0, 0);
        WmFrame* frame = frame_for(client);
        // Iconic: deiconifying shows the frame again.
        frame->connection = wm_conn;
        frame->window = make_window(0, 0);
        frame->state = WM_STATE_ICONIC;
        // The state before iconifying is normal, so a deiconified frame returns to
        // WM_STATE_NORMAL.
        frame->state_before_iconify = WM_STATE_NORMAL;
        // Without old hints the group read is the frame's first.
        if (c.old_group) {
            frame->wm_hints = XAllocWMHints();
            frame->wm_hints->flags = WindowGroupHint;
            frame->wm_hints->window_group = first_leader;
        }
        if (c.hidden_with_leader) frame->frame_flags |= WM_FRAME_HIDDEN_WITH_LEADER;
        XWMHints h{};
        h.flags = WindowGroupHint;
        // A kept group reuses the first leader; any other group gets a fresh window as its leader.
        h.window_group = c.new_group_same ? first_leader : make_window(0, 0);
        XSetWMHints(display, client, &h);
        wm_frame_read_wm_hints(frame, nullptr);
        EXPECT_EQ(frame->state, c.deiconified ? WM_STATE_NORMAL : WM_STATE_ICONIC);
    }
}

}  // namespace
}  // namespace frame_props

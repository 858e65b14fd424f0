// Icons of the real qorwm: the minimize button, the double click that
// restores, clients that start iconic, icon windows taken in and given
// back, transients and groups going with their leader, and the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/wm/dynamics_session.h"

namespace dynamics_blackbox {
namespace {

TEST_F(Dynamics, MinimizeButtonIconifiesAndDoubleClickRestores) {
    start_dynamics_wm();
    Window window = None;
    auto client = start_client(
        {"--name", "sleepy", "--geometry", "200x100+300+300", "--normal-hints", "us_position,us_size"}, &window);
    auto view = wait_framed(window);
    ASSERT_TRUE(view) << wm->stderr_text();
    auto [mx, my] = minimize_point(*view);
    input.move_pointer(mx, my);
    input.click(1);
    ASSERT_TRUE(wait_state(window, IconicState)) << wm->stderr_text();
    const int x = 6, y = bottom_left_y(cell_height());
    ASSERT_TRUE(wait_icon_at(x, y)) << wm->stderr_text();
    EXPECT_FALSE(viewable(display.get(), view->frame));
    EXPECT_FALSE(viewable(display.get(), window));

    input.move_pointer(x + kIconWidth / 2, y + 20);
    input.click(1);
    input.click(1);
    ASSERT_TRUE(wait_state(window, NormalState)) << wm->stderr_text();
    EXPECT_TRUE(wait_framed(window));
    EXPECT_TRUE(qortest::wait_until([&] { return !icon_at(x, y); }, 20s));
    ASSERT_TRUE(still_managing(display.get()));
}

// Under the pointer policy an icon the pointer enters takes the focus,
// unless the pointer has left it again by the time the entry is read: the
// window manager is stopped while the pointer crosses the icon into a frame.
TEST_F(Dynamics, PointerPolicyFocusesAnIconOnlyWhileThePointerIsOnIt) {
    start_dynamics_wm({"-kf", "pointer"});
    Window window = None, other = None;
    auto client = start_client({"--geometry", "200x100+300+300", "--normal-hints", "us_position,us_size"}, &window);
    auto other_client =
        start_client({"--geometry", "200x100+600+300", "--normal-hints", "us_position,us_size"}, &other);
    auto view = wait_framed(window);
    auto other_view = wait_framed(other);
    ASSERT_TRUE(view && other_view) << wm->stderr_text();
    auto icon_at_cell = minimize(*view, window);
    ASSERT_TRUE(icon_at_cell) << wm->stderr_text() << icons_shown();
    const Window icon = *icon_at(icon_at_cell->first, icon_at_cell->second);
    XSelectInput(display.get(), icon, FocusChangeMask);
    XSync(display.get(), False);
    // The focus given to the icon; while the focus follows the pointer
    // (PointerRoot) the pointer's moves alone bring it FocusIn events of
    // detail NotifyPointer.
    auto icon_focused = [&] {
        XEvent event;
        bool any = false;
        while (XCheckTypedWindowEvent(display.get(), icon, FocusIn, &event))
            if (event.xfocus.detail != NotifyPointer) any = true;
        return any;
    };
    const int icon_x = icon_at_cell->first + kIconWidth / 2, icon_y = icon_at_cell->second + 20;
    const int other_x = other_view->client_box.x + 30, other_y = other_view->client_box.y + 30;

    wm->send_signal(SIGSTOP);
    input.move_pointer(icon_x, icon_y);
    input.move_pointer(other_x, other_y);
    wm->send_signal(SIGCONT);
    ASSERT_TRUE(focus_is(other)) << wm->stderr_text();
    XSync(display.get(), False);
    EXPECT_FALSE(icon_focused());

    // Staying on the icon, the pointer gives it the focus.
    input.move_pointer(icon_x, icon_y);
    EXPECT_TRUE(focus_is(icon)) << wm->stderr_text();
    XSync(display.get(), False);
    EXPECT_TRUE(icon_focused());
    ASSERT_TRUE(still_managing(display.get()));
}

// Keys typed while an icon has the focus reach the icon's own key handling,
// past the root's grabs, where the state need only hold the quit keys'
// modifiers: with Super held as well they still quit.
TEST_F(Dynamics, QuitKeysWithAnotherModifierOnAFocusedIconQuit) {
    start_dynamics_wm({"-kf", "pointer"});
    auto [client, window, view] = framed_at("200x100+300+300");
    ASSERT_TRUE(view) << wm->stderr_text();
    auto cell = minimize(*view, window);
    ASSERT_TRUE(cell) << wm->stderr_text() << icons_shown();
    const Window icon = *icon_at(cell->first, cell->second);
    input.move_pointer(cell->first + kIconWidth / 2, cell->second + 20);
    ASSERT_TRUE(focus_is(icon)) << wm->stderr_text();

    input.tap_key(XK_KP_Subtract, {XK_Alt_L, XK_Shift_L, XK_Control_L, XK_Super_L});
    ASSERT_TRUE(wm->wait_exit(10s)) << wm->stderr_text();
    EXPECT_EQ(wm->exit_status(), 0) << wm->stderr_text();
}

TEST_F(Dynamics, ClientsAskingToStartIconicShowOnlyTheirIcon) {
    start_dynamics_wm();
    Window window = None;
    auto client = start_client({"--hints", "state=iconic", "--geometry", "200x100+300+300"}, &window);
    ASSERT_TRUE(wait_state(window, IconicState)) << wm->stderr_text();
    const int y = bottom_left_y(cell_height());
    EXPECT_TRUE(wait_icon_at(6, y)) << wm->stderr_text();
    EXPECT_FALSE(viewable(display.get(), window));

    qortest::SpawnOptions spawn;
    spawn.argv = {"xterm", "-iconic", "-title", "xterm", "-fn", "fixed", "-e", "sleep", "600"};
    spawn.env = {server.display_env(), "HOME=/nonexistent"};
    auto xterm = qortest::Process::start(spawn);
    EXPECT_TRUE(wait_icon_at(6 + kCellWidth, y)) << wm->stderr_text();
    std::optional<Window> terminal;
    ASSERT_TRUE(qortest::wait_until([&] { return (terminal = probe.find_named("xterm", 3)).has_value(); }, 20s));
    EXPECT_TRUE(wait_state(*terminal, IconicState));
    EXPECT_FALSE(viewable(display.get(), *terminal));
}

TEST_F(Dynamics, IconWindowIsTakenInAndGivenBack) {
    start_dynamics_wm();
    Window window = None;
    auto client = start_client({"--hints", "icon_window=new", "--geometry", "200x100+300+300"}, &window);
    ASSERT_NE(window, None);
    std::string out = client->stdout_text();
    unsigned long id = 0;
    std::sscanf(out.c_str() + out.find("icon=0x"), "icon=0x%lx", &id);
    const Window icon_window = static_cast<Window>(id);
    ASSERT_NE(icon_window, None);
    auto view = wait_framed(window);
    ASSERT_TRUE(view) << wm->stderr_text();
    auto [mx, my] = minimize_point(*view);
    input.move_pointer(mx, my);
    input.click(1);
    const int y = bottom_left_y(cell_height());
    ASSERT_TRUE(wait_icon_at(6, y)) << wm->stderr_text();
    const Window icon = *icon_at(6, y);
    EXPECT_TRUE(qortest::wait_until([&] { return probe.parent(icon_window) == icon; }, 20s));
    auto inside = geometry_of(display.get(), icon_window);
    ASSERT_TRUE(inside);
    EXPECT_EQ(*inside, (Box{10, 10, 50, 50}));
    EXPECT_TRUE(viewable(display.get(), icon_window));

    // The client withdraws: the frame goes and the icon window is back on
    // the root where it was, at its own size.
    XUnmapWindow(display.get(), window);
    XEvent unmap{};
    unmap.xunmap.type = UnmapNotify;
    unmap.xunmap.event = DefaultRootWindow(display.get());
    unmap.xunmap.window = window;
    XSendEvent(display.get(), DefaultRootWindow(display.get()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &unmap);
    XFlush(display.get());
    EXPECT_TRUE(qortest::wait_until([&] { return probe.parent(icon_window) == DefaultRootWindow(display.get()); }, 20s))
        << wm->stderr_text();
    EXPECT_EQ(geometry_of(display.get(), icon_window), (Box{0, 0, 48, 48}));
    ASSERT_TRUE(still_managing(display.get()));
}

std::string window_id(Window window) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", window);
    return id;
}

// The test client's arguments for a window transient for `leader`.
std::vector<std::string> transient_args(const char* name, const char* geometry, Window leader) {
    return {"--name", name, "--geometry", geometry, "--prop", "WM_TRANSIENT_FOR:WINDOW:32:" + window_id(leader)};
}

TEST_F(Dynamics, LeaderTakesItsTransientsAndGroupAlong) {
    start_dynamics_wm({"-xrm", "*groupIconify: true"});
    Window leader = None, transient = None, member = None, stranger = None;
    auto leader_client = start_client({"--name", "leader", "--geometry", "200x100+100+100"}, &leader);
    ASSERT_TRUE(wait_framed(leader));
    const std::string id = window_id(leader);
    auto transient_client = start_client(transient_args("dialog", "100x50+150+150", leader), &transient);
    auto member_client =
        start_client({"--name", "member", "--geometry", "100x50+400+100", "--hints", "group=" + id}, &member);
    auto stranger_client = start_client({"--name", "stranger", "--geometry", "100x50+600+100"}, &stranger);
    ASSERT_TRUE(wait_framed(transient));
    ASSERT_TRUE(wait_framed(member));
    ASSERT_TRUE(wait_framed(stranger));
    auto view = framed_view(display.get(), leader);
    auto [mx, my] = minimize_point(*view);
    input.move_pointer(mx, my);
    input.click(1);
    ASSERT_TRUE(wait_state(leader, IconicState)) << wm->stderr_text();
    EXPECT_TRUE(wait_state(transient, IconicState));
    EXPECT_TRUE(wait_state(member, IconicState));
    ASSERT_TRUE(still_managing(display.get()));
    EXPECT_FALSE(viewable(display.get(), transient));
    EXPECT_FALSE(viewable(display.get(), member));
    EXPECT_TRUE(viewable(display.get(), stranger));
    // One icon: the leader's, in the first cell; none in the second.
    const int y = bottom_left_y(cell_height());
    EXPECT_TRUE(wait_icon_at(6, y));
    EXPECT_FALSE(icon_at(6 + kCellWidth, y));

    input.move_pointer(6 + kIconWidth / 2, y + 20);
    input.click(1);
    input.click(1);
    ASSERT_TRUE(wait_state(leader, NormalState)) << wm->stderr_text();
    EXPECT_TRUE(wait_state(transient, NormalState));
    EXPECT_TRUE(wait_state(member, NormalState));
    EXPECT_TRUE(wait_framed(transient));
    EXPECT_TRUE(wait_framed(member));
}

// The root's mapped children, bottom to top.
std::vector<Window> mapped_stack(Display* display) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> mapped;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return mapped;
    for (unsigned int i = 0; i < count; ++i)
        if (viewable(display, children[i])) mapped.push_back(children[i]);
    if (children) XFree(children);
    return mapped;
}

// True once `frames` are the topmost mapped children of the root, in this
// order from the bottom up.
bool wait_on_top(Display* display, const std::vector<Window>& frames) {
    return qortest::wait_until(
        [&] {
            const std::vector<Window> mapped = mapped_stack(display);
            return mapped.size() >= frames.size() &&
                   std::equal(frames.begin(), frames.end(), mapped.end() - frames.size());
        },
        20s);
}

// Iconify and restore as the stacking shows them: a covered leader and its
// dialog come back above the window that covered them, the dialog over its
// leader; the top window iconified and restored is on top again.
TEST_F(Dynamics, RestoredWindowsComeBackOnTopWithTheirTransientsAbove) {
    start_dynamics_wm();
    Display* d = display.get();
    Window leader = None, dialog = None, cover = None;
    auto leader_client = start_client({"--name", "leader", "--geometry", "300x200+100+100"}, &leader);
    ASSERT_TRUE(wait_framed(leader));
    auto dialog_client = start_client(transient_args("dialog", "120x60+140+140", leader), &dialog);
    ASSERT_TRUE(wait_framed(dialog));
    auto cover_client = start_client({"--name", "cover", "--geometry", "300x200+180+160"}, &cover);
    ASSERT_TRUE(wait_framed(cover));
    const Window leader_frame = framed_view(d, leader)->frame, dialog_frame = framed_view(d, dialog)->frame,
                 cover_frame = framed_view(d, cover)->frame;
    ASSERT_TRUE(wait_on_top(d, {leader_frame, dialog_frame, cover_frame})) << wm->stderr_text();

    XIconifyWindow(d, leader, DefaultScreen(d));
    XFlush(d);
    ASSERT_TRUE(wait_state(leader, IconicState)) << wm->stderr_text();
    ASSERT_TRUE(wait_state(dialog, IconicState));
    EXPECT_TRUE(viewable(d, cover_frame));
    EXPECT_FALSE(viewable(d, leader_frame));
    EXPECT_FALSE(viewable(d, dialog_frame));

    XMapWindow(d, leader);
    XFlush(d);
    ASSERT_TRUE(wait_state(leader, NormalState)) << wm->stderr_text();
    ASSERT_TRUE(wait_state(dialog, NormalState));
    EXPECT_TRUE(wait_on_top(d, {cover_frame, leader_frame, dialog_frame})) << wm->stderr_text();

    XIconifyWindow(d, cover, DefaultScreen(d));
    XFlush(d);
    ASSERT_TRUE(wait_state(cover, IconicState)) << wm->stderr_text();
    XMapWindow(d, cover);
    XFlush(d);
    ASSERT_TRUE(wait_state(cover, NormalState)) << wm->stderr_text();
    EXPECT_TRUE(wait_on_top(d, {leader_frame, dialog_frame, cover_frame})) << wm->stderr_text();
    ASSERT_TRUE(still_managing(d));
}

struct PlacementOrder {
    const char* name;
    const char* placement;  // the resource's value: two words
    int x1, x2;             // icon x of the first two cells
    bool second_below;      // the second cell is below the first
    bool bottom;            // the first row is the bottom one
};

void PrintTo(const PlacementOrder& order, std::ostream* out) { *out << order.name; }

class IconPlacement : public Dynamics, public testing::WithParamInterface<PlacementOrder> {};

// Icons of two clients in the first two cells of each order; re-iconifying
// the first returns it to its cell.
TEST_P(IconPlacement, FirstCellsAndTheFormerCell) {
    const PlacementOrder& order = GetParam();
    start_dynamics_wm({"-xrm", std::string("*iconPlacement: ") + order.placement});
    const int ch = cell_height();
    const int y1 = order.bottom ? bottom_left_y(ch) : 3;
    const int y2 = order.second_below ? y1 + ch : y1;
    Window a = None, b = None;
    auto first = start_client({"--hints", "state=iconic", "--geometry", "100x50+300+300"}, &a);
    ASSERT_TRUE(wait_icon_at(order.x1, y1)) << icons_shown() << " cell height " << ch << wm->stderr_text();
    auto second = start_client({"--hints", "state=iconic", "--geometry", "100x50+500+300"}, &b);
    ASSERT_TRUE(wait_icon_at(order.x2, y2)) << icons_shown() << wm->stderr_text();
    // The first comes back, is iconified again and takes its old cell.
    input.move_pointer(order.x1 + kIconWidth / 2, y1 + 20);
    input.click(1);
    input.click(1);
    ASSERT_TRUE(wait_state(a, NormalState));
    auto view = wait_framed(a);
    ASSERT_TRUE(view);
    auto [mx, my] = minimize_point(*view);
    input.move_pointer(mx, my);
    input.click(1);
    ASSERT_TRUE(wait_state(a, IconicState));
    EXPECT_TRUE(wait_icon_at(order.x1, y1)) << icons_shown();
}

// Origins on the 1280 x 1024 screen: columns start at 0, or at
// 1280 - 16 x 76 - 6 = 58 for the right-hand orders.
INSTANTIATE_TEST_SUITE_P(
    Orders, IconPlacement,
    testing::Values(PlacementOrder{"lt", "left top", 6, 6 + kCellWidth, false, false},
                    PlacementOrder{"tl", "top left", 6, 6, true, false},
                    PlacementOrder{"rt", "right top", 58 + 15 * kCellWidth + 6, 58 + 14 * kCellWidth + 6, false, false},
                    PlacementOrder{"rb", "right bottom", 58 + 15 * kCellWidth + 6, 58 + 14 * kCellWidth + 6, false,
                                   true},
                    PlacementOrder{"lb", "left bottom", 6, 6 + kCellWidth, false, true}),
    [](const testing::TestParamInfo<PlacementOrder>& info) { return std::string(info.param.name); });

struct PackCase {
    const char* name;
    const char* pack_icons;  // the "packIcons" resource
    int again_x;             // where the second icon goes when iconified again
};

void PrintTo(const PackCase& pack, std::ostream* out) { *out << pack.name; }

class IconPacking : public Dynamics, public testing::WithParamInterface<PackCase> {};

// Three icons along the top row ("left top": cells at x 6, 82 and 158,
// y 3); the first two come back. Packing gathers the icons of an icon box
// only: without one, Shift+Alt+F7 leaves the third icon in its cell and
// fills no freed cell. Iconified again, the second goes back to its former
// cell (0, 1), or with "packIcons" to the first free cell, (0, 0).
TEST_P(IconPacking, ShiftAltF7LeavesTheRootsIconsAndPackIconsTakesTheFirstFreeCell) {
    const PackCase& pack = GetParam();
    start_dynamics_wm({"-xrm", "*iconPlacement: left top", "-xrm", std::string("*packIcons: ") + pack.pack_icons});
    const int y = 3, cells_x[] = {6, 82, 158};
    Window windows[3] = {None, None, None};
    std::unique_ptr<qortest::Process> clients[3];
    for (int i = 0; i < 3; ++i) {
        clients[i] = start_client(
            {"--hints", "state=iconic", "--geometry", "100x50+" + std::to_string(300 + 150 * i) + "+300"}, &windows[i]);
        ASSERT_TRUE(wait_icon_at(cells_x[i], y)) << icons_shown() << wm->stderr_text();
    }
    for (int i = 0; i < 2; ++i) {
        input.move_pointer(cells_x[i] + kIconWidth / 2, y + 20);
        input.click(1);
        input.click(1);
        ASSERT_TRUE(wait_state(windows[i], NormalState)) << wm->stderr_text();
    }
    auto view = wait_framed(windows[1]);
    ASSERT_TRUE(view);
    auto [tx, ty] = title_point(*view);
    input.move_pointer(tx, ty);
    input.click(1);
    ASSERT_TRUE(qortest::wait_until(
        [&] {
            Window focus = None;
            int revert = 0;
            XGetInputFocus(display.get(), &focus, &revert);
            return focus == windows[1];
        },
        20s));

    input.tap_key(XK_F7, {XK_Shift_L, XK_Alt_L});
    ASSERT_TRUE(still_managing(display.get()));
    EXPECT_TRUE(icon_at(cells_x[2], y)) << icons_shown();
    EXPECT_FALSE(icon_at(cells_x[0], y)) << icons_shown();
    EXPECT_FALSE(icon_at(cells_x[1], y)) << icons_shown();

    auto [mx, my] = minimize_point(*view);
    input.move_pointer(mx, my);
    input.click(1);
    ASSERT_TRUE(wait_state(windows[1], IconicState));
    EXPECT_TRUE(wait_icon_at(pack.again_x, y)) << icons_shown();
    EXPECT_TRUE(icon_at(cells_x[2], y)) << icons_shown();
}

INSTANTIATE_TEST_SUITE_P(PackIcons, IconPacking,
                         testing::Values(PackCase{"off", "false", 82}, PackCase{"on", "true", 6}),
                         [](const testing::TestParamInfo<PackCase>& info) { return std::string(info.param.name); });

TEST_F(Dynamics, HostileIconsAndClientsThatDie) {
    start_dynamics_wm();
    const std::string huge_name(65536, 'n');
    Window root_icon = None, bad_pixmap = None, huge = None, other_client = None, thief = None;
    auto a = start_client({"--hints", "state=iconic,icon_window=root"}, &root_icon);
    auto b = start_client({"--hints", "state=iconic,icon_pixmap=12345"}, &bad_pixmap);
    auto c = start_client({"--hints", "state=iconic", "--prop", "WM_ICON_NAME:STRING:8:" + huge_name}, &huge);
    auto d = start_client({"--name", "victim", "--geometry", "100x50+100+100"}, &other_client);
    ASSERT_TRUE(wait_framed(other_client));
    char id[32];
    std::snprintf(id, sizeof id, "%lu", other_client);
    auto e = start_client({"--hints", std::string("state=iconic,icon_window=") + id}, &thief);
    for (Window w : {root_icon, bad_pixmap, huge, thief}) EXPECT_TRUE(wait_state(w, IconicState)) << w;
    ASSERT_TRUE(still_managing(display.get())) << wm->stderr_text();
    // The other client's window stays in its own frame.
    EXPECT_TRUE(wait_framed(other_client));
    // Clients die while iconic and while dragged.
    a.reset();
    b.reset();
    auto view = wait_framed(other_client);
    ASSERT_TRUE(view);
    auto [x, y] = title_point(*view);
    drag(x, y, 40, 40, 5, false);
    d.reset();
    input.move_pointer(x + 80, y + 60);
    input.release_button(1);
    ASSERT_TRUE(still_managing(display.get())) << wm->stderr_text();
    expect_frames_a_new_client();
}

// The icon's menu is the frame's window menu: Restore, Move, Size,
// Minimize, Maximize, Lower, a separator and Close for the harness client,
// each row one line of the pinned "fixed" (13) and three highlight widths.
class IconMenu : public Dynamics {
protected:
    static constexpr int kMenuShadow = 2;
    static constexpr int kRowHeight = 13 + 3 * 2;

    // A client iconified by its minimize button; its icon in the first cell.
    std::optional<std::pair<int, int>> iconified(Window* window, std::unique_ptr<qortest::Process>* client,
                                                 std::vector<std::string> more = {}) {
        more.insert(more.end(), {"-xrm", "*menuFont: fixed"});
        start_dynamics_wm(more);
        *client = start_client({"--geometry", "200x100+300+300", "--normal-hints", "us_position,us_size"}, window);
        auto view = wait_framed(*window);
        if (!view) return std::nullopt;
        return minimize(*view, *window);
    }
    // The menu once it is up: a viewable override-redirect window taller
    // than an icon or the icon's title.
    std::optional<qortest::WindowNode> wait_menu() {
        std::optional<qortest::WindowNode> menu;
        qortest::wait_until(
            [&] {
                for (const auto& node : probe.tree(1))
                    if (node.override_redirect && node.map_state == IsViewable && node.height > 100) menu = node;
                return menu.has_value();
            },
            20s);
        return menu;
    }
    void move_to_row(const qortest::WindowNode& menu, int row) {
        input.move_pointer(menu.x + menu.width / 2, menu.y + kMenuShadow + row * kRowHeight + kRowHeight / 2);
    }
};

TEST_F(IconMenu, Button3PostsItAtThePointerAndRestoreBringsTheWindowBack) {
    Window window = None;
    std::unique_ptr<qortest::Process> client;
    auto icon = iconified(&window, &client);
    ASSERT_TRUE(icon) << wm->stderr_text() << icons_shown();
    const int px = icon->first + 20, py = icon->second + 20;
    input.move_pointer(px, py);
    input.press_button(3);
    auto menu = wait_menu();
    ASSERT_TRUE(menu) << wm->stderr_text();
    // Beside the pointer, moved up to end at the screen's bottom: seven
    // rows and a separator.
    EXPECT_EQ(menu->x, px + 2);
    EXPECT_EQ(menu->height, 2 * kMenuShadow + 7 * kRowHeight + 6);
    EXPECT_EQ(menu->y, 1024 - menu->height);
    move_to_row(*menu, 0);
    input.release_button(3);
    ASSERT_TRUE(wait_state(window, NormalState)) << wm->stderr_text();
    EXPECT_TRUE(wait_framed(window));
    ASSERT_TRUE(still_managing(display.get()));
}

TEST_F(IconMenu, AClickOnTheFocusedIconPostsItAboveTheIconAfterTheDelay) {
    Window window = None;
    std::unique_ptr<qortest::Process> client;
    auto icon = iconified(&window, &client, {"-xrm", "*menuDelay: 200"});
    ASSERT_TRUE(icon) << wm->stderr_text() << icons_shown();
    input.move_pointer(icon->first + 20, icon->second + 20);
    input.click(1);
    auto menu = wait_menu();
    ASSERT_TRUE(menu) << wm->stderr_text();
    EXPECT_EQ(menu->x, icon->first);
    EXPECT_EQ(menu->y + menu->height, icon->second);
    // Maximize brings the window back maximized.
    move_to_row(*menu, 4);
    input.click(1);
    ASSERT_TRUE(wait_state(window, NormalState)) << wm->stderr_text();
    auto view = wait_framed(window);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->frame_box.width, 1280);
    ASSERT_TRUE(still_managing(display.get()));
}

}  // namespace
}  // namespace dynamics_blackbox

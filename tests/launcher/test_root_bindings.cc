// The real qorwm with rc files: a root menu posted by a press on the root,
// its f.exec, cascade, f.restart and f.quit items; key bindings with
// exactly their modifiers.
#include <X11/keysym.h>

#include "tests/launcher/launcher_session.h"

namespace {

using namespace std::chrono_literals;
using launcher_test::LauncherSession;

// The root menu: a title with its separator, one more separator, then four
// rows (exec, cascade, restart, quit), counted from the bottom: 3 2 1 0.
const char kRootMenuRc[] =
    "Buttons DefaultButtonBindings\n"
    "{\n"
    "    <Btn1Down>  root  f.menu RootMenu\n"
    "}\n"
    "Menu RootMenu\n"
    "{\n"
    "    \"Root\"       f.title\n"
    "    f.separator\n"
    "    \"Make file\"  f.exec \"echo \\\"$DISPLAY\\\" > '@DIR@/made'\"\n"
    "    \"More\"       f.menu Sub\n"
    "    \"Restart\"    f.restart\n"
    "    \"Quit\"       f.quit\n"
    "}\n"
    "Menu Sub\n"
    "{\n"
    "    \"Inner\"      f.exec \"echo inner > '@DIR@/inner'\"\n"
    "}\n";
constexpr int kRows = 5;  // the title and the four items
constexpr int kSeparators = 2;

// Presses button 1 on the bare root and holds it: the root menu comes up.
qortest::WindowNode post_root_menu(LauncherSession& session) {
    session.input().move_pointer(40, 40);
    session.input().press_button(1);
    EXPECT_TRUE(session.wait_menus(1));
    return session.top_menu();
}

void choose_row(LauncherSession& session, int from_bottom) {
    qortest::WindowNode menu = post_root_menu(session);
    session.move_to_row_from_bottom(menu, from_bottom, kRows, kSeparators);
    session.input().release_button(1);
}

TEST(RootMenu, PostsAtThePointerAndItsCommandRunsWithTheDisplaySet) {
    LauncherSession session(kRootMenuRc);
    qortest::WindowNode menu = post_root_menu(session);
    // At the pointer: the press point lies inside the menu.
    EXPECT_LE(menu.x, 40);
    EXPECT_LE(menu.y, 40);
    EXPECT_GT(menu.x + menu.width, 40);
    EXPECT_GT(menu.y + menu.height, 40);
    session.move_to_row_from_bottom(menu, 3, kRows, kSeparators);
    session.input().release_button(1);
    EXPECT_TRUE(session.wait_file(session.file("made"), session.server().display_name() + ".0\n"))
        << LauncherSession::read_text(session.file("made"));
    EXPECT_TRUE(session.wait_menus(0));
    EXPECT_TRUE(qorwm_test::still_managing(session.probe().display()));
}

TEST(RootMenu, TheCascadeOpensAndItsItemRuns) {
    LauncherSession session(kRootMenuRc);
    qortest::WindowNode menu = post_root_menu(session);
    session.move_to_row_from_bottom(menu, 2, kRows, kSeparators);
    ASSERT_TRUE(session.wait_menus(2));
    qortest::WindowNode sub = session.top_menu();
    EXPECT_NE(sub.id, menu.id);
    session.input().move_pointer(sub.x + sub.width / 2, sub.y + sub.height / 2);
    session.input().release_button(1);
    EXPECT_TRUE(session.wait_file(session.file("inner"), "inner\n"));
    EXPECT_TRUE(session.wait_menus(0));
}

TEST(RootMenu, RestartComesBackInPlaceAndQuitLeavesClientsOnTheRoot) {
    LauncherSession session(kRootMenuRc);
    qortest::SpawnOptions spawn;
    spawn.argv = {"xlogo", "-geometry", "100x80+200+150"};
    spawn.env = {session.server().display_env()};
    auto client = qortest::Process::start(spawn);
    std::optional<Window> logo;
    ASSERT_TRUE(qortest::wait_until(
        [&] {
            logo = session.probe().find_named("xlogo");
            auto parent = logo ? session.probe().parent(*logo) : std::nullopt;
            return parent && *parent != session.probe().root();
        },
        20s));
    const pid_t pid = session.wm().pid();

    qorwm_test::RunningPropertyWatch watch(session.server().open());
    choose_row(session, 1);
    ASSERT_TRUE(watch.republished(30s));
    ASSERT_TRUE(qorwm_test::wait_running(session.probe().display()));
    EXPECT_TRUE(session.wm().running());
    EXPECT_EQ(session.wm().pid(), pid);
    ASSERT_TRUE(qortest::wait_until(
        [&] {
            auto parent = session.probe().parent(*logo);
            return parent && *parent != session.probe().root();
        },
        20s));

    choose_row(session, 0);
    ASSERT_TRUE(session.wm().wait_exit(20s));
    EXPECT_EQ(session.wm().term_signal(), 0);
    EXPECT_EQ(session.wm().exit_status(), 0);
    EXPECT_EQ(session.probe().parent(*logo), session.probe().root());
}

TEST(RootMenu, APressOnAMenuWithoutItemsRingsTheBell) {
    LauncherSession session("Buttons DefaultButtonBindings\n{\n <Btn3Down> root f.menu Nowhere\n}\n");
    qortest::BellCounter bells(DisplayString(session.probe().display()));
    const int before = bells.count();
    session.input().move_pointer(40, 40);
    session.input().click(3);
    EXPECT_TRUE(qortest::wait_until([&] { return bells.count() > before; }, 10s));
    EXPECT_TRUE(session.menus().empty());
}

TEST(RootKeys, BindingsFireWithExactlyTheirModifiers) {
    LauncherSession session(
        "Keys DefaultKeyBindings\n"
        "{\n"
        "    Alt<Key>Tab        root  f.exec \"echo alt >> '@DIR@/keys'\"\n"
        "    Alt Shift<Key>Tab  root  f.exec \"echo alt-shift >> '@DIR@/keys'\"\n"
        "}\n");
    session.input().move_pointer(40, 40);
    session.input().tap_key(XK_Tab, {XK_Alt_L});
    ASSERT_TRUE(session.wait_file(session.file("keys"), "alt\n"));
    session.input().tap_key(XK_Tab, {XK_Shift_L, XK_Alt_L});
    EXPECT_TRUE(session.wait_file(session.file("keys"), "alt\nalt-shift\n"))
        << LauncherSession::read_text(session.file("keys"));
}

TEST(RootMenu, AHostileRcFileLeavesAWorkingWindowManager) {
    std::string rc = std::string(20000, 'x') + "\n";
    for (int byte = 255; byte > 0; --byte)
        if (byte != '\n') rc += static_cast<char>(byte);
    rc += "\nMenu Open\n{\n \"never closed f.exec x\n}\n";
    for (int i = 0; i < 3000; ++i)
        rc += "Menu M" + std::to_string(i) + "\n{\n \"loop\" f.menu M" + std::to_string((i + 1) % 3000) +
              "\n \"self\" f.menu M" + std::to_string(i) + "\n}\n";
    rc += "Buttons DefaultButtonBindings\n{\n <Btn1Down> root f.menu M0\n}\n";
    LauncherSession session(rc);
    session.input().move_pointer(40, 40);
    session.input().press_button(1);
    ASSERT_TRUE(session.wait_menus(1));
    session.input().release_button(1);
    session.input().click(1);  // a click outside any entry takes it down
    EXPECT_TRUE(session.wait_menus(0));
    EXPECT_TRUE(qorwm_test::still_managing(session.probe().display()));
}

// Menus that cascade in a loop keep their cascades: each cascade opens the
// next menu of the loop beside the last one shown, the loop's first menu
// among them again, and the chain ends where the next menu is up already.
TEST(RootMenu, CascadesInALoopOpenTheLoopAgainAndEnd) {
    struct Case {
        const char* menus;
        size_t chain;  // menus up when the chain has ended
    };
    for (const Case& row : {Case{"Menu A\n{\n \"to b\" f.menu B\n}\nMenu B\n{\n \"to a\" f.menu A\n}\n", 4},
                            Case{"Menu B\n{\n \"to a\" f.menu A\n}\nMenu A\n{\n \"to b\" f.menu B\n}\n", 3},
                            Case{"Menu A\n{\n \"again\" f.menu A\n}\n", 2}}) {
        SCOPED_TRACE(row.menus);
        LauncherSession session(std::string(row.menus) +
                                "Buttons DefaultButtonBindings\n{\n <Btn1Down> root f.menu A\n}\n");
        session.input().move_pointer(40, 40);
        session.input().press_button(1);
        ASSERT_TRUE(session.wait_menus(1));
        // Resting on the one entry of the menu shown last opens the next.
        for (size_t shown = 1; shown < row.chain; ++shown) {
            qortest::WindowNode menu = session.top_menu();
            session.input().move_pointer(menu.x + menu.width / 2, menu.y + menu.height / 2);
            ASSERT_TRUE(session.wait_menus(shown + 1));
            EXPECT_GT(session.top_menu().x, menu.x);  // beside the entry, to its right
        }
        // A release on the last entry would open its cascade at once: the
        // menu it names is up already, so nothing more opens.
        qortest::WindowNode last = session.top_menu();
        session.input().move_pointer(last.x + last.width / 2, last.y + last.height / 2);
        session.input().release_button(1);
        ASSERT_TRUE(qorwm_test::configure_request_served(session.probe().display()));
        EXPECT_EQ(session.menus().size(), row.chain);
        session.input().move_pointer(5, 400);
        session.input().click(1);  // a click outside takes the chain down
        EXPECT_TRUE(session.wait_menus(0));
        EXPECT_TRUE(qorwm_test::still_managing(session.probe().display()));
    }
}

// More menus than the root can list children (65,535): the window manager
// starts, manages a client and posts the menus.
TEST(RootMenu, AnRcFileOf70000MenusStartsAndManages) {
    std::string rc = "Buttons DefaultButtonBindings\n{\n <Btn1Down> root f.menu M69999\n}\n";
    for (int i = 0; i < 70000; ++i) rc += "Menu M" + std::to_string(i) + "\n{\n \"x\" f.nop\n}\n";
    LauncherSession session(rc);
    EXPECT_TRUE(qorwm_test::still_managing(session.probe().display())) << session.wm().stderr_text();
    session.input().move_pointer(40, 40);
    session.input().press_button(1);
    EXPECT_TRUE(session.wait_menus(1));
    session.input().release_button(1);
    session.input().click(1);
    EXPECT_TRUE(session.wait_menus(0));
}

}  // namespace

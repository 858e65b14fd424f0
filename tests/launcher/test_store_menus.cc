// Toolkit menus built from the store: the window-menu form with its map,
// plain forms for cascades needed early, refused loops, empty menus, tear-off
// menus, and the plain form's selection callback.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "tests/launcher/store_fixture.h"
#include "tests/support/wait.h"
#include "tests/wm/wm_in_process.h"
#include "toolkit/menus/menu.h"
#include "wm/launcher/lmenu.h"
#include "wm/launcher/protocol.h"
#include "wm/winmenu/winmenu.h"

namespace {

using namespace std::chrono_literals;

class MenuBuild : public wm_in_process::WmInProcess {
protected:
    void SetUp() override {
        WmInProcess::SetUp();
        LaunchScr = Scr = static_cast<LaunchScreen*>(std::calloc(1, sizeof(LaunchScreen)));
    }
    void TearDown() override {
        ll_free_menus_and_keys();
        std::free(LaunchScr);
        LaunchScr = Scr = nullptr;
        WmInProcess::TearDown();
    }
    static void read(const std::string& text) { launcher_test::StoreTest::read_rc_for(text); }
};

const MLMenuEntry& entry(const LaunchMenu* menu, int index) { return menu->ml_menu->entries[index]; }

TEST_F(MenuBuild, WindowFormShowsEveryKindOfItemAndMapsTheCodes) {
    read(
        "Menu Root\n{\n"
        "  \"Root\" f.title\n"
        "  \"Xterm\" f.exec \"xterm -ls\"\n"
        "  \"More\" f.menu Sub\n"
        "  \"Nowhere\" f.menu Missing\n"
        "  f.separator\n"
        "  \"Quit\" f.quit\n"
        "}\n"
        "Menu Sub\n{\n  \"Again\" f.restart\n}\n");
    ll_make_menus();
    LaunchMenu* root = ll_find_menu_root("Root");
    LaunchMenu* sub = ll_find_menu_root("Sub");
    ASSERT_TRUE(root && root->ml_menu && sub && sub->ml_menu);
    ASSERT_EQ(root->item_count, 7);
    EXPECT_EQ(entry(root, 0).state, MLEntryTitle);
    EXPECT_STREQ(entry(root, 0).label, "Root");
    EXPECT_EQ(entry(root, 1).state, MLEntrySeparator);
    EXPECT_EQ(entry(root, 2).state, MLEntrySelectable);
    EXPECT_STREQ(entry(root, 2).label, "Xterm");
    EXPECT_EQ(entry(root, 3).state, MLEntryCascade | MLEntrySelectable);
    EXPECT_STREQ(entry(root, 3).right_text, "->");
    EXPECT_EQ(entry(root, 3).submenu, sub->ml_menu);  // Sub, the newer, was built first
    EXPECT_EQ(entry(root, 4).state, MLEntryTitle);    // a cascade to no menu
    EXPECT_STREQ(entry(root, 4).label, "Nowhere");
    EXPECT_EQ(entry(root, 5).state, MLEntrySeparator);
    EXPECT_EQ(entry(root, 6).state, MLEntrySelectable);
    EXPECT_EQ(reinterpret_cast<LaunchMenu*>(root->ml_menu->user_data), root);
    // Only a window menu has a map: the rc file's menus get one when a
    // frame takes them as its window menu.
    EXPECT_EQ(root->map, nullptr);
    EXPECT_EQ(sub->map, nullptr);
    const WmMenuMap* map = ll_window_menu_map(root);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(root->map, map);
    EXPECT_EQ(root->window_functions, 1);
    EXPECT_EQ(sub->map, nullptr);
    // The map names the last item of a code, the look-up the first.
    EXPECT_EQ(map->item_count, 7);
    EXPECT_EQ(map->index[LaunchTitle], 0);
    EXPECT_EQ(map->index[LaunchSeparator], 5);
    EXPECT_EQ(map->index[LaunchExec], 2);
    EXPECT_EQ(map->index[LaunchMenuFunction], 4);
    EXPECT_EQ(map->index[LaunchQuit], 6);
    EXPECT_EQ(map->index[LaunchRestart], 255);
    EXPECT_NE(map->entry_buffer, nullptr);
    int position = 0;
    ll_find_menu_item_by_func(root, LaunchSeparator, &position);
    EXPECT_EQ(position, 1);
}

TEST_F(MenuBuild, ACascadeNeededBeforeItsTurnKeepsThePlainForm) {
    read("Menu Sub\n{\n  \"Again\" f.restart\n}\nMenu Root\n{\n  \"More\" f.menu Sub\n}\n");
    ll_make_menus();
    LaunchMenu* root = ll_find_menu_root("Root");
    LaunchMenu* sub = ll_find_menu_root("Sub");
    ASSERT_TRUE(root && root->ml_menu && sub && sub->ml_menu && sub->plain_form);
    EXPECT_EQ(entry(root, 0).submenu, sub->plain_form);
    EXPECT_EQ(sub->plain_form->callback, &menu_cb);
    EXPECT_NE(sub->ml_menu, sub->plain_form);
}

// The menu a cascade entry of a form leads to.
const LaunchMenu* cascade_menu(const MLMenu* form, int index) {
    const MLMenu* sub = form->entries[index].submenu;
    return sub ? reinterpret_cast<const LaunchMenu*>(sub->user_data) : nullptr;
}

// Menus that cascade in a loop (through others, or to themselves) keep a
// live cascade entry in every form made of them; no form is its own cascade.
TEST_F(MenuBuild, MenusThatCascadeInALoopKeepTheirCascades) {
    read(
        "Menu A\n{\n \"to b\" f.menu B\n}\nMenu B\n{\n \"to c\" f.menu C\n}\nMenu C\n{\n \"to a\" f.menu A\n}\n"
        "Menu Self\n{\n \"me\" f.menu Self\n \"ok\" f.nop\n}\n");
    ll_make_menus();
    const std::map<std::string, std::string> next = {{"A", "B"}, {"B", "C"}, {"C", "A"}, {"Self", "Self"}};
    for (const auto& [name, to] : next) {
        LaunchMenu* menu = ll_find_menu_root(name.c_str());
        ASSERT_TRUE(menu && menu->ml_menu) << name;
        for (MLMenu* form : {menu->ml_menu, menu->plain_form}) {
            if (!form) continue;
            EXPECT_EQ(form->entries[0].state, MLEntryCascade | MLEntrySelectable) << name;
            EXPECT_STREQ(form->entries[0].right_text, "->") << name;
            EXPECT_NE(form->entries[0].submenu, form) << name;
            const LaunchMenu* target = cascade_menu(form, 0);
            ASSERT_NE(target, nullptr) << name;
            EXPECT_EQ(std::string(target->name), to) << name;
        }
    }
    // A menu of its own: its window-menu form and its plain form lead to each other.
    LaunchMenu* self = ll_find_menu_root("Self");
    ASSERT_NE(self->plain_form, nullptr);
    EXPECT_EQ(entry(self, 0).submenu, self->plain_form);
    EXPECT_EQ(self->plain_form->entries[0].submenu, self->ml_menu);
}

// Following a loop's cascades from a posted menu opens the loop's first
// menu once more, as a cascade, and ends at a menu that is up already.
TEST_F(MenuBuild, PostingALoopOpensItsMenusAgainAndEnds) {
    read("Menu B\n{\n \"to a\" f.menu A\n}\nMenu A\n{\n \"to b\" f.menu B\n}\n");
    ll_make_menus();
    LaunchMenu* a = ll_find_menu_root("A");
    ASSERT_TRUE(a && a->ml_menu);
    ll_display_ml_menu(a, 20, 20);
    MLMenu* innermost = a->ml_menu;
    ASSERT_NE(innermost->state & MLMenuPosted, 0);
    std::vector<std::string> opened = {"A"};
    for (int step = 0; step < 8; ++step) {  // more steps than there are forms
        ml_menu_enter_entry(innermost, 0, 1);
        MLMenu* sub = innermost->entries[0].submenu;
        if (!sub || sub->parent != innermost || !(sub->state & MLMenuPosted)) break;
        opened.push_back(reinterpret_cast<LaunchMenu*>(sub->user_data)->name);
        EXPECT_EQ(sub->x, innermost->x + innermost->width);  // beside its entry
        innermost = sub;
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"A", "B", "A"}));
    ml_menu_pop_down(innermost, 1);
    EXPECT_EQ(a->ml_menu->state & MLMenuPosted, 0);
}

TEST_F(MenuBuild, AnEmptyMenuHasNoWindowFormButACascadeGetsAnEmptyPlainOne) {
    read("Menu Empty\n{\n}\nMenu Root\n{\n \"e\" f.menu Empty\n}\n");
    ll_make_menus();
    LaunchMenu* empty = ll_find_menu_root("Empty");
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(empty->ml_menu, nullptr);  // made for the cascade, in plain form
    EXPECT_EQ(empty->ml_menu->callback, &menu_cb);
    EXPECT_EQ(empty->ml_menu->entry_count, 0);
    EXPECT_EQ(empty->map, nullptr);
    EXPECT_EQ(entry(ll_find_menu_root("Root"), 0).submenu, empty->ml_menu);
}

TEST_F(MenuBuild, TearOffMenusGetAPinnedCopyWithItsHintsAndCascadesDoNot) {
    read("TearOffMenu Tools\n{\n \"sub\" f.menu Plain\n \"x\" f.exec \"true\"\n}\nMenu Plain\n{\n \"y\" f.nop\n}\n");
    ll_make_menus();
    LaunchMenu* tools = ll_find_menu_root("Tools");
    LaunchMenu* plain = ll_find_menu_root("Plain");
    ASSERT_TRUE(tools && tools->ml_menu && plain && plain->ml_menu);
    MLMenu* copy = tools->ml_menu->pinned;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(plain->ml_menu->pinned, nullptr);
    ASSERT_NE(copy->window, 0u);
    EXPECT_EQ(ll_find_lmenu_by_window(copy->window), copy);
    EXPECT_EQ(ll_find_lmenu_by_window(plain->ml_menu->window), nullptr);
    XWMHints* hints = XGetWMHints(display, copy->window);
    ASSERT_NE(hints, nullptr);
    EXPECT_EQ(hints->flags, InputHint | StateHint);
    EXPECT_EQ(hints->input, True);
    EXPECT_EQ(hints->initial_state, NormalState);
    XFree(hints);
}

// A tear-off menu needed as a cascade before its turn has two forms, each
// with a pinned copy that can be torn off, framed and closed.
TEST_F(MenuBuild, ThePinnedCopiesOfBothFormsAreFoundByTheirWindows) {
    read("TearOffMenu Tools\n{\n \"x\" f.nop\n}\nMenu Root\n{\n \"t\" f.menu Tools\n}\n");
    ll_make_menus();
    LaunchMenu* tools = ll_find_menu_root("Tools");
    ASSERT_TRUE(tools && tools->ml_menu && tools->plain_form);
    for (MLMenu* form : {tools->ml_menu, tools->plain_form}) {
        ASSERT_TRUE(form->pinned && form->pinned->window);
        EXPECT_EQ(ll_find_lmenu_by_window(form->pinned->window), form->pinned);
    }
}

TEST_F(MenuBuild, FreeingEverythingKeepsTheWindowMenusFramesHoldAndWhatTheyCascadeTo) {
    read(
        "Menu Win\n{\n \"sub\" f.menu Sub\n \"x\" f.exec \"true\"\n}\n"
        "Menu Sub\n{\n \"deeper\" f.menu Deep\n}\nMenu Deep\n{\n \"y\" f.nop\n}\n"
        "Menu Other\n{\n \"z\" f.nop\n}\n"
        "Keys DefaultKeyBindings\n{\nAlt<Key>F2 root f.exec \"a\"\n}\n"
        "Buttons DefaultButtonBindings\n{\n<Btn1Down> root f.menu Win\n<Btn2Down> root f.menu Other\n"
        "<Btn3Down> root f.exec \"b\"\n}\n");
    ll_make_menus();
    LaunchMenu* win = ll_find_menu_root("Win");
    LaunchMenu* sub = ll_find_menu_root("Sub");
    LaunchMenu* deep = ll_find_menu_root("Deep");
    ASSERT_TRUE(win && win->ml_menu && sub && sub->ml_menu && deep && deep->ml_menu);
    win->held = 1;  // as a frame marks the menu it takes
    MLMenu* win_form = win->ml_menu;
    ll_free_menus_and_keys();
    std::set<const LaunchMenu*> left;
    for (const LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next) left.insert(menu);
    EXPECT_EQ(left, (std::set<const LaunchMenu*>{win, sub, deep}));
    EXPECT_EQ(LaunchScr->keys, nullptr);
    // The binding to the kept menu stays; those to a freed menu and to an
    // item of the freed hidden menu are gone.
    EXPECT_EQ(LaunchScr->buttons[1][0].menu, win);
    EXPECT_EQ(LaunchScr->buttons[2][0].function, 0);
    EXPECT_EQ(LaunchScr->buttons[3][0].function, 0);
    EXPECT_EQ(LaunchScr->buttons[3][0].item, nullptr);
    EXPECT_EQ(win->ml_menu, win_form);
    EXPECT_EQ(reinterpret_cast<LaunchMenu*>(win_form->user_data), win);
    EXPECT_EQ(entry(win, 0).submenu, sub->ml_menu);
    // They are no longer found by name: the file read again makes its own
    // menus, and building them leaves the kept forms as they are.
    for (const char* name : {"Win", "Sub", "Deep", "Other"}) EXPECT_EQ(ll_find_menu_root(name), nullptr) << name;
    read("Menu Win\n{\n \"new\" f.nop\n}\n");
    ll_make_menus();
    LaunchMenu* again = ll_find_menu_root("Win");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, win);
    EXPECT_EQ(again->item_count, 1);
    EXPECT_EQ(win->ml_menu, win_form);
    EXPECT_EQ(win->item_count, 2);
    win->held = 0;  // no frame holds it any more
}

// A frame keeps the address of its window menu's map: the menu built again
// with other items changes the map where it is, and the map outlives the
// store's teardown with the menu the frame holds.
TEST_F(MenuBuild, AWindowMenuRebuiltKeepsItsMapWhereFramesHoldIt) {
    read("Menu Win\n{\n \"x\" f.exec \"true\"\n f.separator\n \"q\" f.quit\n}\n");
    ll_make_menus();
    LaunchMenu* win = ll_find_menu_root("Win");
    ASSERT_NE(win, nullptr);
    win->held = 1;  // as a frame marks the menu it takes
    const WmMenuMap* held = ll_window_menu_map(win);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->index[LaunchQuit], 2);
    EXPECT_EQ(held->index[LaunchRestart], 255);
    const void* buffer = held->entry_buffer;
    ASSERT_NE(ll_add_item_to_menu(win, "r", nullptr, LaunchRestart), nullptr);
    ASSERT_NE(ll_add_item_to_menu(win, "q2", nullptr, LaunchQuit), nullptr);
    ll_make_menus();
    EXPECT_EQ(win->map, held);
    EXPECT_EQ(ll_window_menu_map(win), held);
    EXPECT_EQ(held->entry_buffer, buffer);
    EXPECT_EQ(held->item_count, 5);
    EXPECT_EQ(held->index[LaunchRestart], 3);
    EXPECT_EQ(held->index[LaunchQuit], 4);
    EXPECT_EQ(held->index[LaunchSeparator], 1);
    ll_free_menus_and_keys();
    ASSERT_EQ(LaunchScr->menus, win);
    EXPECT_EQ(win->map, held);
    EXPECT_EQ(held->index[LaunchQuit], 4);
    win->held = 0;  // no frame holds it any more
}

TEST_F(MenuBuild, AnIncompleteNamedMenuIsReported) {
    char name[] = "Pending";
    LaunchMenu* pending = ll_new_root_menu(name, new_id());
    ASSERT_NE(pending, nullptr);
    qortest::StderrCapture capture;
    ll_make_menus();
    EXPECT_EQ(capture.text(), "%WM-E-NOMENU, no such menu \"Pending\"\n");
    pending->name = nullptr;  // not ours to free
}

TEST_F(MenuBuild, ThePlainCallbackRunsTheChosenItemOnly) {
    auto dir = std::filesystem::temp_directory_path() / ("qor-menu-cb-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string made = (dir / "made").string();
    read("Menu Run\n{\n \"sub\" f.menu Sub\n \"touch\" f.exec \"touch '" + made +
         "'\"\n}\n"
         "Menu Sub\n{\n \"x\" f.nop\n}\n");
    LaunchMenu* run = ll_find_menu_root("Run");
    ll_make_ml_menu(run);
    LaunchMenu* sub = ll_find_menu_root("Sub");
    ASSERT_TRUE(run->ml_menu && sub->ml_menu);
    XEvent press = event_on(ButtonPress, screen->root);
    press.xbutton.x_root = press.xbutton.y_root = 20;
    // The pin line, a cancel and an index past the items run nothing; the
    // first item posts its menu at once, so its absence is seen right away.
    for (intptr_t index : {intptr_t{-1}, intptr_t{MLMenuNoEntry}, intptr_t{5}}) {
        menu_cb(run->ml_menu, &press, index);
        EXPECT_EQ(sub->ml_menu->state & MLMenuPosted, 0) << index;
    }
    menu_cb(run->ml_menu, &press, 0);
    EXPECT_NE(sub->ml_menu->state & MLMenuPosted, 0);
    MLUnshowMenu(sub->ml_menu);
    menu_cb(run->ml_menu, &press, 1);
    EXPECT_TRUE(qortest::wait_until([&] { return std::filesystem::exists(made); }, 10s));
    std::filesystem::remove_all(dir);
}

// A menu without a frame or icon owner (a root menu in window-menu form)
// quits, restarts and starts commands only: every other item does nothing
// and no item id goes to a launcher peer. Quit and restart are seen acting
// with the real window manager (test_root_bindings.cc).
TEST_F(MenuBuild, TheRootMenuCallbackRunsOnlyCommandsAmongTheItemsTested) {
    auto dir = std::filesystem::temp_directory_path() / ("qor-root-cb-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string made = (dir / "made").string();
    read(
        "Menu Root\n{\n"
        " \"resize\" f.resize\n \"move\" f.move\n \"close\" f.close\n \"maximize\" f.maximize\n"
        " \"lower\" f.lower\n \"nop\" f.nop\n \"sub\" f.menu Root\n"
        " \"touch\" f.exec \"touch '" +
        made + "'\"\n}\n");
    ll_make_menus();
    LaunchMenu* root = ll_find_menu_root("Root");
    ASSERT_TRUE(root && root->ml_menu);
    int peer[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, peer), 0);
    fcntl(peer[1], F_SETFL, O_NONBLOCK);
    ll_sockfd = peer[0];
    XEvent release = event_on(ButtonRelease, screen->root);
    for (int index = 0; index < root->item_count; ++index) {
        wm_menu_rootmenu_callback(root->ml_menu, &release, index);
        char byte;
        EXPECT_EQ(recv(peer[1], &byte, 1, 0), -1) << "item " << index << " reported to the peer";
    }
    ll_sockfd = -1;
    close(peer[0]);
    close(peer[1]);
    EXPECT_TRUE(qortest::wait_until([&] { return std::filesystem::exists(made); }, 10s));
    std::filesystem::remove_all(dir);
}

}  // namespace

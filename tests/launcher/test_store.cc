// The store's records: ids, styles, look-ups, freeing, key bindings, and
// the DISPLAY entry commands get.
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "launcher/execute.h"
#include "tests/launcher/store_fixture.h"

namespace {

using launcher_test::StoreTest;

// Ids come from one counter shared by menus, items and keys: each new record takes the next value,
// so after the menu, its item, the second menu and the F1 key, new_id() returns second->id + 2.
TEST_F(StoreTest, MenusItemsAndKeysDrawIdsFromOneCounter) {
    LaunchMenu* first = new_root_menu("first", 0);
    LaunchMenuItem* item = add_to_menu(first, "a", nullptr, LaunchQuit, 0);
    LaunchMenu* second = new_root_menu("second", 0);
    ASSERT_TRUE(first && item && second);
    EXPECT_EQ(item->item_id, first->id + 1);
    EXPECT_EQ(second->id, item->item_id + 1);
    // add_func_key returns 1 when it stores a binding; the stored key's item_id shows that keys
    // also draw from the menu counter.
    ASSERT_EQ(add_func_key("F1", 0, LaunchQuit, nullptr), 1);
    EXPECT_EQ(LaunchScr->keys->item_id, second->id + 1);
    EXPECT_EQ(new_id(), second->id + 2);
}

// A style argument of 0 makes a plain menu, 1 a tear-off, and other values such as 3 or 7 a
// placeholder. A placeholder found again by find_menu_root takes 1 as tear-off and 7 as plain;
// once it is no longer a placeholder, later look-ups leave its style alone.
TEST_F(StoreTest, StylesOfNewMenusAndOfPlaceholdersFoundAgain) {
    EXPECT_EQ(new_root_menu("plain", 0)->style, LaunchStylePlain);
    EXPECT_EQ(new_root_menu("tear", 1)->style, LaunchStyleTearOff);
    EXPECT_EQ(new_root_menu("later", 7)->style, LaunchStylePlaceholder);
    EXPECT_EQ(new_root_menu("later2", 7)->style, LaunchStylePlaceholder);
    EXPECT_EQ(new_root_menu("odd", 3)->style, LaunchStylePlaceholder);
    EXPECT_EQ(find_menu_root("later", 1)->style, LaunchStyleTearOff);
    EXPECT_EQ(find_menu_root("later2", 7)->style, LaunchStylePlain);
    EXPECT_EQ(find_menu_root("later2", 1)->style, LaunchStylePlain);  // no longer a placeholder
    EXPECT_EQ(find_menu_root("plain", 1)->style, LaunchStylePlain);
    // A menu made with new_root_menu is marked complete, even under a name already in the store.
    EXPECT_EQ(new_root_menu("plain", 0)->complete, 1);
}

// Look-up by name returns the newest menu of that name, while look-up by id still reaches the
// older one.
TEST_F(StoreTest, TheNewerOfTwoMenusOfOneNameIsFound) {
    LaunchMenu* older = new_root_menu("Root", 0);
    LaunchMenu* newer = new_root_menu("Root", 0);
    EXPECT_EQ(ll_find_menu_root("Root"), newer);
    EXPECT_EQ(find_menu_root("Root", 0), newer);
    EXPECT_EQ(ll_find_menu_id(older->id), older);
    ll_free_menu_root(newer);
    EXPECT_EQ(ll_find_menu_root("Root"), older);
    EXPECT_EQ(ll_find_menu_root("root"), nullptr);  // names compare byte for byte
    // Freeing an older one leaves the newest found.
    LaunchMenu* newest = new_root_menu("Root", 0);
    ll_free_menu_root(older);
    EXPECT_EQ(ll_find_menu_root("Root"), newest);
    ll_free_menu_root(newest);
    EXPECT_EQ(ll_find_menu_root("Root"), nullptr);
}

// Thousands of names fill the index's runs of neighbouring slots; freeing
// menus from the middle of them, and a duplicate name's newer menu, leaves
// every other name found and no freed one.
TEST_F(StoreTest, FreeingManyMenusInAnyOrderLeavesTheOthersFound) {
    // Every third menu from the end, then every third from index 1, is freed. With 3000 menus,
    // both passes hit i % 3 values 2 and 1, so only indexes divisible by 3 stay.
    constexpr int kMenus = 3000;
    std::vector<LaunchMenu*> menus;
    for (int i = 0; i < kMenus; ++i) menus.push_back(new_root_menu(("m" + std::to_string(i)).c_str(), 0));
    // A second "m7" shadows menus[7]; both are freed, so the name must not be found at the end.
    LaunchMenu* shadow = new_root_menu("m7", 0);
    for (int i = kMenus - 1; i >= 0; i -= 3) ll_free_menu_root(menus[i]);
    for (int i = 1; i < kMenus; i += 3) ll_free_menu_root(menus[i]);
    ll_free_menu_root(shadow);
    for (int i = 0; i < kMenus; ++i) {
        const bool kept = (kMenus - 1 - i) % 3 != 0 && i % 3 != 1;
        ASSERT_EQ(ll_find_menu_root(("m" + std::to_string(i)).c_str()), kept ? menus[i] : nullptr) << i;
    }
    EXPECT_EQ(ll_find_menu_root("m7"), nullptr);
}

TEST_F(StoreTest, ItemByFunctionIsTheFirstWithItsPosition) {
    // Menus made with ll_new_root_menu stay incomplete (complete is 0), unlike those from
    // new_root_menu.
    LaunchMenu* menu = ll_new_root_menu(nullptr, new_id());
    ll_add_item_to_menu(menu, "Restore", "Alt+F5", LaunchRestore);
    LaunchMenuItem* first_close = ll_add_item_to_menu(menu, "Close", "Alt+F4", LaunchClose);
    ll_add_item_to_menu(menu, "Close again", nullptr, LaunchClose);
    int position = -1;
    // The position is the index of the first matching item, 1 here. With no match the result is
    // null and the position is the item count, 3.
    EXPECT_EQ(ll_find_menu_item_by_func(menu, LaunchClose, &position), first_close);
    EXPECT_EQ(position, 1);
    EXPECT_EQ(ll_find_menu_item_by_func(menu, LaunchMove, &position), nullptr);
    EXPECT_EQ(position, 3);
    EXPECT_STREQ(first_close->accelerator, "Alt+F4");
    EXPECT_EQ(menu->complete, 0);
    EXPECT_EQ(menu->item_count, 3);
}

TEST_F(StoreTest, FreeingAMenuUnlinksItAndDropsTheBindingsThatNameIt) {
    read_rc("Buttons DefaultButtonBindings\n{\n<Btn1Down> root f.menu Gone\n<Btn2Down> root f.exec \"true\"\n}\n");
    LaunchMenu* gone = ll_find_menu_root("Gone");
    ASSERT_NE(gone, nullptr);
    ll_free_menu_root(gone);
    EXPECT_EQ(ll_find_menu_root("Gone"), nullptr);
    // Button 1's binding named the freed menu, so its function reads 0.
    EXPECT_EQ(LaunchScr->buttons[1][0].function, 0);
    ll_free_menu_root(ll_find_menu_root("GaRbAGe"));
    EXPECT_EQ(LaunchScr->buttons[2][0].function, 0);
    EXPECT_EQ(bindings(), "");
    // A menu that is not in the store is passed to the free call, and the test expects it to be
    // left alone.
    LaunchMenu stranger{};  // not in the store: left alone
    ll_free_menu_root(&stranger);
}

TEST_F(StoreTest, KeyBindingsOfOneKeysymAndStateReplaceEachOther) {
    // A binding with the same keysym and state replaces the earlier one, so "second" wins. F1 with
    // state 0 is kept as a separate binding. An unknown keysym is listed as "none", and a null
    // name is refused with 0.
    ASSERT_EQ(add_func_key("F1", ControlMask, LaunchExec, "first"), 1);
    ASSERT_EQ(add_func_key("F1", ControlMask, LaunchExec, "second"), 1);
    ASSERT_EQ(add_func_key("F1", 0, LaunchMenuFunction, "Root"), 1);
    ASSERT_EQ(add_func_key("NoSuchKeysym", 0, LaunchQuit, nullptr), 1);
    EXPECT_EQ(add_func_key(nullptr, 0, LaunchQuit, nullptr), 0);
    EXPECT_EQ(bindings(), "key none/0x0:5:- key F1/0x0:0:Root key F1/0x4:102:second ");
    // The window manager's form keeps the argument of the binding it replaces.
    ASSERT_EQ(ll_add_func_key(0, ControlMask, LaunchQuit, 7, 0, "F1"), 1);
    EXPECT_EQ(bindings(), "key none/0x0:5:- key F1/0x0:0:Root key F1/0x4:5:second ");
}

struct DisplayCase {
    const char* name;
    int screen;
    const char* entry;
};

class DisplayEntry : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayEntry, NamesTheStoresScreen) {
    // The entry keeps the host and display number up to the display's dot and puts the store's
    // screen after it: "host:0.1" with screen 0 gives "DISPLAY=host:0.0". A name with no colon, or
    // null, gives "".
    EXPECT_EQ(ll_display_entry(GetParam().name, GetParam().screen), GetParam().entry);
}

// Cases are named by their index, so test names need no characters from the display strings.
INSTANTIATE_TEST_SUITE_P(Names, DisplayEntry,
                         testing::Values(DisplayCase{"host:0.1", 0, "DISPLAY=host:0.0"},
                                         DisplayCase{"unix:0", 0, "DISPLAY=unix:0.0"},
                                         DisplayCase{":5", 2, "DISPLAY=:5.2"},
                                         DisplayCase{"a.b.c:3.1", 0, "DISPLAY=a.b.c:3.0"},
                                         DisplayCase{"[::1]:7", 0, "DISPLAY=[::1]:7.0"}, DisplayCase{"nocolon", 0, ""},
                                         DisplayCase{nullptr, 0, ""}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace

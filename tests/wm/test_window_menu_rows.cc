// The rows of window menus built from function bits, in the menu store:
// which rows each function set gets, with their accelerator texts, codes
// and the map from code to entry; and the one menu shared per function set.
#include "tests/wm/wm_in_process.h"

#include <cstdlib>

#include "launcher/menus.h"
#include "launcher/screens.h"
#include "toolkit/menus/menu.h"
#include "wm/launcher/lmenu.h"
#include "wm/winmenu/winmenu.h"

namespace {

using namespace wm_in_process;

// One menu entry as the tests compare it: label, accelerator text and function code. The defaulted
// == compares all three fields, so comparing vectors of rows checks both the order and the
// content.
struct Row {
    std::string label;  // "-" for a separator
    std::string accelerator;
    int code;
    bool operator==(const Row&) const = default;
};

// Prints a row as {label accelerator code}, so a failed vector comparison shows which row differs.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << "{" << row.label << " " << row.accelerator << " " << row.code << "}";
}

class WindowMenuRows : public WmInProcess {
protected:
    // Menu creation needs a screen. This gives it a zero-filled LaunchScreen and points both
    // LaunchScr and Scr at it; NoStoreNoMenu shows that creation returns null when there is none.
    void SetUp() override {
        WmInProcess::SetUp();
        if (HasFatalFailure()) return;
        LaunchScr = Scr = static_cast<LaunchScreen*>(std::calloc(1, sizeof(LaunchScreen)));
    }
    void TearDown() override {
        // Frees the menus and keys while LaunchScr still points at the screen, and only then
        // releases the screen and clears both pointers.
        ll_free_menus_and_keys();
        std::free(LaunchScr);
        LaunchScr = Scr = nullptr;
        WmInProcess::TearDown();
    }

    // Walks the item list from first_item along next. A null label becomes "-" and a null
    // accelerator becomes "", so separators compare equal to kSeparator.
    static std::vector<Row> rows(const LaunchMenu* menu) {
        std::vector<Row> out;
        for (const LaunchMenuItem* item = menu->first_item; item; item = item->next)
            out.push_back(
                {item->label ? item->label : "-", item->accelerator ? item->accelerator : "", item->function});
        return out;
    }
};

// Every separator row carries code 3, so several rows can share that code.
const Row kRestore{"Restore", "Alt+F5", 110}, kMove{"Move", "Alt+F7", 104}, kSize{"Size", "Alt+F8", 7},
    kMinimize{"Minimize", "Alt+F9", 105}, kMaximize{"Maximize", "Alt+F10", 106}, kLower{"Lower", "Alt+F3", 109},
    kSeparator{"-", "", 3}, kClose{"Close", "Alt+F4", 107}, kRecolor{"Recolor", "Alt+F12", 108};

struct RowsCase {
    const char* what;
    unsigned long functions;
    std::vector<WmExtraMenuRow> extra;
    std::vector<Row> expected;
};

class DefaultRows : public WindowMenuRows, public testing::WithParamInterface<RowsCase> {};

// An empty extra list is passed as a null pointer with count 0. The map check skips code 3 because
// separators repeat it; in "everything" there are two, at positions 6 and 8.
TEST_P(DefaultRows, FollowTheFunctionBits) {
    const RowsCase& c = GetParam();
    LaunchMenu* menu = wm_menu_create_default_wmenu(c.functions, c.extra.empty() ? nullptr : c.extra.data(),
                                                    static_cast<int>(c.extra.size()), nullptr);
    ASSERT_NE(menu, nullptr) << c.what;
    EXPECT_EQ(rows(menu), c.expected) << c.what;
    ASSERT_NE(menu->ml_menu, nullptr);
    EXPECT_EQ(menu->ml_menu->entry_count, static_cast<int>(c.expected.size()));
    EXPECT_EQ(menu->name, nullptr);
    EXPECT_EQ(menu->window_functions, 1);
    // The map names each code's entry.
    ASSERT_NE(menu->map, nullptr);
    for (size_t i = 0; i < c.expected.size(); ++i) {
        if (c.expected[i].code != 3) {
            EXPECT_EQ(menu->map->index[c.expected[i].code], static_cast<int>(i)) << c.what;
        }
    }
}

// The sets differ by single bits. 0xbe and 0x9e differ by 0x20, which adds the separator and
// Close. 0xfe and 0xbe differ by 0x40, which adds a separator and Recolor. With 0x00 only Restore
// is left. Extra rows follow a separator, and an extra row with a null label becomes one more
// separator.
INSTANTIATE_TEST_SUITE_P(
    Functions, DefaultRows,
    testing::Values(
        RowsCase{
            "the fallback set", 0xbe, {}, {kRestore, kMove, kSize, kMinimize, kMaximize, kLower, kSeparator, kClose}},
        RowsCase{"nothing: Restore alone", 0x00, {}, {kRestore}},
        RowsCase{"no close: no separator, no Close", 0x9e, {}, {kRestore, kMove, kSize, kMinimize, kMaximize, kLower}},
        RowsCase{"recolor alone", 0x40, {}, {kRestore, kSeparator, kRecolor}},
        RowsCase{"everything",
                 0xfe,
                 {},
                 {kRestore, kMove, kSize, kMinimize, kMaximize, kLower, kSeparator, kClose, kSeparator, kRecolor}},
        RowsCase{
            "the icon box's rows",
            0x9e,
            {{"Pack Icons", "Shift+Alt+F7", 19}},
            {kRestore, kMove, kSize, kMinimize, kMaximize, kLower, kSeparator, {"Pack Icons", "Shift+Alt+F7", 19}}},
        RowsCase{"an extra row without a label is a separator",
                 0x04,
                 {{nullptr, nullptr, 50}, {"X", "Y", 60}},
                 {kRestore, kMove, kSeparator, kSeparator, {"X", "Y", 60}}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The same set gives back the same pointer. OR-ing in WM_FUNC_ALL still gives the 0xbe menu, while
// 0x9e, which drops the Close rows, gives a different one.
TEST_F(WindowMenuRows, OneMenuServesEachFunctionSet) {
    LaunchMenu* first = wm_window_menu_for(0xbe);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(wm_window_menu_for(0xbe), first);
    // Bits that give no row of their own do not make another menu.
    EXPECT_EQ(wm_window_menu_for(0xbe | WM_FUNC_ALL), first);
    LaunchMenu* other = wm_window_menu_for(0x9e);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
}

// A name given at creation registers the menu, so ll_find_menu_root finds this exact pointer under
// that name.
TEST_F(WindowMenuRows, ANamedMenuIsFoundByItsName) {
    LaunchMenu* menu = wm_menu_create_default_wmenu(0x04, nullptr, 0, "NoSuchRcMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ll_find_menu_root("NoSuchRcMenu"), menu);
    EXPECT_EQ(rows(menu), (std::vector<Row>{kRestore, kMove}));
}

// With LaunchScr and Scr cleared there is no store, and creation returns null instead of a menu.
TEST_F(WindowMenuRows, NoStoreNoMenu) {
    std::free(LaunchScr);
    LaunchScr = Scr = nullptr;
    EXPECT_EQ(wm_menu_create_default_wmenu(0xbe, nullptr, 0, nullptr), nullptr);
}

}  // namespace

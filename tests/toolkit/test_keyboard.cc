// Key events to keysyms: the plain rule and the standard rule (Shift, and
// Lock as Caps Lock), over a keyboard map set up by the test.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/display/connection.h"
#include "toolkit/display/keyboard.h"

namespace {

// Row r of the test map is keycode kMinKeycode + r; for example, row 3 is keycode 11.
constexpr int kMinKeycode = 8;

class Keysyms : public ::testing::Test {
protected:
    // Rows of two keysyms from keycode 8 on.
    void map(std::vector<std::pair<KeySym, KeySym>> rows) {
        // conn.keysyms points into table, which the fixture owns. The pointer is taken only after
        // all the pushes, so no later reallocation can leave it dangling.
        table.clear();
        for (auto [first, second] : rows) {
            table.push_back(first);
            table.push_back(second);
        }
        conn.keysyms = table.data();
        conn.keysyms_per_keycode = 2;
        conn.min_keycode = kMinKeycode;
        // The last row's keycode is the highest one mapped. A map of one row gives min and max
        // both 8.
        conn.max_keycode = kMinKeycode + static_cast<int>(rows.size()) - 1;
    }
    XKeyEvent key(int row, unsigned state) {
        XKeyEvent e{};
        e.type = KeyPress;
        e.keycode = static_cast<unsigned>(kMinKeycode + row);
        e.state = state;
        return e;
    }
    MLConnection conn{};
    std::vector<KeySym> table;
};

// Row 4 shows Lock making a Latin-1 letter upper case. Row 7 shows that ssharp has no capital in
// the sets, so Lock leaves it unchanged instead of taking the second keysym, question.
TEST_F(Keysyms, StandardRules) {
    map({{XK_a, XK_A},
         {XK_1, XK_exclam},
         {XK_b, NoSymbol},
         {XK_Return, NoSymbol},
         {XK_odiaeresis, XK_Odiaeresis},
         {XK_A, NoSymbol},
         {XK_VoidSymbol, NoSymbol},
         {XK_ssharp, XK_question}});
    struct Case {
        int row;
        unsigned state;
        KeySym expected;
    } cases[] = {
        {0, 0, XK_a},
        {0, ShiftMask, XK_A},
        {0, LockMask, XK_A},
        {0, ShiftMask | LockMask, XK_A},
        {1, 0, XK_1},
        {1, ShiftMask, XK_exclam},
        {1, LockMask, XK_1},  // no case: Lock alone gives the unshifted symbol
        {1, ShiftMask | LockMask, XK_exclam},
        {2, 0, XK_b},  // one keysym: lower case, upper with Shift or Lock
        {2, ShiftMask, XK_B},
        {2, LockMask, XK_B},
        {3, 0, XK_Return},
        {3, ShiftMask, XK_Return},
        {3, LockMask, XK_Return},
        {4, LockMask, XK_Odiaeresis},
        {5, 0, XK_a},  // a lone capital is taken as the pair {a, A}
        {5, ShiftMask, XK_A},
        {6, 0, 0},  // VoidSymbol becomes no keysym
        {7, LockMask, XK_ssharp},
    };
    for (const Case& c : cases) {
        XKeyEvent e = key(c.row, c.state);
        EXPECT_EQ(MLEventToStandardKeysym(&conn, &e), c.expected) << "row " << c.row << " state " << c.state;
    }
}

TEST_F(Keysyms, PlainRuleTakesTheSecondKeysymWithShiftOrLock) {
    // The plain rule does no case conversion. Shift or Lock picks the second keysym, falls back to
    // the first when the second is NoSymbol (b, not B), and ignores Control.
    map({{XK_a, XK_A}, {XK_b, NoSymbol}});
    struct Case {
        int row;
        unsigned state;
        KeySym expected;
    } cases[] = {
        {0, 0, XK_a},           {0, ShiftMask, XK_A}, {0, LockMask, XK_A},
        {0, ControlMask, XK_a}, {1, 0, XK_b},         {1, ShiftMask, XK_b},
    };
    for (const Case& c : cases) {
        XKeyEvent e = key(c.row, c.state);
        EXPECT_EQ(MLEventToKeysym(&conn, &e), c.expected) << "row " << c.row << " state " << c.state;
    }
}

TEST_F(Keysyms, NoTableOrKeycodeOutsideTheMapGivesNothing) {
    // The fixture's connection starts zeroed, so there is no keysym table yet, and both rules give
    // 0.
    XKeyEvent e = key(0, 0);
    EXPECT_EQ(MLEventToKeysym(&conn, &e), 0u);
    EXPECT_EQ(MLEventToStandardKeysym(&conn, &e), 0u);
    map({{XK_a, XK_A}});
    // 7 lies below the map, 9 lies past its single row, and 255 is far outside. Each gives 0 under
    // both rules.
    for (int keycode : {kMinKeycode - 1, kMinKeycode + 1, 255}) {
        e.keycode = static_cast<unsigned>(keycode);
        EXPECT_EQ(MLEventToKeysym(&conn, &e), 0u) << keycode;
        EXPECT_EQ(MLEventToStandardKeysym(&conn, &e), 0u) << keycode;
    }
}

// Only pairs within Latin-1 to Latin-4 are converted. Symbols with no case, such as multiply or 1,
// and symbols from other sets come back unchanged as both lower and upper.
TEST(ConvertCase, LatinPairsOnly) {
    struct Case {
        KeySym keysym, lower, upper;
    } cases[] = {
        {XK_a, XK_a, XK_A},
        {XK_Z, XK_z, XK_Z},
        {XK_Agrave, XK_agrave, XK_Agrave},
        {XK_thorn, XK_thorn, XK_THORN},
        {XK_multiply, XK_multiply, XK_multiply},
        {XK_1, XK_1, XK_1},
        {XK_Lstroke, XK_lstroke, XK_Lstroke},  // Latin-2
        {XK_zabovedot, XK_zabovedot, XK_Zabovedot},
        {XK_Racute, XK_racute, XK_Racute},
        {XK_hcircumflex, XK_hcircumflex, XK_Hcircumflex},  // Latin-3
        {XK_Gcircumflex, XK_gcircumflex, XK_Gcircumflex},
        {XK_Rcedilla, XK_rcedilla, XK_Rcedilla},  // Latin-4
        {XK_eng, XK_eng, XK_ENG},
        {XK_ydiaeresis, XK_ydiaeresis, XK_ydiaeresis},  // its capital lies outside the four sets
        {XK_Cyrillic_a, XK_Cyrillic_a, XK_Cyrillic_a},  // other sets: unchanged
        {XK_Return, XK_Return, XK_Return},
    };
    for (const Case& c : cases) {
        KeySym lower = 0, upper = 0;
        MLConvertCase(nullptr, c.keysym, &lower, &upper);
        EXPECT_EQ(lower, c.lower) << std::hex << c.keysym;
        EXPECT_EQ(upper, c.upper) << std::hex << c.keysym;
    }
}

}  // namespace

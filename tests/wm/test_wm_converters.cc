// The window manager's own resource converters: focus policy, icon placement
// and direction, and modifier names (against a real keyboard map on a
// private X server where alt and meta are involved).
// gtest before Xlib: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/wm/wm_display_fixture.h"
#include "toolkit/display/connection.h"
#include "toolkit/events/events.h"
#include "wm/resources/resources.h"

namespace {

// Preloaded into each destination, so a case can tell whether the converter wrote to it or left it
// alone.
constexpr long UNTOUCHED = 0x5a5a;

// ok is the expected success of the conversion, compared as a boolean.
struct KeywordCase {
    const char* text;  // null: no text at all
    int ok;
    long value;  // what the destination holds afterwards
};

// Quotes the text in failure messages and shows null without quotes, so "" and null cases can be
// told apart.
std::string shown(const char* text) { return text ? std::string("\"") + text + "\"" : std::string("null"); }

// The table-only converters are called with a null connection. Each case starts from UNTOUCHED and
// checks both the return value and what the destination holds afterwards.
void check_cases(int (*convert)(MLConnection*, const char*, void*), const std::vector<KeywordCase>& cases) {
    for (const KeywordCase& c : cases) {
        long destination = UNTOUCHED;
        EXPECT_EQ(convert(nullptr, c.text, &destination) != 0, c.ok != 0) << shown(c.text);
        EXPECT_EQ(destination, c.value) << shown(c.text);
    }
}

// Only the first letter is compared, ignoring case, so "pointless" counts as pointer. Any other
// first letter, a leading space or null still stores pointer but returns failure.
TEST(FocusPolicyConverter, NamesLeadingPartsAndUnknownWords) {
    check_cases(wm_cvt_focus_policy, {
                                         {"pointer", 1, WM_FOCUS_POINTER},
                                         {"click", 1, WM_FOCUS_CLICK},
                                         {"explicit", 1, WM_FOCUS_EXPLICIT},
                                         {"e", 1, WM_FOCUS_EXPLICIT},  // one letter is enough
                                         {"Expl", 1, WM_FOCUS_EXPLICIT},
                                         {"CLICK", 1, WM_FOCUS_CLICK},
                                         {"pointless", 1, WM_FOCUS_POINTER},  // only the leading letter is compared
                                         // No policy named: pointer is stored and the conversion fails.
                                         {"sloppy", 0, WM_FOCUS_POINTER},
                                         {"", 0, WM_FOCUS_POINTER},
                                         {" click", 0, WM_FOCUS_POINTER},
                                         {nullptr, 0, WM_FOCUS_POINTER},
                                     });
}

// Placement comes from the first letters of the first two words, ignoring case. A leading quote
// and extra blanks are skipped, so "lower bounds" gives l then b, the same value 6 as "left
// bottom". On any failure the destination stays UNTOUCHED.
TEST(IconPlacementConverter, FirstLettersOfTwoWords) {
    check_cases(wm_cvt_icon_placement, {
                                           {"left top", 1, 0},
                                           {"top left", 1, 1},
                                           {"right top", 1, 2},
                                           {"top right", 1, 3},
                                           {"right bottom", 1, 4},
                                           {"bottom right", 1, 5},
                                           {"left bottom", 1, 6},
                                           {"bottom left", 1, 7},
                                           {"Left Top", 1, 0},
                                           {"LEFT TOP", 1, 0},
                                           {"\"left top", 1, 0},  // a leading double quote is skipped
                                           {"\"left top\"", 1, 0},
                                           {"  left \t top", 1, 0},
                                           {"left top and more", 1, 0},  // words after the second are ignored
                                           {"lower bounds", 1, 6},       // only first letters count
                                           // Failures leave the destination alone.
                                           {"lefttop", 0, UNTOUCHED},  // one word
                                           {"left", 0, UNTOUCHED},
                                           {"left ", 0, UNTOUCHED},
                                           {"\"", 0, UNTOUCHED},
                                           {"", 0, UNTOUCHED},
                                           {"left left", 0, UNTOUCHED},  // "ll" names no corner
                                           {"middle top", 0, UNTOUCHED},
                                           {nullptr, 0, UNTOUCHED},
                                       });
}

// Matches on the first four characters, ignoring case, so "sw-horizontal" reads as sw-h and gives
// 6. Shorter text, another character in place of the hyphen, or unknown words fail and leave the
// destination UNTOUCHED.
TEST(IconDirectionConverter, WholeWordsWithFourLeadingCharacters) {
    check_cases(wm_cvt_icon_direction, {
                                           {"nw-h", 1, 0},
                                           {"nw-v", 1, 1},
                                           {"ne-h", 1, 2},
                                           {"ne-v", 1, 3},
                                           {"se-h", 1, 4},
                                           {"se-v", 1, 5},
                                           {"sw-h", 1, 6},
                                           {"sw-v", 1, 7},
                                           {"SW-H", 1, 6},
                                           {"sw-horizontal", 1, 6},
                                           {"sw-", 0, UNTOUCHED},  // shorter than four characters
                                           {"sw h", 0, UNTOUCHED},
                                           {"left top", 0, UNTOUCHED},
                                           {"", 0, UNTOUCHED},
                                           {nullptr, 0, UNTOUCHED},
                                       });
}

// Words are split on |, spaces and tabs, and each recognised word ORs in its mask. Repeats add
// nothing new, and unknown words are skipped. Only when no word is recognised does the converter
// store 0 and fail, as with "hyper" alone, while "hyper|shift" still gives ShiftMask.
TEST(ModifierConverter, TableWordsCombineAndUnknownWordsAddNothing) {
    std::string long_shift = "shift" + std::string(200, 'x');  // looked up by its first 99 characters
    check_cases(wm_cvt_modifier, {
                                     {"shift", 1, ShiftMask},
                                     {"shift|control", 1, ShiftMask | ControlMask},
                                     {"shift | control", 1, ShiftMask | ControlMask},
                                     {"Shift\tControl", 1, ShiftMask | ControlMask},
                                     {"||lock||", 1, LockMask},
                                     {"c", 1, ControlMask},
                                     {"mod1", 1, Mod1Mask},
                                     {"mod2", 1, Mod2Mask},
                                     {"mod3", 1, Mod3Mask},
                                     {"MOD4", 1, Mod4Mask},
                                     {"Mod5", 1, Mod5Mask},
                                     {"m1", 1, Mod1Mask},
                                     {"m2 m3", 1, Mod2Mask | Mod3Mask},
                                     {"m4|m5", 1, Mod4Mask | Mod5Mask},
                                     {"mod4key", 1, Mod4Mask},  // four leading characters decide
                                     {"mod1 mod1", 1, Mod1Mask},
                                     {long_shift.c_str(), 1, ShiftMask},
                                     {"hyper|shift", 1, ShiftMask},
                                     // Nothing recognised: 0 is stored and the conversion fails.
                                     {"hyper", 0, 0},
                                     {"mod", 0, 0},  // "mod1" needs four characters
                                     {"m9", 0, 0},
                                     {"", 0, 0},
                                     {" | ", 0, 0},
                                     {nullptr, 0, 0},
                                 });
}

// ---- alt and meta, on a keyboard map the test lays out --------------------

struct KeyboardCase {
    // keys lists, for each modifier row, the keysyms on one key. mask is what the destination must
    // hold afterwards.
    const char* what;
    std::vector<ModifierKey> keys;
    const char* text;
    int ok;
    long mask;
};

class ModifierKeyboard : public WmDisplayTest {
protected:
    // Opens a connection to the fixture's display, which gives the converter a keyboard map to
    // read. A fatal failure in the base SetUp skips the connection.
    void SetUp() override {
        WmDisplayTest::SetUp();
        if (HasFatalFailure()) return;
        conn_ = display_->connect(nullptr);
        ASSERT_NE(conn_, nullptr);
    }
    // Destroys the connection only if SetUp made one.
    void TearDown() override {
        if (conn_) MLDestroyConnection(conn_);
    }

    void lay_out(const std::vector<ModifierKey>& keys) { ASSERT_TRUE(WmTestDisplay::lay_out_modifiers(conn_, keys)); }

    MLConnection* conn_ = nullptr;
};

// alt and meta resolve to the modifier holding a key with that keysym, and each falls back to the
// other when it is missing. Only a key's first keysym counts, so the Meta_L behind Alt_L on Mod1
// is skipped and meta gives Mod5. When two modifiers qualify the lower one wins: Mod2 over Mod4.
// With neither keysym present the result is 0 and failure.
TEST_F(ModifierKeyboard, AltAndMetaNameTheModifiersHoldingThoseKeys) {
    const std::vector<KeyboardCase> cases = {
        {"alt and meta apart", {{Mod1MapIndex, {XK_Alt_L}}, {Mod4MapIndex, {XK_Meta_L}}}, "alt", 1, Mod1Mask},
        {"alt and meta apart", {{Mod1MapIndex, {XK_Alt_L}}, {Mod4MapIndex, {XK_Meta_L}}}, "meta", 1, Mod4Mask},
        {"any case", {{Mod1MapIndex, {XK_Alt_L}}, {Mod4MapIndex, {XK_Meta_R}}}, "ALT|Meta", 1, Mod1Mask | Mod4Mask},
        {"combined with table words", {{Mod3MapIndex, {XK_Alt_R}}}, "shift|alt", 1, ShiftMask | Mod3Mask},
        {"only meta keys: alt is meta", {{Mod1MapIndex, {XK_Meta_L}}, {Mod1MapIndex, {XK_Meta_R}}}, "alt", 1, Mod1Mask},
        {"only alt keys: meta is alt", {{Mod3MapIndex, {XK_Alt_L}}}, "meta", 1, Mod3Mask},
        {"a shifted meta does not count",
         {{Mod1MapIndex, {XK_Alt_L, XK_Meta_L}}, {Mod5MapIndex, {XK_Meta_R}}},
         "meta",
         1,
         Mod5Mask},
        {"the lowest modifier wins", {{Mod4MapIndex, {XK_Meta_L}}, {Mod2MapIndex, {XK_Meta_R}}}, "meta", 1, Mod2Mask},
        {"no alt or meta key", {{Mod4MapIndex, {XK_Super_L}}}, "alt", 0, 0},
        {"no alt or meta key", {{Mod4MapIndex, {XK_Super_L}}}, "meta", 0, 0},
        {"alt must be the whole word", {{Mod1MapIndex, {XK_Alt_L}}}, "alternate", 0, 0},
        {"meta must be the whole word", {{Mod1MapIndex, {XK_Meta_L}}}, "metakey", 0, 0},
    };
    // Each case lays out its own map on the shared connection before converting, so earlier cases
    // do not carry over.
    for (const KeyboardCase& c : cases) {
        lay_out(c.keys);
        long destination = UNTOUCHED;
        EXPECT_EQ(wm_cvt_modifier(conn_, c.text, &destination) != 0, c.ok != 0) << c.what << ": " << c.text;
        EXPECT_EQ(destination, c.mask) << c.what << ": " << c.text;
    }
}

// Returns the mask of the modifier holding either keysym. Num_Lock sits on Mod2, and Alt_R is
// absent but Alt_L is on Mod1, so that call gives Mod1Mask. With neither Hyper key present the
// result is 0.
TEST_F(ModifierKeyboard, KeysymModifierWalksTheMapAndNeedsOne) {
    lay_out({{ControlMapIndex, {XK_Control_L}}, {Mod2MapIndex, {XK_Num_Lock}}, {Mod1MapIndex, {XK_Alt_L}}});
    EXPECT_EQ(wm_keysym_modifier_of(conn_, XK_Num_Lock, XK_Alt_R), static_cast<unsigned>(Mod2Mask));
    EXPECT_EQ(wm_keysym_modifier_of(conn_, XK_Alt_R, XK_Alt_L), static_cast<unsigned>(Mod1Mask));
    EXPECT_EQ(wm_keysym_modifier_of(conn_, XK_Control_L, XK_Control_L), static_cast<unsigned>(ControlMask));
    EXPECT_EQ(wm_keysym_modifier_of(conn_, XK_Hyper_L, XK_Hyper_R), 0u);

    // With the connection's modifier map cleared the lookup returns 0. The map is put back before
    // the null-connection check, so TearDown destroys the connection with its own map in place.
    XModifierKeymap* map = conn_->modifier_map;
    conn_->modifier_map = nullptr;
    EXPECT_EQ(wm_keysym_modifier_of(conn_, XK_Alt_L, XK_Alt_R), 0u);
    conn_->modifier_map = map;
    EXPECT_EQ(wm_keysym_modifier_of(nullptr, XK_Alt_L, XK_Alt_R), 0u);
}

}  // namespace

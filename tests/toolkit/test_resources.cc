// File-name expansion and keyword lookup: the pure parts of the resource
// handling.
#include <gtest/gtest.h>  // before the X headers, whose macros clash with it

#include "toolkit/resources/resources.h"

#include <X11/cursorfont.h>

#include <cstring>
#include <ostream>
#include <string>

namespace {

struct ExpandCase {
    const char* pattern;
    const char* expected;
};

// gtest finds this overload by argument lookup and uses it to show a failing parameter, printing
// only the pattern.
void PrintTo(const ExpandCase& c, std::ostream* out) { *out << '"' << c.pattern << '"'; }

class ExpandPath : public testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandPath, ExpandsDirectives) {
    char buffer[256];
    const ExpandCase& c = GetParam();
    ASSERT_EQ(ml_expand_path(c.pattern, "QORwm", buffer, sizeof buffer), buffer);
    EXPECT_STREQ(buffer, c.expected);
}

// %N and %n both insert the class, and %% gives one percent sign. An unknown letter after % is
// kept as itself, so "%x%-" gives "x-", and a lone % at the end is dropped, so "50%" gives "50"
// and "%%%" gives "%".
INSTANTIATE_TEST_SUITE_P(Directives, ExpandPath,
                         testing::Values(ExpandCase{"/usr/lib/X11/app-defaults/%N", "/usr/lib/X11/app-defaults/QORwm"},
                                         ExpandCase{"%n.ad", "QORwm.ad"}, ExpandCase{"a%%Nb", "a%Nb"},
                                         ExpandCase{"50%", "50"}, ExpandCase{"%x%-", "x-"},
                                         ExpandCase{"%N%N", "QORwmQORwm"}, ExpandCase{"", ""},
                                         ExpandCase{"/home/me/%", "/home/me/"}, ExpandCase{"%%%", "%"},
                                         ExpandCase{"/plain/path", "/plain/path"}));

// A 400-character pattern stops at 255 characters plus the terminator. Filling the buffer with 'z'
// first means the length check passes only if a terminator was actually written.
TEST(ExpandPathBounds, CutsAtBufferSize) {
    std::string long_pattern(400, 'p');
    char buffer[256];
    memset(buffer, 'z', sizeof buffer);
    ASSERT_EQ(ml_expand_path(long_pattern.c_str(), "QORwm", buffer, sizeof buffer), buffer);
    EXPECT_EQ(strlen(buffer), 255u);

    // The class itself is cut when it reaches the end of the buffer.
    std::string near_end(250, 'd');
    // The 250 characters plus the slash fill positions 0 to 250, leaving four places for the class
    // before the terminator at 255, so only QORw fits.
    near_end += "/%N";
    ASSERT_EQ(ml_expand_path(near_end.c_str(), "QORwmLongClass", buffer, sizeof buffer), buffer);
    EXPECT_EQ(std::string(buffer), std::string(250, 'd') + "/QORw");

    // A 4-byte buffer holds "AB" from %N and then the x before its terminator, and yz are lost.
    char small[4];
    EXPECT_STREQ(ml_expand_path("%Nxyz", "AB", small, sizeof small), "ABx");
}

TEST(ExpandPathBounds, RefusesMissingArguments) {
    char buffer[256];
    EXPECT_EQ(ml_expand_path(nullptr, "QORwm", buffer, sizeof buffer), nullptr);
    EXPECT_EQ(ml_expand_path("%N", nullptr, buffer, sizeof buffer), nullptr);
    EXPECT_EQ(ml_expand_path("%N", "QORwm", nullptr, 256), nullptr);
    // A size of 1 leaves room for nothing but the terminator and is refused, like 0 and negative
    // sizes.
    EXPECT_EQ(ml_expand_path("%N", "QORwm", buffer, 1), nullptr);
    EXPECT_EQ(ml_expand_path("%N", "QORwm", buffer, 0), nullptr);
    EXPECT_EQ(ml_expand_path("%N", "QORwm", buffer, -5), nullptr);
}

struct SymbolCase {
    const char* text;
    const char* row;  // name of the row expected, or null for no match
};

void PrintTo(const SymbolCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class BooleanSymbols : public testing::TestWithParam<SymbolCase> {};

// The cases show that a match needs the text and the row name to agree, ignoring case, over the
// shorter of the two, with the text at least min_length long. So "yesterday" still finds yes, "o"
// is too short for on or off, "of" is too short for off, and a leading space is not skipped.
TEST_P(BooleanSymbols, MatchByLeadingCharacters) {
    const SymbolCase& c = GetParam();
    const MLSymbol* row = MLLookupSymbol(ml_boolean_symbols, ml_boolean_symbol_count, c.text);
    if (!c.row) {
        EXPECT_EQ(row, nullptr) << c.text << " matched " << (row ? row->name : "");
        return;
    }
    ASSERT_NE(row, nullptr) << c.text;
    EXPECT_STREQ(row->name, c.row);
}

INSTANTIATE_TEST_SUITE_P(Table, BooleanSymbols,
                         testing::Values(SymbolCase{"yes", "yes"}, SymbolCase{"yesterday", "yes"},
                                         SymbolCase{"Y", "yes"}, SymbolCase{"TRUE", "true"}, SymbolCase{"t", "true"},
                                         SymbolCase{"on", "on"}, SymbolCase{"ON", "on"}, SymbolCase{"o", nullptr},
                                         SymbolCase{"of", nullptr}, SymbolCase{"off", "off"},
                                         SymbolCase{"offset", "off"}, SymbolCase{"Off", "off"}, SymbolCase{"no", "no"},
                                         SymbolCase{"nonsense", "no"}, SymbolCase{"f", "false"},
                                         SymbolCase{"", nullptr}, SymbolCase{"maybe", nullptr},
                                         SymbolCase{"1", nullptr}, SymbolCase{" yes", nullptr}));

// Row order matters because the first matching row wins.
TEST(BooleanSymbolsValues, TableInOrder) {
    struct Row {
        const char* name;
        int min_length;
        long value;
    } expected[] = {{"yes", 1, 1}, {"true", 1, 1}, {"on", 2, 1}, {"no", 1, 0}, {"false", 1, 0}, {"off", 3, 0}};
    ASSERT_EQ(ml_boolean_symbol_count, 6);
    for (int i = 0; i < 6; i++) {
        EXPECT_STREQ(ml_boolean_symbols[i].name, expected[i].name);
        EXPECT_EQ(ml_boolean_symbols[i].min_length, expected[i].min_length);
        EXPECT_EQ(ml_boolean_symbols[i].value, expected[i].value);
    }
}

TEST(LookupSymbol, RefusesMissingArguments) {
    EXPECT_EQ(MLLookupSymbol(nullptr, 6, "yes"), nullptr);
    EXPECT_EQ(MLLookupSymbol(ml_boolean_symbols, 0, "yes"), nullptr);
    EXPECT_EQ(MLLookupSymbol(ml_boolean_symbols, -1, "yes"), nullptr);
    EXPECT_EQ(MLLookupSymbol(ml_boolean_symbols, ml_boolean_symbol_count, nullptr), nullptr);
}

// "alphabet" agrees with "alpha" over all five letters of the shorter name, so the earlier row is
// returned. Started one row later with a count of 1, "al" meets only the second row and reaches
// its min_length of 2.
TEST(LookupSymbol, FirstMatchingRowWins) {
    const MLSymbol rows[] = {{"alpha", 2, 1}, {"alphabet", 2, 2}};
    const MLSymbol* row = MLLookupSymbol(rows, 2, "alphabet");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value, 1);
    // Only the rows counted are searched.
    EXPECT_EQ(MLLookupSymbol(rows + 1, 1, "al")->value, 2);
}

// The upper-case Latin-1 byte 0xC9 must fold onto the row's 0xE9.
TEST(LookupSymbol, FoldsLatin1Case) {
    const MLSymbol rows[] = {{"\xe9t\xe9", 3, 7}};  // été
    const MLSymbol* row = MLLookupSymbol(rows, 1, "\xc9T\xc9");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value, 7);
}

TEST(CursorSymbols, EveryGlyphOfTheCursorFontInOrder) {
    struct Glyph {
        const char* name;
        long number;
    } glyphs[] = {{"X_cursor", XC_X_cursor},     {"arrow", XC_arrow},       {"hand2", XC_hand2},
                  {"iron_cross", XC_iron_cross}, {"left_ptr", XC_left_ptr}, {"right_ptr", XC_right_ptr},
                  {"watch", XC_watch},           {"xterm", XC_xterm}};
    // The 77 rows must be in strictly ascending strcmp order, so none repeats. Every row needs its
    // whole name except iron_cross, which accepts its first 9 characters.
    ASSERT_EQ(ml_cursor_symbol_count, 77);
    EXPECT_STREQ(ml_cursor_symbols[0].name, "X_cursor");
    EXPECT_STREQ(ml_cursor_symbols[76].name, "xterm");
    for (int i = 1; i < ml_cursor_symbol_count; i++)
        EXPECT_LT(strcmp(ml_cursor_symbols[i - 1].name, ml_cursor_symbols[i].name), 0) << i;
    for (int i = 0; i < ml_cursor_symbol_count; i++) {
        const MLSymbol& row = ml_cursor_symbols[i];
        int expected_length = strcmp(row.name, "iron_cross") == 0 ? 9 : static_cast<int>(strlen(row.name));
        EXPECT_EQ(row.min_length, expected_length) << row.name;
        EXPECT_EQ(row.value % 2, 0) << row.name;  // glyphs come in shape/mask pairs
    }
    // The sample names are checked against the XC_ constants defined in cursorfont.h.
    for (const Glyph& glyph : glyphs) {
        const MLSymbol* row = MLLookupSymbol(ml_cursor_symbols, ml_cursor_symbol_count, glyph.name);
        ASSERT_NE(row, nullptr) << glyph.name;
        EXPECT_EQ(row->value, glyph.number) << glyph.name;
    }
}

}  // namespace

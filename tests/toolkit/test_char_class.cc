// Character classes: the default table and the range-list parser.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/capture.h"
#include "toolkit/text/char_class.h"
#include "toolkit/display/connection.h"

namespace {

// Runs the character-class parser on a zeroed connection struct with no display, and reads the
// table back from char_classes.
class CharClass : public ::testing::Test {
protected:
    // Null text loads the default table before each test.
    void SetUp() override { ASSERT_EQ(MLSetCharacterClass(&conn, nullptr), 0); }
    int apply(const char* text, std::string* errors = nullptr) {
        // Captures stderr around each call, so the parser's reports can be compared word for word.
        qortest::StderrCapture capture;
        int result = MLSetCharacterClass(&conn, text);
        std::string out = capture.text();
        if (errors) *errors = out;
        return result;
    }
    int cls(int c) const { return conn.char_classes[c]; }
    MLConnection conn{};
};

TEST_F(CharClass, DefaultTable) {
    struct Case {
        int code, cls;
    } cases[] = {{0, 32},    {9, 32},    {32, 32},   {1, 1},     {8, 1},    {10, 1},   {31, 1},   {127, 1},
                 {159, 1},   {33, 33},   {47, 47},   {58, 58},   {64, 64},  {91, 91},  {94, 94},  {96, 96},
                 {123, 123}, {126, 126}, {160, 160}, {191, 191}, {'0', 48}, {'9', 48}, {'A', 48}, {'z', 48},
                 {'_', 48},  {192, 48},  {255, 48},  {215, 216}, {247, 248}};
    // In the sampled codes, 0, 9 and 32 share class 32; other controls from 1 to 31 and from 127
    // to 159 are class 1; digits, letters, '_' and 192 to 255 are class 48; and most other
    // printable codes have their own code as class.
    for (const Case& c : cases) EXPECT_EQ(cls(c.code), c.cls) << "code " << c.code;
}

TEST_F(CharClass, RangesApplyAndLeaveTheRestAlone) {
    // Each element is "low-high:class" or "code:class", with spaces allowed around the colon;
    // codes not named keep the class they had, so ';' stays 59.
    EXPECT_EQ(apply("33-47:48, 58 : 7"), 0);
    EXPECT_EQ(cls('!'), 48);
    EXPECT_EQ(cls('/'), 48);
    EXPECT_EQ(cls(':'), 7);
    EXPECT_EQ(cls(';'), 59);
    // Null text restores the default table and undoes the earlier ranges.
    EXPECT_EQ(apply(nullptr), 0);
    EXPECT_EQ(cls('!'), 33);
    EXPECT_EQ(apply("126:1"), 0);
    EXPECT_EQ(apply(""), 0);  // empty text restores the defaults too
    EXPECT_EQ(cls('~'), 126);
}

TEST_F(CharClass, DigitsAndCapitals) {
    EXPECT_EQ(apply("48-57:48,65-90:48"), 0);
    EXPECT_EQ(cls('5'), 48);
    EXPECT_EQ(cls('Q'), 48);
    EXPECT_EQ(cls('@'), 64);
}

TEST_F(CharClass, LastElementWithoutCommaAppliesAndABareNumberIsIgnored) {
    std::string errors;
    // The last element needs no trailing comma to apply.
    EXPECT_EQ(apply("35:3,33:48", &errors), 0);
    EXPECT_EQ(cls('!'), 48);
    EXPECT_EQ(cls('#'), 3);
    EXPECT_EQ(errors, "");
    // A number with no colon and no class is dropped without a report and changes nothing.
    EXPECT_EQ(apply("33", &errors), 0);
    EXPECT_EQ(cls('!'), 48);
    EXPECT_EQ(errors, "");
}

TEST_F(CharClass, SyntaxErrors) {
    struct Case {
        const char* text;
        int result;
        const char* report;
    } cases[] = {
        {"65-90-97:48", -1, "too many numbers in range string \"65-90-97:48\" (position 8)\n"},
        {"a-z:48", -1, "bad character in range string \"a-z:48\" (position 0)\n"},
        {"-5:1", -1, "missing number in range string \"-5:1\" (position 0)\n"},
        {"300:1", 0, "bad range in range string \"300:1\" (position 5)\n"},
        {"90-65:1,", 0, "bad range in range string \"90-65:1,\" (position 7)\n"},
        {"33,", 0, "bad value number in range string \"33,\" (position 2)\n"},
        {"99999999999999999999:1", 0, "bad range in range string \"99999999999999999999:1\" (position 22)\n"},
    };
    // Malformed text (too many numbers, a letter, a missing number) returns -1; a range out of
    // order, or out of range like 300, is reported but the call still returns 0. The position is
    // an offset into the text: the ':' of "65-90-97:48" is at 8, and 5 is the end of "300:1".
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(apply(c.text, &errors), c.result) << c.text;
        EXPECT_EQ(errors, c.report) << c.text;
    }
}

TEST_F(CharClass, ElementsBeforeAFatalErrorStayApplied) {
    // Elements are applied as they are read and are not undone by a later fatal error: "33:5"
    // holds, while 'A' keeps its default of 48.
    EXPECT_EQ(apply("33:5,65-90-97:48"), -1);
    EXPECT_EQ(cls('!'), 5);
    EXPECT_EQ(cls('A'), 48);
}

}  // namespace

// The keyword lists users give per client: decorations, functions and the
// size hints honoured, the decorations that functions permit, and the
// client size limit "WxH".
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "wm/frame/frame.h"

namespace {

// A text, the bits it starts from (decorations only), what it yields and
// what it prints on standard error.
struct KeywordCase {
    const char* text;
    long start;
    long expected;
    std::string message = "";
};

std::string bad_decoration(const std::string& word) { return "wm:  invalid decoration \"" + word + "\"\n"; }
std::string bad_function(const std::string& word) { return "wm:  invalid function \"" + word + "\"\n"; }

template <typename Parse>
void run_cases(const std::vector<KeywordCase>& cases, Parse parse) {
    for (const KeywordCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "text \"" << (c.text ? c.text : "(null)") << "\" from 0x" << std::hex
                                        << c.start);
        testing::internal::CaptureStderr();
        long result = parse(c);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(result, c.expected) << std::hex << "got 0x" << result << ", want 0x" << c.expected;
    }
}

void run_decoration_cases(const std::vector<KeywordCase>& cases) {
    run_cases(cases, [](const KeywordCase& c) {
        return static_cast<long>(wm_parse_decorations(c.text, static_cast<unsigned long>(c.start)));
    });
}

TEST(FrameKeywords, DecorationWordsAddAndRemoveTheirBits) {
    run_decoration_cases({
        {"all", 0, 0x7e},
        {"none", 0x7e, 0},
        {"-all", 0x7e, 0},
        {"border", 0, 0x02},
        {"resizeh", 0, 0x06},
        {"title", 0, 0x08},
        {"menu", 0, 0x18},
        {"minimize", 0, 0x28},
        {"maximize", 0, 0x48},
        {"-border", 0, 0x7c},
        {"-resizeh", 0x7e, 0x7a},
        {"-menu", 0x7e, 0x6e},
        {"-minimize", 0x7e, 0x5e},
        {"-maximize", 0x7e, 0x3e},
        // A title-less frame keeps its border and handles: everything less the title and its buttons.
        {"-title", 0, 0x06},
        // Added words add to the start bits; a first word that removes starts from everything.
        {"title", 0x06, 0x0e},
        {"-menu", 0x02, 0x6e},
        {"border -border", 0, 0},
        {"title -maximize -minimize", 0x02, 0x0a},
        {"resizeh none title", 0, 0x08},
        {"border -none", 0, 0},
    });
}

TEST(FrameKeywords, FunctionWordsAddAndRemoveTheirBits) {
    run_cases(
        {
            {"all", 0, 0x3e},
            {"-all", 0, 0},
            {"none", 0, 0},
            {"resize", 0, 0x02},
            {"move", 0, 0x04},
            {"minimize", 0, 0x08},
            {"maximize", 0, 0x10},
            {"close", 0, 0x20},
            {"+close", 0, 0x20},
            {"move resize", 0, 0x06},
            // Removing starts from every function; recolor and lower are never in the result.
            {"-close", 0, 0x1e},
            {"-minimize -maximize", 0, 0x26},
            {"-minimize -maximize -close", 0, 0x06},
            {"+move -move", 0, 0},
            {"-close +close", 0, 0x3e},
            {"all none move", 0, 0x04},
        },
        [](const KeywordCase& c) { return static_cast<long>(wm_parse_functions(c.text)); });
}

TEST(FrameKeywords, SizeHintWordsNameTheSizeHintFlags) {
    run_cases(
        {
            {"all", 0, -1},
            {"-all", 0, 0},
            {"usposition", 0, USPosition},
            {"ussize", 0, USSize},
            {"pposition", 0, PPosition},
            {"psize", 0, PSize},
            {"pminsize", 0, PMinSize},
            {"pmaxsize", 0, PMaxSize},
            {"presizeinc", 0, PResizeInc},
            {"paspect", 0, PAspect},
            {"pbasesize", 0, PBaseSize},
            {"pwingravity", 0, PWinGravity},
            {"+psize ussize", 0, PSize | USSize},
            {"-usposition -pposition", 0, ~static_cast<long>(USPosition | PPosition)},
            {"all -paspect", 0, ~static_cast<long>(PAspect)},
            // Bad size-hint words are told with the function message.
            {"pbase bogus", 0, PBaseSize, bad_function("bogus")},
        },
        [](const KeywordCase& c) { return wm_parse_size_hints(c.text); });
}

// Words need only their first characters, as many as each row asks; the
// rest of a word is not compared, and case does not matter.
TEST(FrameKeywords, WordsMatchByTheirLeadingCharacters) {
    run_decoration_cases({
        {"t", 0, 0x08},
        {"TITLE", 0, 0x08},
        {"titular", 0, 0x08},
        {"bogus", 0, 0x02},
        {"b r", 0, 0x06},
        {"ma", 0, 0x48},
        {"me", 0, 0x18},
        {"mi", 0, 0x28},
        {"m", 0x02, 0x02, bad_decoration("m")},
        {"n", 0x7e, 0},
    });
    run_cases(
        {
            {"mo", 0, 0x04},
            {"ma", 0, 0x10},
            {"mi", 0, 0x08},
            {"c r", 0, 0x22},
            {"Close", 0, 0x20},
            {"m", 0, 0, bad_function("m")},
        },
        [](const KeywordCase& c) { return static_cast<long>(wm_parse_functions(c.text)); });
    run_cases(
        {
            {"pmi", 0, PMinSize},
            {"pma", 0, PMaxSize},
            {"usp", 0, USPosition},
            {"uss", 0, USSize},
            {"ps", 0, PSize},
            {"pm", 0, 0, bad_function("pm")},
            {"us", 0, 0, bad_function("us")},
        },
        [](const KeywordCase& c) { return wm_parse_size_hints(c.text); });
}

// Blanks and tabs separate words; an empty word (two separators in a row,
// or one in front) ends the list, and bad words are told and skipped.
TEST(FrameKeywords, ListsEndAtAnEmptyWordAndSkipBadWords) {
    const std::string long_word(150, 'x');
    const std::string long_title = "t" + std::string(300, 'z');
    run_decoration_cases({
        {nullptr, 0x12, 0x12},
        {"", 0x12, 0x12},
        {" title", 0x02, 0x02},
        {"\ttitle", 0x02, 0x02},
        {"title  border", 0, 0x08},
        {"title\t\tborder", 0, 0x08},
        {"title \tborder", 0, 0x08},
        {"title\tborder", 0, 0x0a},
        {"title ", 0, 0x08},
        {"+title", 0x02, 0x02, bad_decoration("+title")},
        {"frilly title", 0, 0x08, bad_decoration("frilly")},
        {"-frilly", 0, 0x7e, bad_decoration("frilly")},
        {"title - border", 0, 0x0a, bad_decoration("")},
        // Words are compared on their first 99 characters, and told as far.
        {long_word.c_str(), 0x02, 0x02, bad_decoration(std::string(99, 'x'))},
        {long_title.c_str(), 0, 0x08},
    });
    run_cases(
        {
            {nullptr, 0, 0},
            {" close", 0, 0},
            {"close  move", 0, 0x20},
            {"bogus close", 0, 0x20, bad_function("bogus")},
            {"close -", 0, 0x20, bad_function("")},
        },
        [](const KeywordCase& c) { return static_cast<long>(wm_parse_functions(c.text)); });
}

TEST(FrameKeywords, FunctionsPermitTheirButtonsAndHandles) {
    struct Case {
        unsigned long functions;
        unsigned long allowed;
    };
    const Case cases[] = {
        {0, 0x1a},     // border, title and window-menu button always
        {0x02, 0x1e},  // resize: handles
        {0x08, 0x3a},  // minimize: its button
        {0x10, 0x5a},  // maximize: its button
        {0x24, 0x1a},  // move and close: nothing more
        {0xfe, 0x7e},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wm_decor_allowed(c.functions), c.allowed) << std::hex << "functions 0x" << c.functions;
}

TEST(FrameKeywords, MaximumClientSizeTakesEachPositiveNumber) {
    struct Case {
        const char* text;
        int width, height;  // after parsing, from 11 x 22
    };
    const Case cases[] = {
        {"300x200", 300, 200},
        {"300X200", 300, 200},
        {" 300 x 200", 300, 200},
        {"x200", 11, 200},
        {"300x", 300, 22},
        {"0x0", 11, 22},
        {"-5x-7", 11, 22},
        {"300", 11, 22},  // no "x": nothing changes
        {"300*200", 11, 22},
        {"abcx40", 11, 40},
        {nullptr, 11, 22},
        // Numbers beyond the size fields hold at their largest value.
        {"99999999999999999999999x70000", 32767, 32767},
        {"32767x32768", 32767, 32767},
    };
    auto* frame = static_cast<WmFrame*>(std::calloc(1, sizeof(WmFrame)));
    ASSERT_NE(frame, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        frame->max_client_width = 11;
        frame->max_client_height = 22;
        wm_frame_parse_max_size(frame, c.text);
        EXPECT_EQ(frame->max_client_width, c.width);
        EXPECT_EQ(frame->max_client_height, c.height);
    }
    std::free(frame);
}

}  // namespace

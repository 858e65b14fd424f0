// The filter's pieces: command-line reading, the prologue's page geometry,
// and the body's state machine from bytes to page and string operators.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print/txt2ps.h"

namespace {

// Defaults are the settings expected when no option changes them; font, landscape and lines are
// only checked for accepted cases.
struct ArgsCase {
    std::vector<std::string> args;  // after the program name
    bool accepted;
    std::string font = "Courier";
    int landscape = 0;
    int lines = 64;
};

// Builds a null-terminated argv with a program name first, as main would get; words owns the
// strings, so the char pointers stay valid for the whole call.
bool parse(const std::vector<std::string>& args, Txt2psSettings& settings) {
    std::vector<std::string> words = {"qortxt2ps"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return parse_txt2ps_args(static_cast<int>(words.size()), argv.data(), settings);
}

// From the cases: each -l raises landscape by one and -p sets it back to 0, so "-l -l" gives 2 and
// "-l -p" gives 0; -n must read a positive int.
TEST(Txt2psArgs, ReadsOptionsLikeGetopt) {
    const std::vector<ArgsCase> cases = {
        {{}, true},
        {{"-f", "Helvetica"}, true, "Helvetica"},
        {{"-fTimes-Roman"}, true, "Times-Roman"},  // argument attached
        {{"-l"}, true, "Courier", 1},
        {{"-l", "-l"}, true, "Courier", 2},  // still landscape
        {{"-l", "-p"}, true, "Courier", 0},
        {{"-p", "-l"}, true, "Courier", 1},
        {{"-lpl"}, true, "Courier", 1},           // clustered letters
        {{"-ln", "66"}, true, "Courier", 1, 66},  // a cluster ending in an option with an argument
        {{"-n", "66"}, true, "Courier", 0, 66},
        {{"-n66lines"}, true, "Courier", 0, 66},  // the leading digits count
        {{"-n", "2147483647"}, true, "Courier", 0, 2147483647},
        {{"--", "-ignored"}, false},  // an operand after "--"
        {{"--"}, true},
        {{"-n", "abc"}, false},  // 0 lines per page cannot be set
        {{"-n", "0"}, false},
        {{"-n", "-5"}, false},
        {{"-n", "2147483648"}, false},  // does not fit
        {{"-n"}, false},                // missing argument
        {{"-f"}, false},
        {{"-x"}, false},
        {{"-l", "-:"}, false},
        {{"file.txt"}, false},  // the filter reads standard input only
        {{"-"}, false},
        {{"-l", "file.txt"}, false},
        {{"file.txt", "-l"}, false},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += " " + a;
        SCOPED_TRACE("args:" + shown);
        Txt2psSettings settings;
        ASSERT_EQ(parse(c.args, settings), c.accepted);
        // A refused command line may leave settings partly written, so they are not compared.
        if (!c.accepted) continue;
        EXPECT_EQ(settings.font, c.font);
        EXPECT_EQ(settings.landscape, c.landscape);
        EXPECT_EQ(settings.lines, c.lines);
    }
}

TEST(Txt2psArgs, UsageLineNamesTheProgramTwice) {
    EXPECT_EQ(txt2ps_usage("./qortxt2ps"), "./qortxt2ps: Usage: ./qortxt2ps [-f font] [-l] [-n length] [-p]\n");
}

// Splits on '\n' and drops the line ends; anything after the last '\n' fails the check below.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the prologue ends with a line end";
    return lines;
}

// Landscape is passed as 3 rather than 1: a count above 1, as "-l -l" gives, must still select
// landscape geometry.
TEST(Txt2psPrologue, GeometryFollowsOrientation) {
    std::string portrait, landscape;
    Prologue(portrait, 0, "Courier", 64);
    Prologue(landscape, 3, "Helvetica-Bold", 50);
    auto p = lines_of(portrait);
    auto l = lines_of(landscape);
    ASSERT_EQ(p.size(), 29u);
    ASSERT_EQ(l.size(), 29u);
    EXPECT_EQ(p[0], "%!PS");
    EXPECT_EQ(p[28], "%%EndProlog");
    EXPECT_EQ(p[1], "%%DocumentFonts: Courier");
    EXPECT_EQ(l[1], "%%DocumentFonts: Helvetica-Bold");
    // Landscape swaps height and width, then shifts the origin by the 8.5-inch page width before
    // rotating by 90 degrees.
    EXPECT_EQ(p[9], "/height 11.0 inches def");
    EXPECT_EQ(l[9], "/height 8.5 inches def");
    EXPECT_EQ(p[10], "/width 8.5 inches def");
    EXPECT_EQ(l[10], "/width 11.0 inches def");
    EXPECT_EQ(p[11], "/lines 64 def");
    EXPECT_EQ(l[11], "/lines 50 def");
    EXPECT_EQ(l[17], "/TOP { /Helvetica-Bold findfont ps scalefont setfont");
    EXPECT_EQ(p[18], "0 inches 0 translate");
    EXPECT_EQ(l[18], "8.5 inches 0 translate");
    EXPECT_EQ(p[19], "0 rotate");
    EXPECT_EQ(l[19], "90 rotate");
    for (std::size_t i : {0, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 20, 21, 22, 23, 24, 25, 26, 27, 28})
        EXPECT_EQ(p[i], l[i]) << "line " << i + 1 << " does not depend on the settings";
}

TEST(Txt2psTrailer, GivesThePageCount) {
    std::string out;
    Trailer(out, 12);
    EXPECT_EQ(out, "%%Trailer\n%%Pages: 12\ngrestore\n");
}

// body is the output between prologue and trailer; pages is what finish returns.
struct BodyCase {
    const char* name;
    std::string input;
    std::string body;
    int pages;
};

// The opening of page n: the page comment with n twice, then TOP.
std::string page(int n) { return "%%Page: " + std::to_string(n) + " " + std::to_string(n) + "\nTOP\n"; }

// From these cases: a line ends in n, a string cut off by end of input or a form feed ends in s,
// and one cut by CR ends in r, so CR LF gives "(ab)r d". An empty line is d, every page closes
// with BOP, and a form feed with no page open opens and closes one. Only '(', ')' and '\\' are
// escaped; NUL, tabs and high bytes pass through unchanged.
const std::vector<BodyCase> body_cases = {
    {"empty", "", "", 0},
    {"one line", "hi\n", page(1) + "(hi)n\nBOP\n", 1},
    {"no final line feed", "hi", page(1) + "(hi)s\nBOP\n", 1},
    {"escapes", "a(b)c\\\n", page(1) + "(a\\(b\\)c\\\\)n\nBOP\n", 1},
    {"escape first", "(x)\n", page(1) + "(\\(x\\))n\nBOP\n", 1},
    {"empty lines", "\n\nx\n", page(1) + "d\nd\n(x)n\nBOP\n", 1},
    {"CR LF", "ab\r\ncd\r\n", page(1) + "(ab)r d\n(cd)r d\nBOP\n", 1},
    {"overstrike", "ab\rcd\n", page(1) + "(ab)r (cd)n\nBOP\n", 1},
    {"lone CR begins a page", "\r", page(1) + "BOP\n", 1},
    {"form feed closes the string", "a\fb\n", page(1) + "(a)s\nBOP\n" + page(2) + "(b)n\nBOP\n", 2},
    {"two form feeds", "x\n\f\f", page(1) + "(x)n\nBOP\n" + page(2) + "BOP\n", 2},
    {"leading form feed", "\f", page(1) + "BOP\n", 1},
    {"tabs and high bytes copied", "\t\x01\xe9\x7f\n", page(1) + "(\t\x01\xe9\x7f)n\nBOP\n", 1},
    {"NUL copied", std::string("a\0b\n", 4), page(1) + std::string("(a\0b)n\nBOP\n", 11), 1},
};

TEST(Txt2psBody, ConvertsBytesToOperators) {
    for (const auto& c : body_cases) {
        SCOPED_TRACE(c.name);
        Txt2psBody body;
        std::string out;
        // The whole input goes into one feed call, then finish closes an open string and page and
        // returns the page count.
        body.feed(c.input.data(), c.input.size(), out);
        EXPECT_EQ(body.finish(out), c.pages);
        EXPECT_EQ(out, c.body);
    }
}

TEST(Txt2psBody, StateCarriesAcrossBlocks) {
    // The filter reads in blocks: any split of the input gives the same text.
    for (const auto& c : body_cases) {
        SCOPED_TRACE(c.name);
        Txt2psBody body;
        std::string out;
        // One byte per call must give the same text and count as a single call.
        for (char byte : c.input) body.feed(&byte, 1, out);
        EXPECT_EQ(body.finish(out), c.pages);
        EXPECT_EQ(out, c.body);
    }
}

TEST(Txt2psBody, FindsSpecialBytesAtAnyOffsetOfALongLine) {
    // Long runs of plain text are scanned many bytes at a time; a special
    // byte must be seen wherever it falls in the run.
    for (char special : std::string("\n\f\r()\\")) {
        // Offsets 0 to 39 put the special byte at every position of a run, e.g. offset 3 with '('
        // gives "xxx(" then 37 'y', expected as "(xxx\\(yyy...)n"; the bytewise feed is the
        // reference.
        for (std::size_t offset = 0; offset < 40; offset++) {
            SCOPED_TRACE(testing::Message() << "byte " << int(special) << " at " << offset);
            std::string input = std::string(offset, 'x') + special + std::string(37, 'y') + "\n";
            std::string whole, bytewise;
            Txt2psBody a, b;
            a.feed(input.data(), input.size(), whole);
            for (char byte : input) b.feed(&byte, 1, bytewise);
            EXPECT_EQ(a.finish(whole), b.finish(bytewise));
            EXPECT_EQ(whole, bytewise);
            if (special == '(') {
                EXPECT_EQ(whole, page(1) + "(" + std::string(offset, 'x') + "\\(" + std::string(37, 'y') + ")n\nBOP\n");
            }
        }
    }
}

}  // namespace

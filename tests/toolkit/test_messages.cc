// The message catalogue: every row of the three modules, the line layout,
// flags, the severity mask, bad modules and codes, and the line bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/capture.h"
#include "toolkit/runtime/messages.h"
#include "toolkit/runtime/runtime.h"

namespace {

using qortest::StderrCapture;

// Each test starts with the full mask and a program called "qorwm".
class MessagesTest : public ::testing::Test {
protected:
    // Registered pointers are cleared before the name is set, so no state from an earlier test
    // remains. A mask of 7 lets every catalogue row print, which the row tests rely on.
    void SetUp() override {
        global_unregister_all_pointers();
        app_set_name("qorwm");
        _msg_severity_mask = 7;
    }
    // The full mask is restored and the registrations are cleared, so later tests do not inherit a
    // changed mask or this test's program name.
    void TearDown() override {
        _msg_severity_mask = 7;
        global_unregister_all_pointers();
    }
    // The buffer holds MSG_LINE_MAX characters, line end included, plus the terminating null.
    char buffer[MSG_LINE_MAX + 1];
};

// ---- every row of the catalogue ------------------------------------------------

// The arguments each row's format takes: strings are "A", "B", "C", numbers
// 1, 2, and the long 0xbeef.
enum class Args { None, S, SS, SSS, D, DD, SD, SDS, SDDL };

// The module field is the address of a module pointer such as msg_WM, so the pointer is read only
// when the test runs.
struct RowCase {
    const MessageModule* const* module;
    int code;
    const char* number;  // "MMM-NNN" opening the row's text
    Args args;
    const char* line;  // printed with flags 8
};

// COMMON uses codes 0 to 58 with 52 left unassigned. WM and UI number their own rows from 256.
// Each row's stored text opens with its "MMM-NNN:" number, which does not appear in the printed
// line.
const RowCase kRows[] = {
    {&msg_COMMON, 0, "006-001", Args::None, "%COMMON-I-START, starting up\n"},
    {&msg_COMMON, 1, "006-002", Args::None, "%COMMON-I-STOP, shutting down\n"},
    {&msg_COMMON, 2, "006-003", Args::SS, "%COMMON-I-READ, reading A: B\n"},
    {&msg_COMMON, 3, "006-004", Args::S, "%COMMON-I-RDFILE, reading file: A\n"},
    {&msg_COMMON, 4, "006-005", Args::S, "%COMMON-I-RDCFG, reading config file: A\n"},
    {&msg_COMMON, 5, "006-006", Args::S, "%COMMON-I-RDWM, reading runwm header: A\n"},
    {&msg_COMMON, 6, "006-007", Args::S, "%COMMON-I-RDRUNWM, reading runwm wm: A\n"},
    {&msg_COMMON, 7, "006-008", Args::S, "%COMMON-I-RDBM, reading bitmap file: A\n"},
    {&msg_COMMON, 8, "006-009", Args::S, "%COMMON-I-RDFONTALIAS, reading font alias file: A\n"},
    {&msg_COMMON, 9, "006-010", Args::S, "%COMMON-I-RDFONTDIR, reading font directory: A\n"},
    {&msg_COMMON, 10, "006-011", Args::S, "%COMMON-I-RDRGB, reading RGB file: A\n"},
    {&msg_COMMON, 11, "006-012", Args::S, "%COMMON-I-RDPEX, reading PEX font file: A\n"},
    {&msg_COMMON, 12, "006-013", Args::SS, "%COMMON-I-WRITE, writing A: B\n"},
    {&msg_COMMON, 13, "006-014", Args::S, "%COMMON-I-WRTFILE, writing file: A\n"},
    {&msg_COMMON, 14, "006-015", Args::S, "%COMMON-I-WRTCFG, writing config file: A\n"},
    {&msg_COMMON, 15, "006-016", Args::S, "%COMMON-I-WRTNTLLANG, writing national language: A\n"},
    {&msg_COMMON, 16, "006-017", Args::S, "%COMMON-I-WRTWM, writing runwm header: A\n"},
    {&msg_COMMON, 17, "006-018", Args::S, "%COMMON-I-WRTWMMSG, writing runwm start message: A\n"},
    {&msg_COMMON, 18, "006-019", Args::SS, "%COMMON-I-OPEN, opening A: B\n"},
    {&msg_COMMON, 19, "006-020", Args::S, "%COMMON-I-OPENBM, opening bitmap font file: A\n"},
    {&msg_COMMON, 20, "006-021", Args::SS, "%COMMON-I-CLOSE, closing A: B\n"},
    {&msg_COMMON, 21, "006-030", Args::S, "%COMMON-E-NOHOSTADDR, unable to find address for host name: A\n"},
    {&msg_COMMON, 22, "006-031", Args::SS, "%COMMON-E-NOOPEN, unable to open A: B\n"},
    {&msg_COMMON, 23, "006-032", Args::S, "%COMMON-E-NOOPENJAVA, unable to open java class file: A\n"},
    {&msg_COMMON, 24, "006-033", Args::SS, "%COMMON-E-NOREAD, unable to read A: B\n"},
    {&msg_COMMON, 25, "006-034", Args::S, "%COMMON-E-NORDDWLOGIN, unable to read dwlogin response: A\n"},
    {&msg_COMMON, 26, "006-035", Args::S, "%COMMON-E-NORDJAVA, unable to read java class file: A\n"},
    {&msg_COMMON, 27, "006-036", Args::S, "%COMMON-E-NORDFILE, unable to read file: A\n"},
    {&msg_COMMON, 28, "006-037", Args::S, "%COMMON-E-NORDBM, unable to read bitmap files: A\n"},
    {&msg_COMMON, 29, "006-038", Args::S, "%COMMON-E-NORDCFG, unable to read config file: A\n"},
    {&msg_COMMON, 30, "006-039", Args::SSS, "%COMMON-E-NOWRITE, unable to write A B: C\n"},
    {&msg_COMMON, 31, "006-040", Args::S, "%COMMON-E-NOWRTDWLOGIN, unable to write dwlogin username: A\n"},
    {&msg_COMMON, 32, "006-041", Args::S, "%COMMON-E-NOWRTDWPASSWD, unable to write dwlogin password: A\n"},
    {&msg_COMMON, 33, "006-042", Args::S, "%COMMON-E-NOWRTDWRES, unable to write dwlogin device query response: A\n"},
    {&msg_COMMON, 34, "006-043", Args::SS, "%COMMON-E-NOWRTCFG, unable to write config file: A: B\n"},
    {&msg_COMMON, 35, "006-044", Args::S, "%COMMON-E-NOWRTNTLLANG, unable to write national language file: A\n"},
    {&msg_COMMON, 36, "006-045", Args::SS, "%COMMON-E-NODECOMP, error installing decompression for file A: B\n"},
    {&msg_COMMON, 37, "006-046", Args::S, "%COMMON-E-BADCOMPFMT, invalid compression format in file: A\n"},
    {&msg_COMMON, 38, "006-047", Args::S, "%COMMON-E-BADCOMPSIZE, wrong compression factor (use 12 bits) in file: A\n"},
    {&msg_COMMON, 39, "006-048", Args::SS, "%COMMON-E-NOMEM, A, out of memory for B\n"},
    {&msg_COMMON, 40, "006-049", Args::SD, "%COMMON-E-BADREFCNT, A, bad reference count 1\n"},
    {&msg_COMMON, 41, "006-050", Args::SS, "%COMMON-E-BADNET, A, unknown network: B\n"},
    {&msg_COMMON, 42, "006-051", Args::S, "%COMMON-E-NOPROC, unable to create new process for A\n"},
    {&msg_COMMON, 43, "006-052", Args::SS, "%COMMON-E-BADSOCKET, unable to create A socket: B\n"},
    {&msg_COMMON, 44, "006-053", Args::SS, "%COMMON-E-BADBIND, unable to bind A socket: B\n"},
    {&msg_COMMON, 45, "006-054", Args::SS, "%COMMON-E-BADCONNECT, unable to connect to A socket: B\n"},
    {&msg_COMMON, 46, "006-055", Args::SS, "%COMMON-E-BADACCEPT, unable to accept on A socket: B\n"},
    {&msg_COMMON, 47, "006-056", Args::SS, "%COMMON-E-BADLISTEN, unable to listen on A socket: B\n"},
    {&msg_COMMON, 48, "006-057", Args::SSS, "%COMMON-E-BADGETSOCKETOPT, unable to get A socket option B: C\n"},
    {&msg_COMMON, 49, "006-058", Args::SSS, "%COMMON-E-BADSETSOCKETOPT, unable to set A socket option B: C\n"},
    {&msg_COMMON, 50, "006-059", Args::SS, "%COMMON-E-BADREAD, read error on A: B\n"},
    {&msg_COMMON, 51, "006-060", Args::SS, "%COMMON-E-BADWRITE, write error on A: B\n"},
    {&msg_COMMON, 53, "006-062", Args::SS, "%COMMON-E-NOACCESS, access denied to A \"B\"\n"},
    {&msg_COMMON, 54, "006-080", Args::S, "%COMMON-F-NOX, unable to connect to display \"A\"\n"},
    {&msg_COMMON, 55, "006-081", Args::None, "%COMMON-F-INITX, unable to initialize connection to display\n"},
    {&msg_COMMON, 56, "006-082", Args::None, "%COMMON-F-INITUI, unable to initialize user interface\n"},
    {&msg_COMMON, 57, "006-083", Args::None, "%COMMON-F-XKILLED, connection closed by X server\n"},
    {&msg_COMMON, 58, "006-084", Args::None,
     "%COMMON-F-EXCEPTION, fatal exception, local application being terminated\n"},

    {&msg_WM, 256, "044-001", Args::None, "%WM-I-RESTART, restarting\n"},
    {&msg_WM, 257, "044-002", Args::DD, "%WM-W-VERSION, protocol mismatch.  Got 1 expected 2\n"},
    {&msg_WM, 258, "044-003", Args::D, "%WM-W-BADCOMMAND, Unrecognized launcher function 1\n"},
    {&msg_WM, 259, "044-004", Args::S, "%WM-W-BADGEOMETRY, Geometry for A is out of range\n"},
    {&msg_WM, 260, "044-005", Args::D, "%WM-E-BADGRAB, bad grab count 1 on grab server\n"},
    {&msg_WM, 261, "044-006", Args::D, "%WM-E-BADUNGRAB, bad grab count 1 on ungrab server\n"},
    {&msg_WM, 262, "044-007", Args::S, "%WM-E-BADCMD, unable to run command \"A\"\n"},
    {&msg_WM, 263, "044-008", Args::S, "%WM-E-NOMENU, no such menu \"A\"\n"},
    {&msg_WM, 264, "044-009", Args::S, "%WM-E-BADCONFIG, launcher config file A\n"},
    {&msg_WM, 265, "044-010", Args::S, "%WM-E-BADCONNECTION, launcher connection A\n"},
    {&msg_WM, 266, "044-021", Args::SDS, "%WM-E-SOCKETERROR, error A socket 1: B\n"},
    {&msg_WM, 267, "044-032", Args::None, "%WM-F-ALREADY, window manager is already running\n"},

    {&msg_UI, 256, "077-001", Args::S, "%UI-W-BADGCFLAGS, A, invalid GC flags\n"},
    {&msg_UI, 257, "077-002", Args::S, "%UI-W-BADGCMODE, A, gc must be readonly or writable\n"},
    {&msg_UI, 258, "077-003", Args::SD, "%UI-W-BADITEM, A, invalid item number 1\n"},
    {&msg_UI, 259, "077-004", Args::SDDL, "%UI-E-XERROR, A error from request code 1.2 on value 0xbeef\n"},
    {&msg_UI, 260, "077-005", Args::SS, "%UI-E-BADTRANSLATION, translation syntax error: A B\n"},
    {&msg_UI, 261, "077-006", Args::S,
     "%UI-F-NOCONN, unable to connect to display \"A\", possible low memory condition\n"},
    {&msg_UI, 262, "077-007", Args::None, "%UI-F-INITCONN, unable to initialize connection to display\n"},
};

// msg_print_buffer is variadic, so each argument pattern needs its own call with arguments of the
// types its format expects. The long value 0xbeefL matches the row that prints a long.
std::string print_row(char* buffer, const RowCase& row, int flags) {
    const MessageModule* module = *row.module;
    switch (row.args) {
    case Args::None: msg_print_buffer(buffer, module, flags, row.code); break;
    case Args::S: msg_print_buffer(buffer, module, flags, row.code, "A"); break;
    case Args::SS: msg_print_buffer(buffer, module, flags, row.code, "A", "B"); break;
    case Args::SSS: msg_print_buffer(buffer, module, flags, row.code, "A", "B", "C"); break;
    case Args::D: msg_print_buffer(buffer, module, flags, row.code, 1); break;
    case Args::DD: msg_print_buffer(buffer, module, flags, row.code, 1, 2); break;
    case Args::SD: msg_print_buffer(buffer, module, flags, row.code, "A", 1); break;
    case Args::SDS: msg_print_buffer(buffer, module, flags, row.code, "A", 1, "B"); break;
    case Args::SDDL: msg_print_buffer(buffer, module, flags, row.code, "A", 1, 2, 0xbeefL); break;
    }
    return buffer;
}

// "%MOD-S-KEY, text" becomes "%MOD-S-KEY, qorwm: text".
std::string with_program(const std::string& line) {
    // The program name goes right after the first ", ", which in every catalogue line follows the
    // message key.
    size_t comma = line.find(", ");
    return line.substr(0, comma + 2) + "qorwm: " + line.substr(comma + 2);
}

TEST(MessageTables, RowCounts) {
    EXPECT_STREQ(msg_COMMON->name, "COMMON");
    // 59 COMMON rows cover codes 0 to 58, the unassigned 52 included. WM's 12 rows are codes 256
    // to 267 and UI's 7 rows are codes 256 to 262.
    EXPECT_EQ(msg_COMMON->count, 59);
    EXPECT_STREQ(msg_WM->name, "WM");
    EXPECT_EQ(msg_WM->count, 12);
    EXPECT_STREQ(msg_UI->name, "UI");
    EXPECT_EQ(msg_UI->count, 7);
}

TEST(MessageTables, EveryRowKeepsItsNumber) {
    for (const RowCase& row : kRows) {
        // Codes below 256 index COMMON directly; higher codes index the row's own module at code
        // minus 256. The first 8 characters must be the number and its colon.
        const MessageModule* table = row.code < 256 ? msg_COMMON : *row.module;
        const char* text = table->rows[row.code < 256 ? row.code : row.code - 256].text;
        EXPECT_EQ(std::string(text).substr(0, 8), std::string(row.number) + ":") << row.line;
    }
}

TEST_F(MessagesTest, EveryRowPrintsWithoutProgramName) {
    // With MSG_NO_PROGRAM, each printed line must equal the catalogue line exactly.
    for (const RowCase& row : kRows) EXPECT_EQ(print_row(buffer, row, MSG_NO_PROGRAM), row.line);
}

TEST_F(MessagesTest, EveryRowPrintsWithProgramName) {
    // With flags 0, the program name "qorwm: " follows the key on every row.
    for (const RowCase& row : kRows) EXPECT_EQ(print_row(buffer, row, 0), with_program(row.line));
}

// ---- layout and flags -----------------------------------------------------------

TEST_F(MessagesTest, CommonRowsTakeTheCallersModuleName) {
    struct Case {
        int flags;
        const char* expected;
    };
    // The low bits of the flags override the row's severity: 1 gives I, 2 gives W, 4 gives F, and
    // 5 or 7 print "?". MSG_DASH swaps the leading "%" for "-". With neither kind of bit, the row
    // keeps its own E.
    const Case cases[] = {
        {MSG_NO_PROGRAM, "%WM-E-NOMEM, frame, out of memory for title\n"},
        {0, "%WM-E-NOMEM, qorwm: frame, out of memory for title\n"},
        {MSG_DASH | 1, "-WM-I-NOMEM, qorwm: frame, out of memory for title\n"},
        {MSG_DASH | MSG_NO_PROGRAM | 4, "-WM-F-NOMEM, frame, out of memory for title\n"},
        {2, "%WM-W-NOMEM, qorwm: frame, out of memory for title\n"},
        {5, "%WM-?-NOMEM, qorwm: frame, out of memory for title\n"},
        {7, "%WM-?-NOMEM, qorwm: frame, out of memory for title\n"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(msg_print_buffer(buffer, msg_WM, c.flags, MSG_COMMON_NOMEM, "frame", "title"), c.expected)
            << "flags " << c.flags;
    }
    // A common row printed through UI carries the name UI, and the F severity of its own row.
    EXPECT_STREQ(msg_print_buffer(buffer, msg_UI, MSG_NO_PROGRAM, MSG_COMMON_XKILLED),
                 "%UI-F-XKILLED, connection closed by X server\n");
}

TEST_F(MessagesTest, EmptyOrMissingProgramNameIsLeftOut) {
    // An empty program name is treated like no name: neither the name nor its ": " is printed.
    app_set_name("");
    EXPECT_STREQ(msg_print_buffer(buffer, msg_WM, 0, MSG_WM_BADGEOMETRY, "IconBox"),
                 "%WM-W-BADGEOMETRY, Geometry for IconBox is out of range\n");
    // After all registrations are cleared, no name is set, and the line comes out the same as with
    // an empty one.
    global_unregister_all_pointers();
    EXPECT_STREQ(msg_print_buffer(buffer, msg_WM, 0, MSG_WM_BADGEOMETRY, "IconBox"),
                 "%WM-W-BADGEOMETRY, Geometry for IconBox is out of range\n");
}

TEST_F(MessagesTest, SeverityMaskFilters) {
    struct Case {
        int mask;
        int severity;  // given as the flags' override on an error row
        bool printed;
    };
    const Case cases[] = {
        {2, 1, false}, {2, 2, true},  {2, 3, true},  {2, 4, false}, {7, 1, true},  {7, 4, true},
        {4, 4, true},  {4, 3, false}, {0, 3, false}, {1, 5, true},  {1, 6, false},
    };
    for (const Case& c : cases) {
        _msg_severity_mask = c.mask;
        // Filling the buffer with 'x' first means an empty result can only come from the call
        // writing an empty string for a filtered message.
        memset(buffer, 'x', sizeof buffer);
        msg_print_buffer(buffer, msg_WM, c.severity, MSG_WM_BADGRAB, 3);
        EXPECT_EQ(buffer[0] != '\0', c.printed) << "mask " << c.mask << " severity " << c.severity;
    }
    // The row's own severity is what the mask sees when the flags give none.
    _msg_severity_mask = 2;
    EXPECT_STREQ(msg_print_buffer(buffer, msg_WM, MSG_NO_PROGRAM, MSG_WM_BADGRAB, 3),
                 "%WM-E-BADGRAB, bad grab count 3 on grab server\n");
    EXPECT_STREQ(msg_print_buffer(buffer, msg_WM, MSG_NO_PROGRAM, MSG_WM_ALREADY), "");
    EXPECT_STREQ(msg_print_buffer(buffer, msg_WM, MSG_NO_PROGRAM, MSG_WM_RESTART), "");
}

TEST_F(MessagesTest, MaskedMessageWritesNothing) {
    _msg_severity_mask = 2;
    StderrCapture capture;
    // msg_print returns the module even when the mask stops it from writing anything.
    EXPECT_EQ(msg_print(msg_WM, 0, MSG_WM_ALREADY), msg_WM);
    EXPECT_EQ(capture.text(), "");
}

// Rows of modules other than the three: the numeric opening is dropped only
// when it really is one, and severities outside 1-4 print as "?".
TEST_F(MessagesTest, RowTextWithoutNumberPrintsWhole) {
    static const MessageRow rows[] = {
        {1, "PLAIN", "plain %s"},           {1, "ZERO", "000-001:zero module"}, {1, "SHORT", "12-3:short numbers"},
        {1, "NOCOLON", "012-003 no colon"}, {1, "NODIGIT", "012-:no number"},   {5, "ODD", "012-004:odd severity"},
    };
    static const MessageModule test_module = {"T", 6, rows};
    struct Case {
        int code;
        const char* expected;
    };
    // "12-3:" counts as a number and is dropped, while "000-001:", a colonless opening and a
    // number without digits stay in the text. Severity 5 prints "?", and its valid number is still
    // dropped.
    const Case cases[] = {
        {256, "%T-I-PLAIN, plain x\n"},          {257, "%T-I-ZERO, 000-001:zero module\n"},
        {258, "%T-I-SHORT, short numbers\n"},    {259, "%T-I-NOCOLON, 012-003 no colon\n"},
        {260, "%T-I-NODIGIT, 012-:no number\n"}, {261, "%T-?-ODD, odd severity\n"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(msg_print_buffer(buffer, &test_module, MSG_NO_PROGRAM, c.code, "x"), c.expected);
    }
}

// ---- bad modules and codes -----------------------------------------------------

TEST_F(MessagesTest, BadModuleOrCodeReportsOnStandardError) {
    struct Case {
        const MessageModule* const* module;
        int code;
        const char* expected;
    };
    // The null module is static so that its address can go into the case table like the real
    // module pointers.
    static const MessageModule* const null_module = nullptr;
    // Code 59 through WM fails because common rows end at 58. COMMON has no rows of its own from
    // 256, so 315 fails. Negative codes and the unassigned common code 52 fail as well.
    const Case cases[] = {
        {&null_module, 0, "msg_print:  null message object passed in\n"},
        {&msg_WM, 268, "msg_print:  module WM:  invalid message code 268\n"},
        {&msg_WM, 59, "msg_print:  module WM:  invalid message code 59\n"},
        {&msg_COMMON, 59, "msg_print:  module COMMON:  invalid message code 59\n"},
        {&msg_COMMON, 255, "msg_print:  module COMMON:  invalid message code 255\n"},
        {&msg_COMMON, 256 + 59, "msg_print:  module COMMON:  invalid message code 315\n"},
        {&msg_UI, 263, "msg_print:  module UI:  invalid message code 263\n"},
        {&msg_UI, -1, "msg_print:  module UI:  invalid message code -1\n"},
        {&msg_WM, -300, "msg_print:  module WM:  invalid message code -300\n"},
        // COMMON code 52 is an unassigned row
        {&msg_WM, 52, "msg_print:  module WM:  invalid message code 52\n"},
    };
    for (const Case& c : cases) {
        {
            StderrCapture capture;
            EXPECT_EQ(msg_print(*c.module, 0, c.code, "A", "B"), *c.module);
            EXPECT_EQ(capture.text(), c.expected);
        }
        {
            StderrCapture capture;
            memset(buffer, 'x', sizeof buffer);
            EXPECT_EQ(msg_print_buffer(buffer, *c.module, 0, c.code, "A", "B"), buffer);
            EXPECT_STREQ(buffer, "");
            EXPECT_EQ(capture.text(), c.expected);
        }
    }
}

TEST_F(MessagesTest, NullBufferWritesNothing) {
    StderrCapture capture;
    // A null buffer gives null, and nothing is reported on standard error.
    EXPECT_EQ(msg_print_buffer(nullptr, msg_WM, 0, MSG_WM_ALREADY), nullptr);
    EXPECT_EQ(capture.text(), "");
}

// ---- output and the line bound ---------------------------------------------------

TEST_F(MessagesTest, PrintWritesOneLineToStandardError) {
    StderrCapture capture;
    EXPECT_EQ(msg_print(msg_WM, 0, MSG_WM_ALREADY), msg_WM);
    // A common code passed through WM with MSG_NO_PROGRAM prints WM's name and leaves out the
    // program name.
    EXPECT_EQ(msg_print(msg_WM, MSG_NO_PROGRAM, MSG_COMMON_NOX, ":5"), msg_WM);
    EXPECT_EQ(capture.text(),
              "%WM-F-ALREADY, qorwm: window manager is already running\n"
              "%WM-F-NOX, unable to connect to display \":5\"\n");
}

TEST_F(MessagesTest, FormatWritesToGivenStream) {
    FILE* stream = tmpfile();
    ASSERT_NE(stream, nullptr);
    // msg_format takes a va_list, so a variadic lambda is needed to build one. Given a stream and
    // a null buffer, the call writes to the stream.
    auto format = [stream](int code, ...) {
        va_list args;
        va_start(args, code);
        msg_format(stream, nullptr, 0, msg_UI, MSG_NO_PROGRAM, code, args);
        va_end(args);
    };
    // The two request numbers print as "12.0", and the long value prints in hex as 0x400001.
    format(MSG_UI_XERROR, "BadWindow", 12, 0, 0x400001L);
    rewind(stream);
    char line[256] = {};
    ASSERT_NE(fgets(line, sizeof line, stream), nullptr);
    EXPECT_STREQ(line, "%UI-E-XERROR, BadWindow error from request code 12.0 on value 0x400001\n");
    fclose(stream);
}

// The NOMENU line is 25 characters before its argument and 1 after it.
constexpr size_t kNomenuFrame = strlen("%WM-E-NOMENU, no such menu \"") + strlen("\"");

TEST_F(MessagesTest, LongLinesAreCutAndStillEnd) {
    struct Case {
        size_t argument;  // characters in the menu name
        size_t length;    // characters in the printed line, line end included
    };
    // An empty name gives just the fixed parts and the line end. A line of exactly MSG_LINE_MAX
    // characters is kept whole, and anything longer is cut back to that length.
    const Case cases[] = {
        {0, kNomenuFrame + 1},
        {MSG_LINE_MAX - 1 - kNomenuFrame - 1, MSG_LINE_MAX - 1},
        {MSG_LINE_MAX - 1 - kNomenuFrame, MSG_LINE_MAX},  // fits exactly
        {MSG_LINE_MAX - kNomenuFrame, MSG_LINE_MAX},      // one too long
        {1000, MSG_LINE_MAX},
    };
    for (const Case& c : cases) {
        std::string name(c.argument, 'm');
        std::string full = "%WM-E-NOMENU, no such menu \"" + name + "\"\n";
        // Lines of up to MSG_LINE_MAX characters are kept whole. Longer ones keep their first
        // MSG_LINE_MAX - 1 characters and then a line end, so a cut line still ends and is exactly
        // MSG_LINE_MAX long.
        std::string expected = full.size() <= MSG_LINE_MAX ? full : full.substr(0, MSG_LINE_MAX - 1) + "\n";
        ASSERT_EQ(expected.size(), c.length) << c.argument;

        EXPECT_EQ(std::string(msg_print_buffer(buffer, msg_WM, MSG_NO_PROGRAM, MSG_WM_NOMENU, name.c_str())), expected)
            << c.argument;
        StderrCapture capture;
        // msg_print cuts the line on standard error the same way as the buffer form.
        msg_print(msg_WM, MSG_NO_PROGRAM, MSG_WM_NOMENU, name.c_str());
        EXPECT_EQ(capture.text(), expected) << c.argument;
    }
}

// A long program name is cut the same way: the text may not fit at all.
TEST_F(MessagesTest, LongProgramNameIsCut) {
    std::string name(300, 'p');
    app_set_name(name.c_str());
    std::string line = msg_print_buffer(buffer, msg_WM, 0, MSG_WM_RESTART);
    // The 300-character name alone fills the line, so none of the row's text is left after it.
    EXPECT_EQ(line, ("%WM-I-RESTART, " + name).substr(0, MSG_LINE_MAX - 1) + "\n");
}

// A caller's smaller buffer bounds the line; it still ends with a line end.
TEST_F(MessagesTest, FormatKeepsWithinCallersBuffer) {
    struct Case {
        size_t size;
        const char* expected;
    };
    // With 12 bytes, 10 characters, the line end and the null fit. With 2 bytes, only the line end
    // and the null fit. With 1 byte, only the null fits.
    const Case cases[] = {
        {12, "%WM-I-REST\n"},
        {2, "\n"},
        {1, ""},
    };
    for (const Case& c : cases) {
        char guarded[16];
        memset(guarded, '#', sizeof guarded);
        auto format = [&](int code, ...) {
            va_list args;
            va_start(args, code);
            // With a null stream, msg_format writes only into the caller's buffer, bounded by the
            // given size.
            msg_format(nullptr, guarded, c.size, msg_WM, MSG_NO_PROGRAM, code, args);
            va_end(args);
        };
        format(MSG_WM_RESTART);
        EXPECT_STREQ(guarded, c.expected) << c.size;
        // Every byte from the given size on must still be '#', so nothing was written past the
        // caller's bound.
        for (size_t i = c.size; i < sizeof guarded; ++i) EXPECT_EQ(guarded[i], '#') << c.size << " at " << i;
    }
}

}  // namespace

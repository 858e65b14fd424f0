// The pure cores of zqsh: path forms, home directory, access codes, host
// command words, the Windows command-line split, error numbering and the
// request service's frames.
#include <gtest/gtest.h>

#include <cerrno>

#include "winshell/rex/rex_dispatch.h"
#include "winshell/rex/rex_env.h"
#include "winshell/rex/rex_hostcmd.h"
#include "winshell/rex/rex_wire.h"
#include "winshell/rex_sys/sys_errors.h"
#include "winshell/rex_sys/sys_paths.h"
#include "winshell/rex_sys/sys_process.h"

namespace {

using rex::PathForm;

// Converting to Slash turns a drive letter into a leading path component; converting to Drive
// reverses it; backslashes and slashes swap; relative and empty paths only swap separators.
TEST(ZqshPathForms, SlashAndDriveFormsBothWays) {
    struct Case {
        std::string in;
        PathForm to;
        std::string out;
    } cases[] = {
        {"D:\\dir\\file", PathForm::Slash, "/D/dir/file"},
        {"C:", PathForm::Slash, "/C"},
        {"\\dir\\file", PathForm::Slash, "/dir/file"},
        {"", PathForm::Slash, ""},
        {"/D/dir/file", PathForm::Drive, "D:\\dir\\file"},
        {"/D", PathForm::Drive, "D:"},
        {"/dir/file", PathForm::Drive, "\\dir\\file"},
        {"rel/x", PathForm::Drive, "rel\\x"},
        {"", PathForm::Drive, ""},
    };
    for (const Case& c : cases) {
        std::string path = c.in;
        rex::ConvertPathForm(path, c.to);
        EXPECT_EQ(path, c.out) << c.in;
    }
}

// Only drive C maps to the POSIX root, in either case and with either separator; other drives and
// UNC paths fail, and a bare "C:" becomes ".".
TEST(ZqshPathForms, DriveCIsTheRootAndOtherDrivesDoNotExist) {
    struct Case {
        std::string in;
        bool ok;
        std::string out;
    } cases[] = {
        {"C:\\tmp\\x", true, "/tmp/x"}, {"c:/tmp", true, "/tmp"}, {"\\tmp\\x", true, "/tmp/x"},
        {"rel\\x", true, "rel/x"},      {"C:", true, "."},        {"D:\\tmp", false, ""},
        {"\\\\host\\share", false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(rexsys::ToPosixPath(c.in, &out), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(out, c.out) << c.in;
        }
    }
    // A POSIX path going the other way always gains a C: prefix.
    EXPECT_EQ(rexsys::ToDrivePath("/work/x"), "C:\\work\\x");
}

TEST(ZqshEnvironment, HomeDirectoryFromTheWindowsVariables) {
    struct Case {
        std::vector<std::string> env;
        std::string home;
    } cases[] = {
        {{"HOME=C:\\h", "HOMEDRIVE=D:"}, "C:\\h"},
        {{"HOMEDRIVE=D:", "HOMEPATH=\\users\\me"}, "D:\\users\\me"},
        {{"HOMEDRIVE=D:", "HOMESHARE=\\\\srv\\share\\x", "HOMEPATH=\\p"}, "D:\\share\\x\\p"},
        {{"HOMESHARE=plain", "USERNAME=u"}, "plain\\u"},
        {{"USERNAME=u"}, "\\users\\u"},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(rex::GetHomeDir(rex::Environment(c.env)), c.home);
}

TEST(ZqshEnvironment, PutReplacesInPlaceAndRestoreDropsOnlyAppends) {
    rex::Environment env(std::vector<std::string>{"A=1", "AB=2"});
    // Put on an existing name keeps its position; a new name is appended.
    env.Put("A", "x");
    env.Put("C", "3");
    // PutEntry splits at the first '=', so D's value is "4=5".
    env.PutEntry("D=4=5");
    EXPECT_EQ(env.entries(), (std::vector<std::string>{"A=x", "AB=2", "C=3", "D=4=5"}));
    EXPECT_EQ(env.Get("D"), "4=5");
    // Lookup is case-sensitive.
    EXPECT_EQ(env.Get("a"), std::nullopt);
    env.Restore();
    // Restore drops only the appended entries; the in-place change to A survives.
    EXPECT_EQ(env.entries(), (std::vector<std::string>{"A=x", "AB=2"}));
    env.Unset("A");
    EXPECT_EQ(env.entries(), (std::vector<std::string>{"AB=2"}));
}

TEST(ZqshEnvironment, AccessCodes) {
    struct Case {
        std::optional<std::string> word;
        std::string display;
        std::optional<std::string> property;
        int code;
    } cases[] = {
        {"nfs", "h:0", std::nullopt, 1},        {"dap", "h:0", std::nullopt, 5},
        {"szq", "h:0", std::nullopt, 8},        {"zqsh", "h:0", std::nullopt, 10},
        {"Nfs", "h:0", std::nullopt, 0},        {std::nullopt, "node::0", std::nullopt, 5},
        {std::nullopt, "h:0", std::nullopt, 1}, {std::nullopt, "h:0", "0", 8},
        {std::nullopt, "h:0.0", "0", 1},        {std::nullopt, "noColon", "noColon", 0},
        {std::nullopt, "", std::nullopt, 0},    {std::string(""), "h:0", std::nullopt, 1},
    };
    for (const Case& c : cases) {
        std::string complaint;
        EXPECT_EQ(rex::SelectAccessMethod(
                      c.word, c.display, [&] { return c.property; }, &complaint),
                  c.code)
            << c.word.value_or("-") << " " << c.display;
        // A complaint is written only when a non-empty word was given and no method was chosen.
        EXPECT_EQ(complaint.empty(), c.code != 0 || !c.word || c.word->empty());
    }
}

TEST(ZqshHostCommand, WordsFromTheFirstNonOptionElement) {
    struct Case {
        std::vector<std::string> harg;
        std::vector<std::string> argv;
    } cases[] = {
        {{"cmd", "prog arg &"}, {"prog", "arg"}},
        {{"cmd", "prog arg&"}, {"prog", "arg"}},
        {{"cmd", "-a", "-b", "prog\targ  two", "ignored"}, {"prog", "arg", "two"}},
        {{"prog only"}, {}},
        {{"cmd", "-x"}, {}},
        {{"cmd", "& &"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(rex::ParseHostCommand(c.harg), c.argv);
    // A drive prefix or a leading backslash makes the path fixed; a bare name does not.
    EXPECT_TRUE(rex::HostCommandPathIsFixed("C:\\bin\\x"));
    EXPECT_TRUE(rex::HostCommandPathIsFixed("\\bin\\x"));
    EXPECT_FALSE(rex::HostCommandPathIsFixed("x"));
}

TEST(ZqshCommandLine, SplitByTheWindowsRuntimeRules) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog\t a  ", {"prog", "a"}},
        {"\"C:\\Program Files\\x.exe\" \"a b\" c", {"C:\\Program Files\\x.exe", "a b", "c"}},
        {"p a\\\\b", {"p", "a\\\\b"}},
        {"p a\\\\\"b c\"", {"p", "a\\b c"}},
        {"p a\\\"b", {"p", "a\"b"}},
        {"p \"a\"\"b\"", {"p", "a\"b"}},
        {"p \"\"", {"p", ""}},
        {"C:\\dir\\prog x", {"C:\\dir\\prog", "x"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(rexsys::SplitCommandLine(c.line), c.words) << c.line;
}

TEST(ZqshErrors, LinuxErrorsByNameInTheRuntimeAndWin32Numberings) {
    struct Case {
        // The expected values are separate numberings for the same Linux error, looked up by name,
        // so they need not match each other.
        int linux_errno, runtime, win32;
    } cases[] = {
        {ENOENT, 2, 2},          {EACCES, 13, 5},     {EEXIST, 17, 183}, {EDEADLK, 36, 31},
        {ENAMETOOLONG, 38, 206}, {ENOLCK, 39, 32},    {ENOSYS, 40, 1},   {ENOTEMPTY, 41, 145},
        {ELOOP, 114, 1921},      {ENOTBLK, 1000, 31}, {EISDIR, 21, 267},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rexsys::RuntimeErrno(c.linux_errno), c.runtime) << c.linux_errno;
        EXPECT_EQ(rexsys::Win32Error(c.linux_errno), c.win32) << c.linux_errno;
    }
}

TEST(ZqshErrors, WireNumbers) {
    struct Case {
        int error;
        uint32_t wire;
    } cases[] = {{1, 1},   {14, 14}, {15, 91}, {16, 16}, {25, 25}, {26, 91}, {27, 27}, {34, 34},  {35, 91}, {36, 78},
                 {37, 91}, {38, 63}, {39, 79}, {40, 90}, {41, 66}, {42, 91}, {92, 91}, {183, 91}, {0, 91},  {-1, 91}};
    for (const Case& c : cases) EXPECT_EQ(rex::RexErrnoToWire(c.error), c.wire) << c.error;
    // An error reply is 255 followed by the wire number in four big-endian bytes; 41 maps to 66.
    EXPECT_EQ(rex::RexErrorReply(41), (rex::Bytes{255, 0, 0, 0, 66}));
}

// Bytes 1, 2, 3, ... so every byte is nonzero and distinct, which shows misplaced or dropped data.
rex::Bytes Counting(std::size_t n) {
    rex::Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i + 1);
    return b;
}

TEST(ZqshFrames, RepliesSplitBySize) {
    struct Case {
        std::size_t length;
        std::vector<int> kinds;
        int first_length;
    } cases[] = {
        {1, {5}, 1}, {16, {5}, 16}, {17, {25, 9}, 25}, {33, {25, 9, 9}, 45}, {64, {25, 9, 9, 9}, 80},
    };
    for (const Case& c : cases) {
        auto frames = rex::ReplyFrames(7, 42, Counting(c.length));
        ASSERT_EQ(frames.size(), c.kinds.size()) << c.length;
        rex::Bytes joined;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i][0], c.kinds[i]);
            EXPECT_EQ(frames[i][1], 7);
            EXPECT_EQ(frames[i][3], 42);
            // In a multi-frame reply the first frame's length byte holds that announced figure and
            // its data is a full 16 bytes; every other frame's length byte counts its own data.
            std::size_t n = i == 0 && frames.size() > 1 ? 16 : frames[i][2];
            joined.insert(joined.end(), frames[i].begin() + 4, frames[i].begin() + 4 + static_cast<long>(n));
        }
        EXPECT_EQ(frames[0][2], c.first_length);
        EXPECT_EQ(joined, Counting(c.length));
    }
    auto property = rex::ReplyProperty(3, 9, Counting(65));
    // The property reply is a fixed 520 bytes: a header, the data length big-endian at offset 4,
    // and the data from offset 8.
    ASSERT_EQ(property.size(), 520u);
    EXPECT_EQ(property[0], 0x20);
    EXPECT_EQ(property[1], 3);
    EXPECT_EQ(property[2], 9);
    EXPECT_EQ(rex::GetBe32(&property[4]), 65u);
    EXPECT_EQ(rex::Bytes(property.begin() + 8, property.begin() + 73), Counting(65));
}

// Builds a request frame with kind, id, length and sequence in bytes 0 to 3 and every data byte
// set to fill.
rex::Frame MakeFrame(uint8_t kind, uint8_t id, uint8_t length, uint8_t seq, uint8_t fill = 0xAA) {
    rex::Frame f{};
    f[0] = kind;
    f[1] = id;
    f[2] = length;
    f[3] = seq;
    std::fill(f.begin() + 4, f.end(), fill);
    return f;
}

// An announced 40 over two frames means 32 bytes, by the same plus-four-per-frame rule as replies,
// so a first frame of 16 and one continuation of 16 complete it.
TEST(ZqshFrames, ChunkedRequestOfFortyIsCompleteAfterThirtyTwoBytes) {
    rex::RequestAssembler a;
    EXPECT_FALSE(a.TakeFrame(MakeFrame(24, 1, 40, 5, 1).data()));
    auto done = a.TakeFrame(MakeFrame(8, 1, 16, 5, 2).data());
    ASSERT_TRUE(done);
    EXPECT_EQ(done->bytes.size(), 32u);
    // The first byte comes from the first frame's fill and the last from the continuation's, so
    // the data is joined in order.
    EXPECT_EQ(done->bytes[0], 1);
    EXPECT_EQ(done->bytes[31], 2);
    EXPECT_EQ(done->sequence, 5);
    // The two low bits of the kind do not count.
    auto whole = a.TakeFrame(MakeFrame(4 | 3, 9, 3, 6).data());
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->bytes.size(), 3u);
    EXPECT_EQ(whole->id, 9);
}

TEST(ZqshFrames, ChunkedRequestsUpToTheLongestTheLengthByteAnnounces) {
    struct Case {
        uint8_t first_length;
        std::size_t total;
    } cases[] = {{80, 64}, {85, 65}, {127, 99}};
    for (const Case& c : cases) {
        rex::RequestAssembler a;
        EXPECT_FALSE(a.TakeFrame(MakeFrame(24, 1, c.first_length, 7).data()));
        std::optional<rex::Request> done;
        for (std::size_t have = 16; have < c.total && !done; have += 16) {
            // Each continuation carries 16 bytes except the last, which carries only what remains.
            auto n = static_cast<uint8_t>(std::min<std::size_t>(16, c.total - have));
            done = a.TakeFrame(MakeFrame(8, 1, n, 7).data());
            if (have + n < c.total) {
                EXPECT_FALSE(done);
            }
        }
        ASSERT_TRUE(done) << int(c.first_length);
        EXPECT_EQ(done->bytes.size(), c.total);
    }
}

TEST(ZqshFrames, OutOfRangeFramesAreDropped) {
    rex::RequestAssembler a;
    // A single frame's length must be 1 to 16; 0, 17 and values of 0x80 and above are dropped.
    for (uint8_t length : {0, 17, 0x80, 0xFF}) EXPECT_FALSE(a.TakeFrame(MakeFrame(4, 1, length, 0).data()));
    // Kind 2 is dropped as well because, with its low two bits ignored, it is kind 0.
    for (uint8_t kind : {0, 12, 16, 20, 28, 36, 2})
        EXPECT_FALSE(a.TakeFrame(MakeFrame(kind, 1, 4, 0).data())) << int(kind);
    // A continuation without a first frame, and one past the total.
    EXPECT_FALSE(a.TakeFrame(MakeFrame(8, 1, 16, 0).data()));
    // 25 announces 17 bytes over two frames, which is a valid open request.
    EXPECT_FALSE(a.TakeFrame(MakeFrame(24, 1, 25, 0).data()));
    EXPECT_FALSE(a.TakeFrame(MakeFrame(8, 1, 16, 0).data()));  // 17 + 16 > total
    EXPECT_FALSE(a.TakeFrame(MakeFrame(8, 1, 1, 0).data()));   // forgotten
    // Totals out of range: 16 or less, negative.
    for (uint8_t length : {20, 0x90}) EXPECT_FALSE(a.TakeFrame(MakeFrame(24, 1, length, 0).data()));
    // No request is open after the rejected first frames, so a continuation is dropped.
    EXPECT_FALSE(a.TakeFrame(MakeFrame(8, 1, 16, 0).data()));
    // A new first frame forgets the old request.
    EXPECT_FALSE(a.TakeFrame(MakeFrame(24, 1, 40, 0, 1).data()));
    // A first frame with a new id replaces the open request, and the later continuation completes
    // the new one: 16 bytes plus 1 gives 17 under id 2.
    EXPECT_FALSE(a.TakeFrame(MakeFrame(24, 2, 25, 0, 3).data()));
    auto done = a.TakeFrame(MakeFrame(8, 2, 1, 0, 4).data());
    ASSERT_TRUE(done);
    EXPECT_EQ(done->bytes.size(), 17u);
    EXPECT_EQ(done->id, 2);
    // Property requests: too short, wrong kind, longer than the buffer.
    rex::Bytes prop(8 + 1025, 0);
    prop[0] = 32;
    EXPECT_FALSE(a.TakeProperty(prop.data(), prop.size()));
    EXPECT_TRUE(a.TakeProperty(prop.data(), 8 + 1024));
    // A header with no data is too short.
    EXPECT_FALSE(a.TakeProperty(prop.data(), 8));
    prop[0] = 4;
    // Property requests must have kind 32; a frame kind is rejected.
    EXPECT_FALSE(a.TakeProperty(prop.data(), 20));
}

}  // namespace

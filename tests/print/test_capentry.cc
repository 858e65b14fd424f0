// capentry as a program, run against fixture files bound over the printcap
// path inside a private mount namespace: lookups, escapes, failures and
// usage, each with its exact output, message and status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/capture.h"
#include "tests/support/process.h"

namespace {

using qortest::RunResult;
using qortest::SpawnOptions;

// The full path of the built capentry; it is also argv[0] of every run, so the program's messages
// name it, and with_program puts it in place of "%p" in the expected stderr.
const std::string program = CAPENTRY_PATH;
// Only the folder of this path is covered by the bind mount, so SetUp must write the fixture under
// this exact file name for the program to find it.
const std::filesystem::path printcap_path = PRINTCAP_PATH;
const std::string fixture = QOR_SOURCE_DIR "/tests/print/data/printcap/printcap";

// Runs capentry with `directory` standing over the folder of the printcap
// path, so the program sees the fixture there, or no file at all.
RunResult run_capentry(const std::vector<std::string>& words, const qortest::TempDir& directory) {
    // argv[0] is the program path, followed by the words unchanged, blanks included, so "main
    // printer" reaches capentry as a single argument.
    SpawnOptions spawn;
    spawn.argv = {program};
    spawn.argv.insert(spawn.argv.end(), words.begin(), words.end());
    // Binds the temporary folder over the printcap folder; the program then sees only what that
    // folder holds, never the file of the host.
    spawn.bind_mounts = {{directory.path().string(), printcap_path.parent_path().string()}};
    return qortest::run(spawn);
}

// One run and its exact expected results; out and err are compared whole, trailing newlines
// included.
struct CapentryCase {
    std::vector<std::string> words;
    int status;
    std::string out;
    std::string err;  // "%p" stands for the program name
};

// Replaces every "%p", e.g. "%p: Usage: %p ..." names the program twice.
std::string with_program(std::string text) {
    for (std::size_t at; (at = text.find("%p")) != std::string::npos;) text.replace(at, 2, program);
    return text;
}

// Words are shown in brackets so blanks and empty words stay visible in a failure, e.g. " [main
// printer] [sd]"; ASSERT_FALSE on a timeout returns from check and skips the remaining cases.
void check(const std::vector<CapentryCase>& cases, const qortest::TempDir& directory) {
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& w : c.words) shown += " [" + w + "]";
        SCOPED_TRACE("words:" + shown);
        RunResult result = run_capentry(c.words, directory);
        ASSERT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_status, c.status);
        EXPECT_EQ(result.stdout_text, c.out);
        EXPECT_EQ(result.stderr_text, with_program(c.err));
    }
}

// with_fixture_ gets a copy of the fixture for each test, while without_file_ stays empty so the
// printcap file is missing.
class Capentry : public ::testing::Test {
protected:
    void SetUp() override { with_fixture_.write_file(printcap_path.filename().string(), qortest::read_file(fixture)); }
    qortest::TempDir with_fixture_;
    qortest::TempDir without_file_;
};

// Any capability that is not a string still succeeds with status 0 and prints only the newline.
TEST_F(Capentry, PrintsStringCapabilities) {
    check(
        {
            {{"lp", "sd"}, 0, "/var/spool/lpd\n", ""},
            {{"main printer", "sd"}, 0, "/var/spool/lpd\n", ""},  // second name, one word
            {{"ps", "sd"}, 0, "/var/spool/lpd\n", ""},
            {{"--", "lp", "sd"}, 0, "/var/spool/lpd\n", ""},
            {{"lp", "mx"}, 0, "\n", ""},                   // numeric: an empty line
            {{"lp", "sh"}, 0, "\n", ""},                   // flag
            {{"lp", "zz"}, 0, "\n", ""},                   // absent
            {{"lp", "sdx"}, 0, "/var/spool/lpd\n", ""},    // ids count two letters
            {{"dr", "lp"}, 0, "/dev/lp0\n", ""},           // continued lines
            {{"color", "af"}, 0, "/var/acct/base\n", ""},  // spliced by tc=
            {{"color", "lf"}, 0, "/var/log/color\n", ""},  // own value first
            {{"color", "sd"}, 0, "\n", ""},                // cancelled before tc=
            {{"tcdeep", "sd"}, 0, "\n", ""},
            {{"dup", "sd"}, 0, "/var/spool/dup\n", ""},
        },
        with_fixture_);
}

// Each expected output is the decoded value plus the newline capentry adds, so "nl" gives two
// newlines.
TEST_F(Capentry, DecodesEveryEscape) {
    check(
        {
            {{"esc", "bo"}, 0, "\033[1m\n", ""},
            {{"esc", "bl"}, 0, "\a\n", ""},
            {{"esc", "co"}, 0, ":\n", ""},
            {{"esc", "nl"}, 0, "\n\n", ""},
            {{"esc", "cr"}, 0, "\r\n", ""},
            {{"esc", "ht"}, 0, "\t\n", ""},
            {{"esc", "bs"}, 0, "\b\n", ""},
            {{"esc", "ff"}, 0, "\f\n", ""},
            {{"esc", "ca"}, 0, "^\n", ""},
            {{"esc", "bk"}, 0, "\\\n", ""},
            {{"esc", "cn"}, 0, ":\n", ""},
            {{"esc", "oc"}, 0, "A0x\n", ""},
            {{"esc", "ot"}, 0, "q\n", ""},
            {{"esc", "cz"}, 0, "\033\n", ""},
        },
        with_fixture_);
}

// The reader's own diagnostic comes first in stderr, then the program's line; every miss exits
// with status 2.
TEST_F(Capentry, ReportsPrintersItCannotFind) {
    check(
        {
            {{"lp9", "sd"}, 2, "", "%p: Unknown printer: lp9\n"},
            {{"old", "sd"}, 2, "", "%p: Unknown printer: old\n"},  // commented out
            {{"nobase", "sd"}, 2, "", "%p: Unknown printer: nobase\n"},
            {{"loopa", "sd"}, 2, "", "Infinite tc= loop\n%p: Unknown printer: loopa\n"},
            {{"longtc", "sd"}, 2, "", "Bad termcap entry\n%p: Unknown printer: longtc\n"},
        },
        with_fixture_);
    // A missing file gives status 2 with a separate message and no lookup.
    check({{{"lp", "sd"}, 2, "", "%p: Can't open printer description file.\n"}}, without_file_);
}

// The usage line lists "-d", yet "-d" is refused with status 1 like any other option.
TEST_F(Capentry, RefusesBadCommandLines) {
    const std::string usage = "%p: Usage: %p [-d] printer_name entry_name\n";
    check(
        {
            {{}, 1, "", usage},
            {{"lp"}, 1, "", usage},
            {{"lp", "sd", "extra"}, 1, "", usage},
            {{"-d", "lp", "sd"}, 1, "", usage},
            {{"-x", "lp", "sd"}, 1, "", usage},
        },
        with_fixture_);
    // Usage is checked before the file is opened.
    check({{{"lp"}, 1, "", usage}}, without_file_);
}

TEST_F(Capentry, WriteErrorIsReportedAndFails) {
    SpawnOptions spawn;
    // The shell sends stdout to /dev/full so the write fails with ENOSPC; exec keeps argv[0] as
    // "$0", which is the program path given after the script.
    spawn.argv = {"/bin/sh", "-c", "exec \"$0\" lp sd >/dev/full", program};
    spawn.bind_mounts = {{with_fixture_.path().string(), printcap_path.parent_path().string()}};
    RunResult result = qortest::run(spawn);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_text, program + ": write error on standard output: No space left on device\n");
}

}  // namespace

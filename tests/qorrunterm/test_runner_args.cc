// The runner's command line: the remote command's words for a table of
// command lines (kept, translated, turned into resources), the refusals
// with their messages, and the -dbg file's rules. The fake remote shell
// records its words and exits with status 3, which ends the runner.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/qorrunterm/namespace_fixture.h"

namespace {

using namespace runtermtest;
using Words = std::vector<std::string>;

// One table row: the runner's arguments after -nofork and the words expected after the port in the
// remote command.
struct Translation {
    const char* name;
    Words command_line;
    Words after_port;  // words 5 on
    friend void PrintTo(const Translation& t, std::ostream* out) { *out << t.name; }
};

class RunnerWords : public ::testing::TestWithParam<Translation> {};

// The fake remote shell exits with 3, so each run ends quickly with the runner's status 1 and the
// recorded words can be read.
NsSetup failing_rsh() {
    NsSetup setup;
    setup.env = {"QOR_FAKE_RSH_MODE=exit:3"};
    return setup;
}

TEST_P(RunnerWords, RemoteCommandIsTheTranslatedLine) {
    Namespace ns(failing_rsh());
    // -nofork keeps the runner in the foreground so its exit status is the one waited for.
    Words command{QORRUNTERM_PATH, "-nofork"};
    for (const auto& w : GetParam().command_line) command.push_back(w);
    ns.start(command);
    EXPECT_EQ(ns.wait_exit_status(), 1);
    // Words 0 to 4 are fixed: the remote shell's path, the display's host, telnet, the address and
    // the port the runner listens on.
    Words words = ns.rsh_words();
    ASSERT_GE(words.size(), 5u);
    EXPECT_EQ(words[0], QOR_RSH_PATH);
    EXPECT_EQ(words[1], "term1");
    EXPECT_EQ(words[2], "telnet");
    EXPECT_EQ(words[3], "127.0.0.1");  // the host's only address
    EXPECT_GT(std::atoi(words[4].c_str()), 0);
    // Words from 5 on must match the row exactly, quoting included: a word with a space is
    // single-quoted, and a quote inside one becomes '\'' so the remote shell rebuilds it.
    EXPECT_EQ(Words(words.begin() + 5, words.end()), GetParam().after_port);
}

// Every row starts with the exitOnDisconnect resource; -T becomes -title, -sl becomes saveLines,
// -e with its command adds no word, -name replaces the resource prefix, -w becomes -bw, -cb and
// +cn set cutNewline false and true, and unknown words pass unchanged; runner-only options such as
// -ut, -tn vt100 and -D options are consumed.
INSTANTIATE_TEST_SUITE_P(
    Table, RunnerWords,
    ::testing::Values(
        Translation{"title_colour_lines_command",
                    {"-display", "term1:0", "-T", "Mail", "-bg", "navy", "-sl", "2000", "-e", "mail"},
                    {"-xrm", "QORterm.exitOnDisconnect:true", "-title", "Mail", "-bg", "navy", "-xrm",
                     "QORterm.saveLines:2000"}},
        Translation{"name_prefixes_every_resource",
                    {"-aw", "-name", "work", "-display", "term1:0", "-sl", "500"},
                    {"-xrm", "work.exitOnDisconnect:true", "-xrm", "work.autoWrap:true", "-name", "work", "-xrm",
                     "work.saveLines:500"}},
        Translation{"translated_and_unknown_words",
                    {"-display", "term1:0", "-w", "3", "-cb", "+cn", "-cc", "33:48", "-mc", "250", "+aw", "-err",
                     "file", "-bgx", "-Tx", "-xrm", "a.b:c"},
                    {"-xrm", "QORterm.exitOnDisconnect:true",
                     "-bw",  "3",
                     "-xrm", "QORterm.cutNewline:false",
                     "-xrm", "QORterm.cutNewline:true",
                     "-xrm", "QORterm.charClass:33:48",
                     "-xrm", "QORterm.multiClockTime:250",
                     "-xrm", "QORterm.autoWrap:false",
                     "-err", "file",
                     "-bgx", "-Tx",
                     "-xrm", "a.b:c"}},
        Translation{
            "runner_options_consumed",
            {"-display", "term1", "+ah", "-si", "-sk", "-ls", "-ut", "-tn", "vt100", "-D", "options", "-fg", "red"},
            {"-xrm", "QORterm.exitOnDisconnect:true", "-fg", "red"}},
        Translation{"name_QORterm_leaves_resources",
                    {"-display", "term1:0", "-name", "QORterm", "-sl", "5"},
                    {"-xrm", "QORterm.exitOnDisconnect:true", "-name", "QORterm", "-xrm", "QORterm.saveLines:5"}},
        Translation{"words_quoted_for_the_remote_shell",
                    {"-display", "term1:0", "-title", "two words", "-fn", "it's;rm -rf /", "-geometry", "80x24+0+0"},
                    {"-xrm", "QORterm.exitOnDisconnect:true", "-title", "'two words'", "-fn", "'it'\\''s;rm -rf /'",
                     "-geometry", "80x24+0+0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Quoted words come back whole from the remote side's shell.
TEST(RunnerWordsQuoting, RemoteShellSeesTheOriginalWords) {
    Namespace ns(failing_rsh());
    // The title mixes a space, quotes, a variable and backquotes, all of which a real shell must
    // get back as one word.
    ns.start({QORRUNTERM_PATH, "-nofork", "-display", "term1:0", "-title", "a 'b' $HOME;`x`"});
    ASSERT_EQ(ns.wait_exit_status(), 1);
    Words words = ns.rsh_words();
    // Nine words: path, host, telnet, address, port, -xrm and its resource, -title and the quoted
    // title.
    ASSERT_EQ(words.size(), 9u);
    std::string joined;
    // Words from 2 on are rejoined as the remote side would see them; sh then splits them again,
    // and shift 5 drops telnet, address, port, -xrm and the resource, leaving -title and the title
    // word.
    for (std::size_t i = 2; i < words.size(); ++i) joined += (i > 2 ? " " : "") + words[i];
    auto result = qortest::run({.argv = {"/bin/sh", "-c", "set -- " + joined + "; shift 5; printf '%s|' \"$@\""}});
    EXPECT_EQ(result.stdout_text, "-title|a 'b' $HOME;`x`|");
}

// A refused command line, the message expected somewhere in standard error, and the exit status.
struct Refusal {
    const char* name;
    Words command_line;
    const char* message;
    int status;
    friend void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }
};

class RunnerRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(RunnerRefuses, WithTheMessage) {
    Namespace ns(failing_rsh());
    Words command{QORRUNTERM_PATH, "-nofork"};
    for (const auto& w : GetParam().command_line) command.push_back(w);
    ns.start(command);
    EXPECT_EQ(ns.wait_exit_status(), GetParam().status);
    EXPECT_NE(ns.process().stderr_text().find(GetParam().message), std::string::npos) << ns.process().stderr_text();
    // No argv record means the remote shell never ran: each refusal happens before it starts.
    EXPECT_FALSE(fs::exists(ns.rsh_dir() / "argv"));
}

// Last line of the help text, printed for -help with status 0 and also after refusing -C.
const char kHelpTail[] = "\t\t\t           +/-l, -lf, -S, +/-sf, +/-t, +/-wf\n";

// -tm consumes its operand before being refused; a 60-character -dbg name exceeds the length
// limit; ":0" has no host and cannot be defaulted.
INSTANTIATE_TEST_SUITE_P(
    Table, RunnerRefuses,
    ::testing::Values(
        Refusal{"space_in_resource",
                {"-display", "term1:0", "-sl", "5 0"},
                "qorrunterm: the -sl operand may contain whitespace\n",
                1},
        Refusal{"no_display", {"-T", "x"}, "qorrunterm: -display not given and $DISPLAY not set\n", 1},
        Refusal{"defaulted_display", {"-display", ":0"}, "qorrunterm: display cannot be defaulted\n", 1},
        Refusal{"display_host_as_option", {"-display", "-l:0"}, "qorrunterm: display host may not begin with '-'", 1},
        Refusal{"not_meaningful", {"-display", "term1:0", "-host"}, "qorrunterm: -host is not meaningful\n", 1},
        Refusal{"S_prefix", {"-display", "term1:0", "-Sxy"}, "qorrunterm: -Sxy is not meaningful\n", 1},
        Refusal{"not_implemented", {"-display", "term1:0", "+sk"}, "qorrunterm: +sk is not implemented (yet)\n", 1},
        Refusal{"fb_needs_argument", {"-display", "term1:0", "-fb"}, "qorrunterm: missing -fb arg\n", 1},
        Refusal{"tm_argument_then_refused",
                {"-display", "term1:0", "-tm", "x"},
                "qorrunterm: -tm is not implemented (yet)\n",
                1},
        Refusal{"missing_argument", {"-display", "term1:0", "-bg"}, "qorrunterm: missing -bg arg\n", 1},
        Refusal{"missing_e_words", {"-display", "term1:0", "-e"}, "qorrunterm: missing -e args\n", 1},
        Refusal{"debug_word", {"-debug"}, "qorrunterm: use -dbg name instead of -debug\n", 1},
        Refusal{"help_after_refusal", {"-display", "term1:0", "-C"}, kHelpTail, 1},
        Refusal{"bad_trace_word", {"-display", "term1:0", "-D", "verbose"}, "usage: qorrunterm [-V]", 1},
        Refusal{"dbg_with_slash", {"-dbg", "a/b"}, "qorrunterm: -dbg file must not have a / in it\n", 1},
        Refusal{"dbg_too_long", {"-dbg", std::string(60, 'x')}, "qorrunterm: -dbg file is too long\n", 1},
        Refusal{"help", {"-help"}, kHelpTail, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunnerStart, VersionOnStandardOutput) {
    Namespace ns;
    ns.start({QORRUNTERM_PATH, "-V"});
    EXPECT_EQ(ns.wait_exit_status(), 0);
    // The version line goes to standard output and the run ends with status 0.
    EXPECT_NE(ns.process().stdout_text().find("@(#)Orvane version 5.1.140.1 qorrunterm qorrunterm\n"),
              std::string::npos);
}

TEST(RunnerStart, RefusedWithoutRootPrivilege) {
    Namespace ns;
    // setpriv drops the real and effective ids and all groups before starting the runner, which
    // then refuses with status 1.
    ns.start({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", QORRUNTERM_PATH, "-display", "term1:0"});
    EXPECT_EQ(ns.wait_exit_status(), 1);
    EXPECT_NE(ns.process().stderr_text().find("qorrunterm: qorrunterm must be setuid root\n"), std::string::npos);
}

TEST(RunnerStart, PortOptionGivesUpPrivilegeAndBindsThatPort) {
    Namespace ns(failing_rsh());
    ns.start({QORRUNTERM_PATH, "-nofork", "-port", "4321", "-display", "term1:0"});
    EXPECT_EQ(ns.wait_exit_status(), 1);
    // With -port the runner reports giving up privilege, and the port word handed to the remote
    // shell is the one given.
    EXPECT_NE(ns.process().stderr_text().find("qorrunterm: -port used, set uid=0 gid=0\n"), std::string::npos);
    Words words = ns.rsh_words();
    ASSERT_GE(words.size(), 5u);
    EXPECT_EQ(words[4], "4321");
}

// An existing debug file, or a link planted under its name, is never opened.
TEST(RunnerStart, DebugFileIsCreatedExclusively) {
    Namespace ns(failing_rsh());
    std::ofstream(ns.tmp() / "victim") << "keep\n";
    // /tmp/planted is a symbolic link to a file that must stay untouched; the runner has to fail
    // on the existing name rather than follow it.
    fs::create_symlink("/tmp/victim", ns.tmp() / "planted");
    ns.start({QORRUNTERM_PATH, "-nofork", "-dbg", "planted", "-display", "term1:0"});
    EXPECT_EQ(ns.wait_exit_status(), 1);
    EXPECT_NE(ns.process().stderr_text().find("qorrunterm: cannot exclusivly create /tmp/planted\n"),
              std::string::npos);
    EXPECT_EQ(ns.read_file(ns.tmp() / "victim"), "keep\n");
}

TEST(RunnerStart, DebugFileNamesTheFailedRemoteShell) {
    Namespace ns(failing_rsh());
    ns.start({QORRUNTERM_PATH, "-nofork", "-dbg", "rsh.log", "-display", "term1:0"});
    EXPECT_EQ(ns.wait_exit_status(), 1);
    std::string log = ns.read_file(ns.tmp() / "rsh.log");
    EXPECT_NE(log.find("qorrunterm: rsh child exited with status 3\n"), std::string::npos) << log;
    // The log records the remote shell's exit status 3 and the timeout in use.
    EXPECT_NE(log.find("qorrunterm: rsh timeout will be 127 seconds\n"), std::string::npos) << log;
    struct stat st;
    // lstat, so a link would report its own mode rather than its target's; the file must be a
    // plain file with mode 0644.
    ASSERT_EQ(::lstat((ns.tmp() / "rsh.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// Without -nofork the caller gets status 0 at once and the work goes on in
// the background.
TEST(RunnerStart, BackgroundsByDefault) {
    Namespace ns(failing_rsh());
    ns.start({QORRUNTERM_PATH, "-display", "term1:0"});
    // Status 0 comes from the caller's process at once; the remote shell still runs in the
    // background, and its recorded words show the display's host.
    EXPECT_EQ(ns.wait_exit_status(), 0);
    EXPECT_EQ(ns.rsh_words().at(1), "term1");
}

}  // namespace

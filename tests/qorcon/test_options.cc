// The relay's command line: usage, version and every error with its exact
// text and status; the pid file's checks.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/peers/console_sink.h"
#include "tests/qorcon/relay_fixture.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace {

using qortest::TempDir;
using namespace qorcon_test;

// The part of the usage text shared by both program names, compared byte for byte, so the space
// before each line end matters; usage() puts only the synopsis line in front of it.
const std::string kUsageTail =
    "          -h              Spit out this usage message and exit \n"
    "          -d              \"pty\" is a user specified spool device name \n"
    "          -l  <level>     Logging level as per syslog levels \n"
    "          -p  <file>      Write our process id to a file \n"
    "          -r  <retries>   # times to attempt to (re)establish a connection \n"
    "          -s  <stty args> Arguments passed to stty (1) \n"
    "          -v              Spit out the version message and exit \n"
    "          -w  <seconds>   Wait interval before retrying connection \n\n"
    "          Xterminal:port  Remote device and port to open TCP connection to \n"
    "          pty             Path to local pty device or \"-\" for stdin \n\n";

// Builds the expected standard output for a program name; the daemon form shows pty as required
// and the other as optional, e.g. usage("qorcon", false) begins "\nUsage: qorcon [opts]
// Xterminal[:port] [pty] \n\n".
std::string usage(const std::string& program, bool daemon) {
    return "\nUsage: " + program +
           (daemon ? " [opts] Xterminal[:port] pty \n\n" : " [opts] Xterminal[:port] [pty] \n\n") + kUsageTail;
}

// One run of the relay from start to exit, with its exact exit status and both output streams; the
// qorcond cases expect the daemon usage text and its pty rule.
struct Case {
    const char* name;
    const char* program;  // the name it is started under
    std::vector<std::string> args;
    int status;
    std::string out;  // standard output, exactly
    std::string err;  // standard error, exactly
};

// Lets gtest print a failing parameter by its short name instead of its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLine, PrintsItsTextsAndEnds) {
    Sandbox sandbox;
    TempDir dir;
    const Case& c = GetParam();
    // argv[0] is a link with the case's program name, so the relay is started under that name; the
    // case's arguments follow unchanged.
    std::vector<std::string> argv{program_link(dir, c.program)};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto result = qortest::run({.argv = argv}, 20s);
    // An unfinished run has no final status or output, so nothing after this is compared unless
    // the run ended within 20 seconds.
    ASSERT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_status, c.status);
    EXPECT_EQ(result.stdout_text, c.out);
    EXPECT_EQ(result.stderr_text, c.err);
}

// Errors found while reading the options print the usage text on standard output; errors found
// later (level, port, name lookup, connect) print only their message on standard error. "NoNe"
// expects a level name accepted in any case, 65536 is one past the largest port, and the 20-digit
// port exceeds any 64-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Relay, CommandLine,
    ::testing::Values(
        Case{"Help", "qorcon", {"-h"}, 0, usage("qorcon", false), ""},
        Case{"HelpDaemon", "qorcond", {"-h"}, 0, usage("qorcond", true), ""},
        Case{"Version", "qorcon", {"-v"}, 0, "qorcon: version @(#)Orvane version 5.1.140.1 qorcon \n", ""},
        Case{"UnknownOption",
             "qorcon",
             {"-x", "term5"},
             1,
             usage("qorcon", false),
             "Option unknown or requires argument: -x\n"},
        Case{"MissingValue",
             "qorcon",
             {"term5", "-l"},
             1,
             usage("qorcon", false),
             "Option unknown or requires argument: -l\n"},
        Case{"NoHost",
             "qorcon",
             {"-l", "none"},
             1,
             usage("qorcon", false),
             "\nMust specify a host on the command line\n"},
        Case{"DaemonWithoutPty",
             "qorcond",
             {"-l", "none", "term5"},
             1,
             usage("qorcond", true),
             "\nMust specify a pty in daemon mode\n"},
        Case{"DaemonWithStdin",
             "qorcond",
             {"-l", "none", "term5", "-"},
             1,
             usage("qorcond", true),
             "\nMust specify a pty in daemon mode\n"},
        Case{"UnknownLevel", "qorcon", {"-l", "loud", "127.0.0.1"}, 1, "", "Unknown syslog level: loud\n"},
        Case{"PortTooLarge", "qorcon", {"-l", "none", "127.0.0.1:65536"}, 1, "", "Unknown service/port: 65536\n"},
        Case{"PortFarTooLarge",
             "qorcon",
             {"-l", "NoNe", "127.0.0.1:99999999999999999999"},
             1,
             "",
             "Unknown service/port: 99999999999999999999\n"},
        Case{"Unresolvable",
             "qorcon",
             {"-l", "none", "no-such-terminal.invalid"},
             1,
             "",
             "Unable to resolve: no-such-terminal.invalid:\n"},
        Case{"ConnectionRefused",
             "qorcon",
             {"-l", "none", "127.0.0.1:9"},
             1,
             "",
             "Connect to 127.0.0.1 (127.0.0.1) port 9 failed: Connection refused\n"
             "Connect to 127.0.0.1 port 9 failed after 0 retries\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Retries with their wait: -r 2 makes three attempts in all.
TEST(RelayConnect, RetriesAsManyTimesAsAskedThenFails) {
    Sandbox sandbox;
    // With -w 0 the three attempts run back to back; the expected text holds the refusal line
    // once, then a summary that counts the 2 retries.
    auto result = qortest::run({.argv = {QORCON_PATH, "-l", "none", "-r", "2", "-w", "0", "127.0.0.1:9"}}, 20s);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_text,
              "Connect to 127.0.0.1 (127.0.0.1) port 9 failed: Connection refused\n"
              "Connect to 127.0.0.1 port 9 failed after 2 retries\n");
}

// A port given by name is the TCP service of that name: a services file of
// the test's own is bound over the system's inside the sandbox.
TEST(RelayConnect, ServiceNameGivesTheTcpPort) {
    Sandbox sandbox;
    TempDir dir;
    qorpeer::ConsoleSink sink;
    const std::string port = std::to_string(sink.port());
    // qorconsole maps to the sink's port over TCP, while qorlog has the same number only for UDP,
    // so a TCP lookup of qorlog must fail.
    auto services = dir.write_file("services", "qorconsole " + port + "/tcp\nqorlog " + port + "/udp\n");
    // On failure the assertion reports the errno text.
    ASSERT_EQ(::mount(services.c_str(), "/etc/services", nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);

    const std::string input = "by service name";
    // The input is the relay's standard input; its end ends the relay.
    auto relay = start({QORCON_PATH, "-l", "none", "127.0.0.1:qorconsole"}, &input);
    // The bytes are awaited before the exit so the comparison below sees everything sent.
    ASSERT_TRUE(sink.wait_received(input.size()));
    ASSERT_TRUE(relay->wait_exit(10s));
    EXPECT_EQ(relay->exit_status(), 0);
    EXPECT_EQ(sink.received(), input);

    // The UDP-only name and an unknown name get the same error and never reach the sink, which the
    // single connection counted below confirms.
    for (const char* name : {"qorlog", "nosuchservice"}) {
        auto result = qortest::run({.argv = {QORCON_PATH, "-l", "none", std::string("127.0.0.1:") + name}}, 20s);
        EXPECT_EQ(result.exit_status, 1) << name;
        EXPECT_EQ(result.stderr_text, std::string("Unknown service/port: ") + name + "\n");
    }
    EXPECT_EQ(sink.connections(), 1);
}

// A long operand is logged cut at the line's maximum, still ending with a
// line end; a '%' in it is printed as it stands.
TEST(RelayLog, LongLineIsCutAndEndsWithALineEnd) {
    Sandbox sandbox;
    // The host starts with printf conversions, and 3000 more characters push the logged line far
    // past its maximum.
    std::string host = "%s%n%d" + std::string(3000, 'h') + ".invalid";
    auto result = qortest::run({.argv = {QORCON_PATH, "-l", "none", host}}, 20s);
    EXPECT_EQ(result.exit_status, 1);
    // 2047 characters with the level prefix "CRIT: ", which standard error omits.
    ASSERT_EQ(result.stderr_text.size(), 2047u - 6u);
    EXPECT_EQ(result.stderr_text.back(), '\n');
    // 25 characters are the 19 of "Unable to resolve: " plus the 6 of "%s%n%d", which must come
    // out unchanged.
    EXPECT_EQ(result.stderr_text.substr(0, 25), "Unable to resolve: %s%n%d");
}

struct PidCase {
    const char* name;
    // The word "link" is a marker for a symbolic link, not file content.
    std::string existing;  // the file's content before, or "link" for a link elsewhere
};

void PrintTo(const PidCase& c, std::ostream* out) { *out << c.name; }

class PidFile : public ::testing::TestWithParam<PidCase> {};

// A pid file that is a link, or too large, is left untouched and reported;
// the relay goes on.
TEST_P(PidFile, RefusedAndUntouched) {
    Sandbox sandbox;
    qorpeer::ConsoleSink sink;
    TempDir dir;
    const PidCase& c = GetParam();
    auto target = dir.write_file("other", "precious content of another file\n");
    std::filesystem::path pid = dir.path() / "relay.pid";
    std::string expected;
    if (c.existing == "link") {
        std::filesystem::create_symlink(target, pid);
        // The expected text carries the ELOOP message for the link.
        expected = "Open failed for pidfile: " + pid.string() + ": Too many levels of symbolic links\n";
    } else {
        dir.write_file("relay.pid", c.existing);
        // "1234567890123\n" is 14 bytes, so it is over the 12-byte limit.
        expected = "File: " + pid.string() + " larger than 12 bytes. PID not written.\n";
    }
    std::string input = "data\n";
    // Refusing the pid file does not stop the relay: it still connects, relays standard input and
    // exits 0 when that input ends.
    auto relay =
        start({QORCON_PATH, "-l", "none", "-p", pid.string(), "127.0.0.1:" + std::to_string(sink.port())}, &input);
    ASSERT_TRUE(relay->wait_exit(10s));
    EXPECT_EQ(relay->exit_status(), 0);
    EXPECT_EQ(relay->stderr_text(), expected);
    // The link's target is unchanged, so nothing was written through the link.
    EXPECT_EQ(read_file(target), "precious content of another file\n");
    if (c.existing != "link") {
        EXPECT_EQ(read_file(pid), c.existing);
    }
    EXPECT_TRUE(sink.wait_received_text("data\n"));
}

INSTANTIATE_TEST_SUITE_P(Relay, PidFile,
                         ::testing::Values(PidCase{"LinkToAnotherFile", "link"},
                                           PidCase{"LargerThanTwelveBytes", "1234567890123\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pid file of ours is written with our process id and removed at the end.
TEST(RelayPidFile, WrittenWhileRunningAndRemovedAtTheEnd) {
    Sandbox sandbox;
    qorpeer::ConsoleSink sink;
    TempDir dir;
    std::filesystem::path pid = dir.path() / "relay.pid";
    // A 3-byte "99\n" is within the 12-byte limit, so the relay may replace it.
    dir.write_file("relay.pid", "99\n");
    auto relay =
        start({QORCON_PATH, "-l", "none", "-p", pid.string(), "127.0.0.1:" + std::to_string(sink.port()), "/dev/ptmx"});
    ASSERT_TRUE(sink.wait_connections(1));
    // The file may be written after the connection is made, so the check polls until it holds the
    // relay's pid and a line end.
    ASSERT_TRUE(qortest::wait_until([&] { return read_file(pid) == std::to_string(relay->pid()) + "\n"; }, 10s));
    relay->send_signal(SIGTERM);
    ASSERT_TRUE(relay->wait_exit(10s));
    EXPECT_EQ(relay->exit_status(), 0);
    // After SIGTERM and exit status 0, the pid file must be gone.
    EXPECT_FALSE(std::filesystem::exists(pid));
}

}  // namespace

// The relay's logger: the system log (LOCAL1) caught on a private
// /dev/log, the file log that SIGUSR1 and SIGUSR2 steer, standard error
// without the level name, each sink with its own filter.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "tests/peers/console_sink.h"
#include "tests/qorcon/relay_fixture.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace {

using qortest::TempDir;
using namespace qorcon_test;

const char* kRunFile = "/var/tmp/qorcon.run";

bool file_has(const std::string& text) {
    return qortest::wait_until([&] { return read_file(kRunFile).find(text) != std::string::npos; }, 10s);
}

// Priorities on the wire: facility LOCAL1 (17 * 8) plus the level.
TEST(RelaySyslog, DebugLevelTakesEveryLineUnderLocal1) {
    SpoolRelay r({"-l", "DeBuG"}, true, "lp%s%n");
    const Sandbox& sandbox = r.sandbox;
    const std::string& spool = r.spool;
    auto& relay = r.relay;
    const std::string tag = "qorcon[" + std::to_string(relay->pid()) + "]: ";
    EXPECT_TRUE(sandbox.wait_syslog("<141>"));
    EXPECT_TRUE(sandbox.wait_syslog(tag + "NOTICE: Version: @(#)Orvane version 5.1.140.1 qorcon  "
                                          "started by: root as root"));
    EXPECT_TRUE(sandbox.wait_syslog(tag + "NOTICE: pty opened. Listening at " + spool));
    EXPECT_TRUE(sandbox.wait_syslog("<142>"));  // INFO
    EXPECT_TRUE(sandbox.wait_syslog(tag + "INFO: 127.0.0.1 resolved to: 127.0.0.1"));
    EXPECT_TRUE(sandbox.wait_syslog("<143>"));  // DEBUG
    EXPECT_TRUE(sandbox.wait_syslog(tag + "DEBUG: Opts: b:0 4096 d:1 h:0 l:1 DeBuG p:0  r:0 0"));
    // Standard error has the same line without its level name, the '%'
    // signs of the path unchanged.
    EXPECT_NE(relay->stderr_text().find("pty opened. Listening at " + spool + "\n"), std::string::npos);
    relay->send_signal(SIGTERM);
    ASSERT_TRUE(relay->wait_exit(10s));
    EXPECT_TRUE(sandbox.wait_syslog(tag + "INFO: Syslogging terminated for: qorcon"));
}

// At WARNING the system log takes warnings and errors only: the error that
// ends the program is the barrier after which nothing else can arrive.
TEST(RelaySyslog, LevelFiltersTheSystemLogOnly) {
    Sandbox sandbox(true);
    auto relay = start({QORCON_PATH, "-l", "warning", "127.0.0.1:9", "/dev/ptmx"});
    ASSERT_TRUE(relay->wait_exit(10s));
    EXPECT_EQ(relay->exit_status(), 1);
    ASSERT_TRUE(sandbox.wait_syslog("ERR: Terminated internally by error")) << sandbox.syslog_text();
    std::string log = sandbox.syslog_text();
    EXPECT_NE(log.find("<140>"), std::string::npos);  // WARNING
    EXPECT_NE(log.find("WARNING: Connect to 127.0.0.1 (127.0.0.1) port 9 failed: Connection refused"),
              std::string::npos);
    EXPECT_NE(log.find("ERR: Connect to 127.0.0.1 port 9 failed after 0 retries"), std::string::npos);
    EXPECT_EQ(log.find("NOTICE:"), std::string::npos) << log;
    EXPECT_EQ(log.find("INFO:"), std::string::npos) << log;
    // Standard error takes every level sent to it.
    EXPECT_NE(relay->stderr_text().find("pty opened. Listening at /dev/pts/"), std::string::npos);
}

TEST(RelaySyslog, NoneStartsNoSystemLog) {
    Sandbox sandbox(true);
    auto relay = start({QORCON_PATH, "-l", "NONE", "127.0.0.1:9", "/dev/ptmx"});
    ASSERT_TRUE(relay->wait_exit(10s));
    EXPECT_EQ(relay->exit_status(), 1);
    // The same run with a system log would have sent its lines before exiting.
    EXPECT_EQ(sandbox.syslog_text(), "");
}

// SIGUSR1 starts the file log at NOTICE and raises it a level at a time up
// to DEBUG; SIGUSR2 stops it and sets NOTICE again.
TEST(RelayFileLog, UserSignalsSteerTheFileLog) {
    SpoolRelay r;
    const std::string& spool = r.spool;
    auto& relay = r.relay;
    auto& sink = r.sink;
    relay->send_signal(SIGUSR1);
    ASSERT_TRUE(
        file_has("NOTICE: Logging for qorcon @(#)Orvane version 5.1.140.1 qorcon  "
                 "started by: root to file: /var/tmp/qorcon.run\n"));
    relay->send_signal(SIGUSR1);
    ASSERT_TRUE(file_has("INFO: Current file logging level is now: INFO\n"));
    {
        int fd = open_raw(spool);
        ASSERT_TRUE(write_bytes(fd, "abc"));
        ASSERT_TRUE(sink.wait_received_text("abc"));
        ::close(fd);
    }
    relay->send_signal(SIGUSR1);
    ASSERT_TRUE(file_has("INFO: Current file logging level is now: DEBUG\n"));
    // Nothing at DEBUG reached the file before: the data line is absent.
    EXPECT_EQ(read_file(kRunFile).find("DEBUG: Read from"), std::string::npos);
    relay->send_signal(SIGUSR1);
    ASSERT_TRUE(qortest::wait_until(
        [] {
            std::string log = read_file(kRunFile);
            std::size_t first = log.find("is now: DEBUG\n");
            return first != std::string::npos && log.find("is now: DEBUG\n", first + 1) != std::string::npos;
        },
        10s));
    {
        int fd = open_raw(spool);
        ASSERT_TRUE(write_bytes(fd, "defg"));
        ::close(fd);
    }
    ASSERT_TRUE(file_has("DEBUG: Read from " + spool + " (4 bytes)\n"));
    ASSERT_TRUE(file_has("DEBUG: 127.0.0.1 <- " + spool + " (4 bytes)\n"));
    relay->send_signal(SIGUSR2);
    ASSERT_TRUE(file_has("INFO: Logging to file terminated for: qorcon\n"));
    relay->send_signal(SIGUSR1);  // a fresh file at NOTICE
    ASSERT_TRUE(qortest::wait_until(
        [] {
            std::string log = read_file(kRunFile);
            return log.rfind("NOTICE: Logging for qorcon", 0) == 0 && log.find("terminated") == std::string::npos;
        },
        10s));
    relay->send_signal(SIGTERM);
    ASSERT_TRUE(relay->wait_exit(10s));
    EXPECT_EQ(relay->exit_status(), 0);
    std::string log = read_file(kRunFile);
    EXPECT_EQ(log.find("Current file logging level"), std::string::npos) << log;
    EXPECT_NE(log.find("NOTICE: Terminated by signal #15\n"), std::string::npos) << log;
}

// A run file that is a link to another file is not followed.
TEST(RelayFileLog, RunFileLinkIsRefused) {
    Sandbox sandbox;
    qorpeer::ConsoleSink sink;
    TempDir dir;
    auto target = dir.write_file("other", "untouched\n");
    std::filesystem::create_symlink(target, kRunFile);
    auto relay = start({QORCON_PATH, "-l", "none", terminal(sink), "/dev/ptmx"});
    ASSERT_TRUE(sink.wait_connections(1));
    relay->send_signal(SIGUSR1);
    EXPECT_TRUE(relay->wait_output_contains(
        "Open failed for log file: /var/tmp/qorcon.run: Too many levels of symbolic links\n", qortest::Stream::Stderr,
        10s));
    relay->send_signal(SIGTERM);
    ASSERT_TRUE(relay->wait_exit(10s));
    EXPECT_EQ(read_file(target), "untouched\n");
}

}  // namespace

// The daemon (the program under a name ending in "d"): it detaches, writes
// its pid file, connects only for data, closes an idle connection, retries
// while the port is down without losing data, and cleans up on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/peers/console_sink.h"
#include "tests/qorcon/relay_fixture.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace {

using qortest::TempDir;
using namespace qorcon_test;

class Daemon : public ::testing::Test {
protected:
    // Starts `qorcond` (the quick-idle build: one second) with a spool path
    // and a pid file; returns once the daemon has taken a SIGUSR1, so it
    // is in its relay loop.
    void start_daemon(std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{
            program_link(dir_, "qorcond", QORCON_QUICK_IDLE_PATH), "-l", "none", "-d", "-p", pid_file_.string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back("127.0.0.1:" + std::to_string(sink_.port()));
        argv.push_back(spool_);
        auto parent = start(argv);
        ASSERT_TRUE(parent->wait_exit(10s));
        ASSERT_EQ(parent->exit_status(), 0) << parent->stderr_text();
        ASSERT_TRUE(qortest::wait_until([&] { return read_file(pid_file_).find('\n') != std::string::npos; }, 10s));
        pid_ = std::stoi(read_file(pid_file_));
        sandbox_.adopt(pid_);
        EXPECT_NE(pid_, parent->pid());
        EXPECT_EQ(::getsid(pid_), pid_);  // leads a session of its own
        ::kill(pid_, SIGUSR1);
        ASSERT_TRUE(qortest::wait_until([] { return std::filesystem::exists("/var/tmp/qorcon.run"); }, 10s));
        ::kill(pid_, SIGUSR1);  // INFO: the level line itself reaches the file
        ASSERT_TRUE(qortest::wait_until(
            [] {
                return read_file("/var/tmp/qorcon.run").find("Current file logging level is now: INFO") !=
                       std::string::npos;
            },
            10s));
    }

    void write_spool(const std::string& text) {
        int fd = open_raw(spool_);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(write_bytes(fd, text));
        ::close(fd);
    }

    Sandbox sandbox_;
    qorpeer::ConsoleSink sink_;
    TempDir dir_;
    std::filesystem::path pid_file_ = dir_.path() / "qorcond.pid";
    std::string spool_ = (dir_.path() / "console").string();
    pid_t pid_ = -1;
};

TEST_F(Daemon, ConnectsForDataClosesWhenIdleAndReconnects) {
    start_daemon();
    EXPECT_EQ(sink_.connections(), 0);  // nothing written yet
    write_spool("first");
    ASSERT_TRUE(sink_.wait_received_text("first"));
    EXPECT_EQ(sink_.connections(), 1);
    ASSERT_TRUE(sink_.wait_closed_by_peer(1));  // idle for its time
    write_spool("second");
    ASSERT_TRUE(sink_.wait_received_text("firstsecond"));
    EXPECT_EQ(sink_.connections(), 2);
}

TEST_F(Daemon, PortClosingDoesNotEndIt) {
    start_daemon();
    write_spool("one");
    ASSERT_TRUE(sink_.wait_received_text("one"));
    sink_.close_connection();
    write_spool("two");
    ASSERT_TRUE(sink_.wait_received_text("onetwo"));
    EXPECT_EQ(sink_.connections(), 2);
    EXPECT_EQ(::kill(pid_, 0), 0);
}

TEST_F(Daemon, RetriesWhileThePortIsDownWithoutLosingData) {
    start_daemon({"-w", "1"});
    sink_.stop_listening();
    write_spool("written while down;");
    ASSERT_TRUE(qortest::wait_until(
        [] { return read_file("/var/tmp/qorcon.run").find("Connection refused") != std::string::npos; }, 10s));
    write_spool("and more;");
    sink_.listen_again();
    ASSERT_TRUE(sink_.wait_received_text("written while down;and more;", 15s)) << sink_.received();
    EXPECT_EQ(sink_.connections(), 1);
}

TEST_F(Daemon, TermRemovesTheSpoolPathAndThePidFile) {
    start_daemon();
    write_spool("bye");
    ASSERT_TRUE(sink_.wait_received_text("bye"));
    ASSERT_TRUE(std::filesystem::is_symlink(spool_));
    ::kill(pid_, SIGTERM);
    ASSERT_TRUE(qortest::wait_until([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, 10s));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(spool_)));
    EXPECT_FALSE(std::filesystem::exists(pid_file_));
    std::string log = read_file("/var/tmp/qorcon.run");
    EXPECT_NE(log.find("NOTICE: Terminated by signal #15\n"), std::string::npos) << log;
    EXPECT_NE(log.find("NOTICE: Unlink " + spool_ + "\n"), std::string::npos) << log;
}

}  // namespace

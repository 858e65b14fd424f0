// Interactive relay: standard input or a pseudo-terminal to the console
// port and back, the spool path, stty arguments, and the end of the relay.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "tests/peers/console_sink.h"
#include "tests/qorcon/relay_fixture.h"
#include "tests/support/bytes.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace {

using qortest::TempDir;
using namespace qorcon_test;

TEST(Relay, StandardInputReachesThePortAndEndsTheRelay) {
    Sandbox sandbox;
    qorpeer::ConsoleSink sink;
    std::string input = qortest::byte_pattern(300000);
    auto relay = start({QORCON_PATH, "-l", "none", terminal(sink)}, &input);
    ASSERT_TRUE(sink.wait_received(input.size()));
    ASSERT_TRUE(relay->wait_exit(10s));
    EXPECT_EQ(relay->exit_status(), 0);
    EXPECT_EQ(sink.received(), input);
    EXPECT_EQ(relay->stderr_text(), "");
}

// Ten megabytes of every byte value through a raw slave, and bytes from the
// port back out of the slave, both unchanged and in order.
TEST(Relay, PseudoTerminalRelaysBinaryBothWays) {
    Sandbox sandbox;
    qorpeer::ConsoleSink sink;
    auto relay = start({QORCON_PATH, "-l", "none", terminal(sink), "/dev/ptmx"});
    std::string slave = slave_of(*relay);
    ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u) << relay->stderr_text();
    ASSERT_TRUE(sink.wait_connections(1));
    int fd = open_raw(slave);
    ASSERT_GE(fd, 0);

    const std::string down = qortest::byte_pattern(10 * 1024 * 1024);
    std::thread writer([&] { EXPECT_TRUE(write_bytes(fd, down)); });
    const std::string up = qortest::byte_pattern(200000).substr(777);
    sink.send(up);
    std::string back = read_bytes(fd, up.size(), 30s);
    writer.join();
    ASSERT_TRUE(sink.wait_received(down.size(), 30s));
    EXPECT_TRUE(sink.received() == down) << "the port's bytes differ";
    EXPECT_TRUE(back == up) << "the slave's bytes differ (" << back.size() << " read)";
    ::close(fd);
    EXPECT_TRUE(relay->running());
}

// The port closing ends an interactive relay with the default retries:
// status 0 and the message that no retry is left.
TEST(Relay, PortClosingEndsTheRelay) {
    Sandbox sandbox;
    qorpeer::ConsoleSink sink;
    auto relay = start({QORCON_PATH, "-l", "none", terminal(sink), "/dev/ptmx"});
    ASSERT_FALSE(slave_of(*relay).empty());
    ASSERT_TRUE(sink.wait_connections(1));
    sink.close_connection();
    ASSERT_TRUE(relay->wait_exit(10s));
    EXPECT_EQ(relay->exit_status(), 0);
    EXPECT_NE(relay->stderr_text().find("Connection to 127.0.0.1 closed after 0 retries\n"), std::string::npos)
        << relay->stderr_text();
    EXPECT_EQ(sink.connections(), 1);
}

// With -r the relay reconnects after the port closes, within its budget.
TEST(Relay, ReconnectsWithinItsRetries) {
    Sandbox sandbox;
    qorpeer::ConsoleSink sink;
    auto relay = start({QORCON_PATH, "-l", "none", "-r", "1", "-w", "0", terminal(sink), "/dev/ptmx"});
    std::string slave = slave_of(*relay);
    ASSERT_TRUE(sink.wait_connections(1));
    sink.close_connection();
    ASSERT_TRUE(sink.wait_connections(2));
    int fd = open_raw(slave);
    ASSERT_TRUE(write_bytes(fd, "after reconnection"));
    EXPECT_TRUE(sink.wait_received_text("after reconnection"));
    sink.close_connection();
    ASSERT_TRUE(relay->wait_exit(10s));
    EXPECT_EQ(relay->exit_status(), 0);
    EXPECT_NE(relay->stderr_text().find("closed after 1 retries"), std::string::npos);
    ::close(fd);
}

// A slave that nobody reads fills up; the relay still ends on SIGTERM and
// still relays the other way meanwhile.
TEST(Relay, UnreadSlaveDoesNotFreezeTheRelay) {
    SpoolRelay r;
    int fd = open_raw(r.spool);
    ASSERT_GE(fd, 0);
    r.sink.send(qortest::byte_pattern(4 * 1024 * 1024));  // far more than the slave holds
    ASSERT_TRUE(write_bytes(fd, "still flowing"));
    EXPECT_TRUE(r.sink.wait_received_text("still flowing"));
    r.relay->send_signal(SIGTERM);
    ASSERT_TRUE(r.relay->wait_exit(10s));
    EXPECT_EQ(r.relay->exit_status(), 0);
    ::close(fd);
}

// -d: the spool path leads to the slave while the relay runs, is refused
// when something is there already, and is gone at the end.
TEST(Relay, SpoolPathAttachedToTheSlaveAndRemovedAtTheEnd) {
    SpoolRelay r;
    {
        int fd = ::open(r.spool.c_str(), O_WRONLY | O_NOCTTY);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(isatty(fd));
        ASSERT_TRUE(write_bytes(fd, "printable text\n"));  // the slave is cooked
        ::close(fd);
    }
    EXPECT_TRUE(r.sink.wait_received_text("printable text"));
    r.relay->send_signal(SIGINT);
    ASSERT_TRUE(r.relay->wait_exit(10s));
    EXPECT_EQ(r.relay->exit_status(), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(r.spool)));
}

TEST(Relay, ExistingSpoolPathIsRefusedAndKept) {
    Sandbox sandbox;
    qorpeer::ConsoleSink sink;
    TempDir dir;
    auto existing = dir.write_file("printer", "kept\n");
    auto result = qortest::run({.argv = {QORCON_PATH, "-l", "none", "-d", terminal(sink), existing.string()}}, 20s);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_text, "Open failed for spool file: " + existing.string() +
                                      ": File exists \n        Try a directory you have write permission.\n"
                                      "Could not open pseudo device " +
                                      existing.string() + ": File exists\n");
    EXPECT_EQ(read_file(existing), "kept\n");
    EXPECT_EQ(sink.connections(), 0);
}

// A spool path replaced by someone else's file is not removed at the end.
TEST(Relay, SpoolPathNoLongerOursIsLeftAlone) {
    SpoolRelay r;
    std::filesystem::remove(r.spool);
    r.dir.write_file("console", "someone else's\n");
    r.relay->send_signal(SIGTERM);
    ASSERT_TRUE(r.relay->wait_exit(10s));
    EXPECT_EQ(read_file(r.spool), "someone else's\n");
}

// -s runs stty on the relayed standard input.
TEST(Relay, SttyArgumentsApplyToTheRelayedLine) {
    Sandbox sandbox;
    qorpeer::ConsoleSink sink;
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::string slave = ::ptsname(master);
    termios before;
    ASSERT_EQ(::tcgetattr(master, &before), 0);
    ASSERT_TRUE(before.c_lflag & ECHO);
    auto relay = start({"/bin/sh", "-c", "exec \"$0\" -l none -s '-echo -icanon' \"$1\" < \"$2\"", QORCON_PATH,
                        terminal(sink), slave});
    ASSERT_TRUE(qortest::wait_until(
        [&] {
            termios now;
            return ::tcgetattr(master, &now) == 0 && !(now.c_lflag & (ECHO | ICANON));
        },
        10s));
    ASSERT_TRUE(sink.wait_connections(1));
    ASSERT_TRUE(write_bytes(master, "x"));  // no line end needed once not canonical
    EXPECT_TRUE(sink.wait_received_text("x"));
    EXPECT_EQ(relay->stderr_text(), "");
    relay->send_signal(SIGTERM);
    ASSERT_TRUE(relay->wait_exit(10s));
    ::close(master);
}

TEST(Relay, BadSttyArgumentsAreReportedAndTheRelayGoesOn) {
    Sandbox sandbox;
    qorpeer::ConsoleSink sink;
    std::string input = "text\n";
    auto relay = start({QORCON_PATH, "-l", "none", "-s", "no-such-setting", terminal(sink)}, &input);
    ASSERT_TRUE(relay->wait_exit(10s));
    EXPECT_EQ(relay->exit_status(), 0);
    EXPECT_TRUE(sink.wait_received_text("text\n"));
    EXPECT_NE(relay->stderr_text().find("Stty failed: /bin/stty no-such-setting: "), std::string::npos)
        << relay->stderr_text();
    EXPECT_NE(relay->stderr_text().find("Stty child exit error: "), std::string::npos);
}

TEST(Relay, SttyArgumentsWithAPtyAreIgnored) {
    Sandbox sandbox;
    qorpeer::ConsoleSink sink;
    auto relay = start({QORCON_PATH, "-l", "none", "-s", "raw", terminal(sink), "/dev/ptmx"});
    ASSERT_TRUE(
        relay->wait_output_contains("Stty args ignored: cannot be applied to a pty\n", qortest::Stream::Stderr, 10s));
    ASSERT_TRUE(sink.wait_connections(1));
    relay->send_signal(SIGHUP);
    ASSERT_TRUE(relay->wait_exit(10s));
    EXPECT_EQ(relay->exit_status(), 0);
}

}  // namespace

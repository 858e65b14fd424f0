// The runner end to end: the fake remote shell starts the real telnet
// client back to the runner's port on a terminal of its own, and the user's
// shell runs on the runner's pseudo-terminal.
#include <gtest/gtest.h>

#include <utmpx.h>

#include "tests/qorrunterm/telnet_session.h"

namespace {

using namespace runtermtest;

NsSetup session_setup() {
    NsSetup setup;
    setup.env = {"QOR_FAKE_RSH_MODE=telnet", "QOR_FAKE_RSH_ROWS=33", "QOR_FAKE_RSH_COLS=101",
                 "QOR_FAKE_RSH_TERM=vt220"};
    return setup;
}

// The pid of the pts login record of the given type, or -1.
pid_t login_record_of(Namespace& ns, short type) {
    pid_t pid = -1;
    if (::utmpxname(ns.utmp().c_str()) != 0) return -1;
    ::setutxent();
    while (struct utmpx* u = ::getutxent())
        if (u->ut_type == type && std::string(u->ut_line).rfind("pts/", 0) == 0) {
            pid = u->ut_pid;
            if (type == USER_PROCESS) {
                EXPECT_EQ(std::string(u->ut_user), "root");
            }
        }
    ::endutxent();
    return pid;
}

TEST(RunnerSession, ShellRunsWithTheClientsSizeAndTypeAndEndsTheRunner) {
    Namespace ns(session_setup());
    ns.start({QORRUNTERM_PATH, "-nofork", "-display", "term1:0", "-dbg", "session.log", "-e", "/bin/sh"});
    Terminal terminal(ns.rsh_dir() / "term.sock");
    ASSERT_TRUE(terminal.ok());
    ASSERT_TRUE(terminal.type("echo MARK$((40+2))\r"));
    EXPECT_TRUE(terminal.wait_output("MARK42")) << terminal.output();
    ASSERT_TRUE(terminal.type("stty size; echo T=$TERM\r"));
    EXPECT_TRUE(terminal.wait_output("33 101")) << terminal.output();
    EXPECT_TRUE(terminal.wait_output("T=vt220")) << terminal.output();
    // The login record names the shell's process while it runs.
    ASSERT_TRUE(terminal.type("echo P$((1+1))ID=$$ E$((2+3))ND\r"));
    ASSERT_TRUE(terminal.wait_output("E5ND"));
    std::string out = terminal.output();
    pid_t shell = std::atoi(out.c_str() + out.rfind("P2ID=") + 5);
    EXPECT_EQ(login_record_of(ns, USER_PROCESS), shell);
    ASSERT_TRUE(terminal.type("exit\r"));
    EXPECT_TRUE(terminal.wait_output("Connection closed by foreign host.")) << terminal.output();
    // The end of a connection exits with status 1, a normal end too.
    EXPECT_EQ(ns.wait_exit_status(), 1) << ns.read_file(ns.tmp() / "session.log");
    EXPECT_EQ(login_record_of(ns, USER_PROCESS), -1);
    EXPECT_GE(login_record_of(ns, DEAD_PROCESS), 0);
    // The shell's modes are the defaults: 7-bit characters with parity
    // asked for, and the input-mode word without a speed flag in it.
    std::string log = ns.read_file(ns.tmp() / "session.log");
    EXPECT_NE(log.find("qorrunterm: new stty: 2d26:5:5a0:8a3b:"), std::string::npos) << log;
}

// A connection from an address other than the terminal's is refused.
TEST(RunnerSession, ConnectionFromAnotherAddressIsRefused) {
    NsSetup setup = session_setup();
    setup.hosts = "127.0.0.1 localhost\n127.0.0.1 hostalpha\n127.0.0.2 term1\n";
    Namespace ns(setup);
    ns.start({QORRUNTERM_PATH, "-nofork", "-display", "term1:0", "-dbg", "refused.log", "-e", "/bin/sh"});
    EXPECT_EQ(ns.wait_exit_status(), 1);
    std::string log = ns.read_file(ns.tmp() / "refused.log");
    EXPECT_NE(log.find("qorrunterm: connection addr != remote terminal addr\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("hostside cmd"), std::string::npos);  // nothing was served
}

}  // namespace

namespace {

using namespace runtermtest;

// The shell never waits for a window size that does not come: refused or
// never answered, it starts with 24 rows and 80 columns.
TEST(RunnerSession, RefusedWindowSizeGivesTheFallbackSize) {
    Namespace ns;
    auto client = start_runner_session(ns, {}, {kSga, kEcho});
    ASSERT_TRUE(client);
    ASSERT_TRUE(shell_ready(*client));
    ASSERT_TRUE(client->send("stty size\r"));
    EXPECT_TRUE(client->wait_data("\r\n24 80\r\n")) << client->data();
}

TEST(RunnerSession, UnansweredWindowSizeGivesTheFallbackSize) {
    Namespace ns;
    auto client = start_runner_session(ns, {}, {kSga, kEcho});
    ASSERT_TRUE(client);
    client->set_silent({kNaws});  // the DO NAWS stays open
    telnetpeer::Client& c = *client;
    ASSERT_TRUE(c.wait_option(DO, kNaws));
    ASSERT_TRUE(shell_ready(c, 40s));  // the runner first waits 10 s for the size
    ASSERT_TRUE(c.send("stty size\r"));
    EXPECT_TRUE(c.wait_data("\r\n24 80\r\n", 30s)) << c.data();
}

}  // namespace

// Commands that act on the terminal: IP reaches the line discipline (the
// interrupt, and the flush it causes comes back as urgent IAC DM), AO
// sends the Synch, AYT is answered, and flow-control changes on the
// terminal are reported to a client that does TOGGLE-FLOW-CONTROL.
#include "tests/qorrunterm/telnet_session.h"

namespace {

using namespace runtermtest;

bool has_command(const telnetpeer::Client& client, unsigned char command, std::size_t from = 0) {
    const auto& events = client.events();
    for (std::size_t i = from; i < events.size(); ++i)
        if (events[i].kind == telnetpeer::Event::Command && events[i].command == command) return true;
    return false;
}

TEST(TerminalControl, InterruptStopsTheCommandAndSendsTheSynch) {
    Namespace ns;
    auto client = start_daemon_session(ns, {kNaws}, {kSga, kEcho});
    ASSERT_TRUE(client);
    ASSERT_TRUE(shell_ready(*client));
    // The marker comes from the foreground job itself: the shell has made it
    // the terminal's foreground group by then, so the interrupt reaches it
    // and not the shell still setting it up.
    ASSERT_TRUE(client->send("sh -c 'echo STARTED$((1+2)); exec sleep 60'; echo SLEPT$((2+2))\r"));
    ASSERT_TRUE(client->wait_data("STARTED3"));
    std::size_t from = client->events().size();
    ASSERT_TRUE(client->send(bytes({255, kIp})));
    EXPECT_TRUE(client->wait_for([&](const auto&) { return has_command(*client, kDm, from); }));
    EXPECT_TRUE(client->urgent_seen());
    // The interrupt flushes the terminal's input, and a line typed while the
    // shell is still taking the signal can go with it: type it again until
    // the shell answers.
    bool alive = false;
    for (int attempt = 0; attempt < 5 && !alive; ++attempt) {
        ASSERT_TRUE(client->send("echo ALIVE$((1+1))\r"));
        alive = client->wait_data("ALIVE2", 2s);
    }
    EXPECT_TRUE(alive) << client->data();
    EXPECT_EQ(client->data().find("SLEPT4"), std::string::npos);
}

TEST(TerminalControl, AbortOutputSendsTheSynchAndAytIsAnswered) {
    Namespace ns;
    auto client = start_daemon_session(ns, {kNaws}, {kSga, kEcho});
    ASSERT_TRUE(client);
    ASSERT_TRUE(shell_ready(*client));
    std::size_t from = client->events().size();
    ASSERT_TRUE(client->send(bytes({255, kAo})));
    EXPECT_TRUE(client->wait_for([&](const auto&) { return has_command(*client, kDm, from); }));
    EXPECT_TRUE(client->urgent_seen());
    ASSERT_TRUE(client->send(bytes({255, kAyt})));
    EXPECT_TRUE(client->wait_data("\r\n[Yes]\r\n"));
}

TEST(TerminalControl, FlowControlChangesAreReportedOnce) {
    Namespace ns;
    auto client = start_daemon_session(ns, {kNaws, kLflow}, {kSga, kEcho});
    ASSERT_TRUE(client);
    ASSERT_TRUE(shell_ready(*client));
    const std::string off = bytes({kLflow, 0}), on = bytes({kLflow, 1});
    ASSERT_TRUE(client->send("stty -ixon; echo OFF$((1+1))\r"));
    EXPECT_TRUE(client->wait_sub(off));
    ASSERT_TRUE(client->wait_data("OFF2"));
    ASSERT_TRUE(client->send("stty -ixon; echo AGAIN$((1+1))\r"));
    ASSERT_TRUE(client->wait_data("AGAIN2"));
    ASSERT_TRUE(barrier(*client));
    std::size_t offs = 0;
    for (const auto& e : client->events()) offs += e.kind == telnetpeer::Event::Sub && e.bytes == off;
    EXPECT_EQ(offs, 1u);
    ASSERT_TRUE(client->send("stty ixon\r"));
    EXPECT_TRUE(client->wait_sub(on));
}

// EOF from the client is the terminal's end-of-file character: the shell
// reading its input ends, and so does the session, with status 1 as every
// end of a connection.
TEST(TerminalControl, EofEndsTheShellAndTheSession) {
    Namespace ns;
    auto client = start_daemon_session(ns, {kNaws}, {kSga, kEcho});
    ASSERT_TRUE(client);
    ASSERT_TRUE(shell_ready(*client));
    ASSERT_TRUE(client->send(bytes({255, 236})));
    EXPECT_TRUE(client->wait_closed(20s));
    ASSERT_TRUE(ns.process().wait_exit(20s));
    EXPECT_EQ(ns.process().exit_status(), 1);
}

}  // namespace

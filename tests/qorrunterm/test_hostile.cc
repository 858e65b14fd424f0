// Clients that misbehave: option floods, subnegotiations that never end, a
// client that stops reading while the shell writes, a client that vanishes.
// The server stays within bounded memory, loses nothing for a client that
// reads, and ends cleanly.
#include <poll.h>
#include <sys/ioctl.h>
#include <utmpx.h>

#include "tests/qorrunterm/telnet_session.h"
#include "tests/support/proc_status.h"

namespace {

using namespace runtermtest;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false;  // the sanitizer's allocator keeps freed blocks
#else
constexpr bool kMeasuresMemory = true;
#endif
constexpr long kMemoryBoundKb = 16 * 1024;

// The namespace's first process (socat, then telrund in its place).
pid_t server_pid(Namespace& ns) {
    pid_t pid = 0;
    qortest::wait_until(
        [&] {
            std::ifstream children("/proc/" + std::to_string(ns.process().pid()) + "/task/" +
                                   std::to_string(ns.process().pid()) + "/children");
            return static_cast<bool>(children >> pid);
        },
        10s);
    return pid;
}

// Sends everything while reading whatever the server sends meanwhile.
bool send_while_reading(telnetpeer::Client& client, const std::string& payload) {
    std::size_t sent = 0;
    while (sent < payload.size()) {
        ssize_t n = ::send(client.fd(), payload.data() + sent, payload.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        client.wait_for([](const auto&) { return false; }, 1ms);
    }
    return true;
}

// Every case starts from a daemon session whose shell is up.
class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        client = start_daemon_session(ns, {kNaws}, {kSga, kEcho});
        ASSERT_TRUE(client);
        ASSERT_TRUE(shell_ready(*client));
    }

    static void expect_bounded_memory(pid_t server) {
        if (kMeasuresMemory) {
            EXPECT_LT(qortest::status_kb(server, "VmHWM"), kMemoryBoundKb);
        }
    }

    Namespace ns;
    std::unique_ptr<telnetpeer::Client> client;
};

TEST_F(Hostile, OptionFloodIsAnsweredWithinBoundedMemory) {
    pid_t server = server_pid(ns);
    constexpr int kRequests = 100000;
    std::string flood;
    for (int i = 0; i < kRequests; ++i) flood += bytes({255, DO, 200, 255, WILL, 201});
    ASSERT_TRUE(send_while_reading(*client, flood));
    ASSERT_TRUE(barrier(*client));
    EXPECT_EQ(client->count_options(WONT, 200), static_cast<std::size_t>(kRequests));
    EXPECT_EQ(client->count_options(DONT, 201), static_cast<std::size_t>(kRequests));
    expect_bounded_memory(server);
}

TEST_F(Hostile, EndlessSubnegotiationIsCutAndTheSessionGoesOn) {
    pid_t server = server_pid(ns);
    ASSERT_TRUE(send_while_reading(*client, bytes({255, 250, kTtype, 0}) + std::string(2 << 20, 'x')));
    ASSERT_TRUE(client->send(bytes({255, 240})));
    ASSERT_TRUE(barrier(*client));
    ASSERT_TRUE(shell_ready(*client));
    expect_bounded_memory(server);
}

// The shell writes 20 MB while the client reads nothing at first: the
// server holds back (memory stays bounded), and a client that then reads
// gets every byte.
TEST_F(Hostile, StalledReaderLosesNothingAndMemoryStaysBounded) {
    pid_t server = server_pid(ns);
    ASSERT_TRUE(client->send("stty -echo\r"));
    ASSERT_TRUE(shell_ready(*client));
    ASSERT_TRUE(client->send("head -c 20000000 /dev/zero | tr '\\0' x; echo END$((1+1))\r"));
    // Not reading until a good part is queued towards the client.
    ASSERT_TRUE(qortest::wait_until(
        [&] {
            int queued = 0;
            ::ioctl(client->fd(), FIONREAD, &queued);
            return queued >= 16 * 1024;
        },
        20s));
    std::size_t as = 0;
    std::string tail, head;
    char buffer[65536];
    auto end = std::chrono::steady_clock::now() + 60s;
    while (tail.find("END2") == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{client->fd(), POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) continue;
        ssize_t n = ::recv(client->fd(), buffer, sizeof buffer, 0);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) as += buffer[i] == 'x';
        if (head.size() < 300) head.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), 300));
        tail.append(buffer, static_cast<std::size_t>(n));
        if (tail.size() > 64) tail.erase(0, tail.size() - 64);
    }
    EXPECT_EQ(as, 20000000u) << "head: " << head.substr(0, 100) << " tail: " << tail;
    EXPECT_NE(tail.find("END2"), std::string::npos);
    expect_bounded_memory(server);
}

// A client that vanishes ends the server; its login record is marked dead.
TEST_F(Hostile, VanishedClientEndsTheServerAndItsLoginRecord) {
    ASSERT_TRUE(client->send("sleep 100\r"));
    client.reset();
    ASSERT_TRUE(ns.process().wait_exit(10s));
    EXPECT_EQ(ns.process().exit_status(), 1);
    ASSERT_EQ(::utmpxname(ns.utmp().c_str()), 0);
    ::setutxent();
    int dead = 0, live = 0;
    while (struct utmpx* u = ::getutxent()) {
        if (std::string(u->ut_line).rfind("pts/", 0) != 0) continue;
        (u->ut_type == DEAD_PROCESS ? dead : live)++;
    }
    ::endutxent();
    EXPECT_EQ(dead, 1);
    EXPECT_EQ(live, 0);
}

}  // namespace

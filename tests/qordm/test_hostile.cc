// Peers that misbehave: the daemon drops or holds them back and keeps
// serving everyone else within bounded memory.
#include <gtest/gtest.h>

#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include "tests/qordm/qordm_session.h"
#include "tests/support/proc_status.h"

namespace {

using namespace qordmtest;
using udm::Bytes;

const Bytes kVersionReply{1, 0, 0, 2, 1, 0, 0, 0};

void expect_served(const Daemon& daemon, std::chrono::milliseconds deadline = 5s) {
    auto other = daemon.connect();
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->send(udm::request(udm::kVersion)));
    EXPECT_EQ(other->read_reply(deadline), kVersionReply);
}

// The sanitizer's allocator keeps freed blocks in quarantine: resident
// memory says nothing about the daemon's own there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif

struct ShortLength {
    int16_t units;
    const char* log;
    friend void PrintTo(const ShortLength& c, std::ostream* out) { *out << c.units; }
};

class BelowHeader : public ::testing::TestWithParam<ShortLength> {};

// A stated length shorter than the header itself can never be consumed.
TEST_P(BelowHeader, ClosesTheConnection) {
    qortest::TempDir dir;
    Daemon daemon = start_daemon(dir.path());
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(udm::request(udm::kVersion, GetParam().units)));
    EXPECT_TRUE(client->wait_closed());
    EXPECT_TRUE(daemon.process->wait_output_contains(
        std::string("error: ") + GetParam().log +
            "error: unable to handle request from client localhost - terminating connection\n",
        qortest::Stream::Stderr, 5s));
    expect_served(daemon);
}

INSTANTIATE_TEST_SUITE_P(Hostile, BelowHeader,
                         ::testing::Values(ShortLength{0, "Invalid message length 0\n"},
                                           ShortLength{-1, "Invalid message length -4\n"},
                                           ShortLength{-32768, "Invalid message length -131072\n"}));

TEST(Hostile, HugeLengthIsAwaitedWhileOthersAreServed) {
    qortest::TempDir dir;
    Daemon daemon = start_daemon(dir.path());
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    Bytes huge = udm::request(udm::kVersion, 32767, 32767 * 4 - 4);
    ASSERT_TRUE(client->send(Bytes(huge.begin(), huge.begin() + 1000)));
    EXPECT_TRUE(
        daemon.process->wait_output_contains("error: Invalid message length 131068\n", qortest::Stream::Stderr, 5s));
    expect_served(daemon);
    ASSERT_TRUE(client->send(Bytes(huge.begin() + 1000, huge.end())));
    EXPECT_EQ(client->read_reply(), kVersionReply);
}

TEST(Hostile, PeerClosingMidRequestIsDropped) {
    qortest::TempDir dir;
    Daemon daemon = start_daemon(dir.path());
    {
        auto half_header = daemon.connect();
        ASSERT_TRUE(half_header);
        ASSERT_TRUE(half_header->send({1, 0}));
        auto half_body = daemon.connect();
        ASSERT_TRUE(half_body);
        ASSERT_TRUE(half_body->send({1, 0, 0, 4, 0, 0}));
        ASSERT_TRUE(daemon.process->wait_output_contains("client localhost now readable", qortest::Stream::Stdout, 5s));
    }
    EXPECT_TRUE(qortest::wait_until([&] { return count_of(daemon.trace(), "EOF from client localhost\n") >= 2; }, 5s));
    expect_served(daemon);
}

TEST(Hostile, PeerResettingWithRepliesPendingIsDropped) {
    qortest::TempDir dir;
    Daemon daemon = start_daemon(dir.path());
    {
        auto client = daemon.connect();
        ASSERT_TRUE(client);
        Bytes many;
        for (int i = 0; i < 50000; ++i) {
            Bytes one = udm::request(udm::kVersion);
            many.insert(many.end(), one.begin(), one.end());
        }
        client->send(many, 2s);
        linger reset{1, 0};
        ASSERT_EQ(setsockopt(client->fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset), 0);
    }
    EXPECT_TRUE(qortest::wait_until(
        [&] {
            const std::string log = daemon.log();
            return log.find("failed: Connection reset by peer") != std::string::npos ||
                   log.find("failed: Broken pipe") != std::string::npos ||
                   daemon.trace().find("EOF from client") != std::string::npos;
        },
        10s));
    expect_served(daemon);
}

// Peers that send requests and never read the replies are held back once
// their replies pile up, however large their requests made their input
// buffers; nothing is lost when they read at last.
TEST(Hostile, FloodWithoutReadingIsHeldBackAndAnsweredInFull) {
    constexpr int kFlooders = 8;
    qortest::TempDir dir;
    dir.write_file("localhost", "USER=root\n");
    DaemonOptions options;
    options.args = {"-nodaemon", "-debug", "-1", "-nomount"};  // no trace per request
    Daemon daemon = start_daemon(dir.path(), options);
    const passwd* pw = getpwnam("root");
    ASSERT_NE(pw, nullptr);
    const Bytes info_reply =
        user_info_reply({{1, pw->pw_name}, {2, pw->pw_dir}, {4, be32(pw->pw_uid)}, {5, be32(pw->pw_gid)}});
    long rss_before = qortest::status_kb(daemon.process->pid(), "VmRSS");

    // Each flooder first sends the longest request there is, so that its
    // input buffer grows to its largest and every read takes in thousands
    // of requests.
    std::vector<std::unique_ptr<udm::Client>> flooders;
    for (int i = 0; i < kFlooders; ++i) {
        // Small buffers on this side keep the bytes in flight few.
        auto flood = udm::Client::connect(daemon.port, "", 16 * 1024);
        ASSERT_TRUE(flood);
        ASSERT_TRUE(flood->send(udm::request(udm::kVersion, 32767, 32767 * 4 - 4), 10s));
        flooders.push_back(std::move(flood));
    }
    Bytes chunk;
    for (int i = 0; i < 4096; ++i) {
        Bytes one = udm::request(udm::kUserInfo);
        chunk.insert(chunk.end(), one.begin(), one.end());
    }
    std::vector<std::size_t> sent(kFlooders, 0);
    auto until = std::chrono::steady_clock::now() + 30s;
    // Send until the daemon takes no more from any of them.
    for (;;) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "daemon never stopped reading";
        std::vector<pollfd> fds;
        for (int i = 0; i < kFlooders; ++i) {
            int fd = flooders[i]->fd();
            std::size_t at = sent[i] % chunk.size();
            ssize_t n;
            while ((n = ::send(fd, chunk.data() + at, chunk.size() - at, MSG_NOSIGNAL)) > 0) {
                sent[i] += static_cast<std::size_t>(n);
                at = sent[i] % chunk.size();
            }
            ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
            fds.push_back({fd, POLLOUT, 0});
        }
        if (::poll(fds.data(), fds.size(), 1000) == 0) break;
    }
    long grown = qortest::status_kb(daemon.process->pid(), "VmRSS") - rss_before;
    if (kMeasuresMemory) {
        EXPECT_LT(grown, 6 * 1024) << "kB grown while holding " << kFlooders << " floods back";
    }
    // The floods' last passes may still be running.
    expect_served(daemon, 30s);

    // Complete the last request of one flooder, then take every reply:
    // none lost.
    std::size_t at = sent[0] % chunk.size();
    Bytes tail(chunk.begin() + at, chunk.begin() + (at + 3) / 4 * 4);
    std::size_t requests = (sent[0] + tail.size()) / 4;
    std::thread finisher([&] { flooders[0]->send(tail, 30s); });
    EXPECT_EQ(flooders[0]->read_reply(10s), kVersionReply);
    std::size_t answered = 0;
    while (answered < requests && flooders[0]->read_reply(10s) == info_reply) ++answered;
    finisher.join();
    EXPECT_EQ(answered, requests);
}

// Raises this process's descriptor limit (the daemon inherits it) so that
// the daemon's descriptors pass 1023; false when the system will not.
bool allow_descriptors(rlim_t wanted) {
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
    if (limit.rlim_cur >= wanted) return true;
    if (limit.rlim_max < wanted) return false;
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// More terminals at once than a 1024-bit descriptor set holds.
TEST(Hostile, ManySimultaneousConnectionsAreAllServed) {
    constexpr int kConnections = 1100;
    if (!allow_descriptors(kConnections + 64)) GTEST_SKIP() << "descriptor limit too low";
    qortest::TempDir dir;
    DaemonOptions options;
    options.args = {"-nodaemon", "-debug", "-1", "-nomount"};
    Daemon daemon = start_daemon(dir.path(), options);
    std::vector<std::unique_ptr<udm::Client>> clients;
    for (int i = 0; i < kConnections; ++i) {
        auto client = daemon.connect();
        ASSERT_TRUE(client) << "connection " << i;
        clients.push_back(std::move(client));
    }
    for (auto& client : clients) ASSERT_TRUE(client->send(udm::request(udm::kVersion)));
    int answered = 0;
    for (auto& client : clients) answered += client->read_reply(10s) == kVersionReply;
    EXPECT_EQ(answered, kConnections);
    // The newest connections again, after all the others were served.
    ASSERT_TRUE(clients.back()->send(udm::request(udm::kUserInfo)));
    EXPECT_EQ(clients.back()->read_reply(), (Bytes{2, 2, 0, 1}));
}

// Out of descriptors the daemon stops accepting instead of spinning on the
// listening socket, and accepts again once a client has gone.
TEST(Hostile, DescriptorExhaustionPausesAccepting) {
    qortest::TempDir dir;
    DaemonOptions options;
    options.prefix = {"prlimit", "--nofile=12", "--"};
    options.args = {"-nodaemon", "-debug", "-1", "-nomount"};
    Daemon daemon = start_daemon(dir.path(), options);
    const std::string exhausted = "failed to accept new connection: Too many open files\n";
    std::vector<std::unique_ptr<udm::Client>> served;
    std::unique_ptr<udm::Client> waiting;
    for (int i = 0; i < 20 && !waiting; ++i) {
        auto client = daemon.connect();
        ASSERT_TRUE(client);
        ASSERT_TRUE(client->send(udm::request(udm::kVersion)));
        std::optional<Bytes> reply;
        ASSERT_TRUE(qortest::wait_until(
            [&] { return (reply = client->read_reply(50ms)) || daemon.log().find(exhausted) != std::string::npos; },
            10s));
        if (reply) {
            EXPECT_EQ(reply, kVersionReply);
            served.push_back(std::move(client));
        } else {
            waiting = std::move(client);
        }
    }
    ASSERT_TRUE(waiting);
    ASSERT_FALSE(served.empty());
    // The connected clients are still served, and the daemon does not
    // retry the accept on every turn.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(served.front()->send(udm::request(udm::kVersion)));
        EXPECT_EQ(served.front()->read_reply(), kVersionReply);
    }
    EXPECT_EQ(count_of(daemon.log(), exhausted), 1u);
    served.front().reset();
    EXPECT_EQ(waiting->read_reply(), kVersionReply);
}

}  // namespace

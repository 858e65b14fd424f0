// The daemon answers requests over TCP, byte for byte.
#include <gtest/gtest.h>
#include <pwd.h>

#include <thread>

#include "tests/qordm/qordm_session.h"

namespace {

using namespace qordmtest;
using udm::Bytes;

// Every version request gets exactly these bytes, whatever body it states, so the tests also use
// this reply to check that the connection is still in step after other requests.
const Bytes kVersionReply{1, 0, 0, 2, 1, 0, 0, 0};
// A user-info request gets this reply when the directory has no file named after the client.
const Bytes kNoFileReply{2, 2, 0, 1};
// A user-info request gets this reply when the client's file exists but no user can be resolved
// from it or the reply cannot be built, as the Failures and LongHome cases show.
const Bytes kLookupFailedReply{2, 1, 0, 1};

// Joins two requests into one buffer so that a single send hands both to the daemon in one write.
Bytes concat(const Bytes& a, const Bytes& b) {
    Bytes all = a;
    all.insert(all.end(), b.begin(), b.end());
    return all;
}

// Each test gets a fresh directory for the daemon; the file in it named after the client,
// "localhost", is the one the daemon reads for user-info requests.
class Protocol : public ::testing::Test {
protected:
    qortest::TempDir dir;
};

TEST_F(Protocol, VersionRequestGetsVersionReply) {
    Daemon daemon = start_daemon(dir.path());
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(udm::request(udm::kVersion)));
    EXPECT_EQ(client->read_reply(), kVersionReply);
}

TEST_F(Protocol, RequestBodyIsSkipped) {
    Daemon daemon = start_daemon(dir.path());
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    // A version request stating three units carries 8 body bytes; the
    // version request behind it must still be recognised.
    ASSERT_TRUE(client->send(concat(udm::request(udm::kVersion, 3, 8), udm::request(udm::kVersion))));
    // The second reply comes only if the daemon skipped exactly the 8 body bytes; reading them as
    // a request would break the stream.
    EXPECT_EQ(client->read_reply(), kVersionReply);
    EXPECT_EQ(client->read_reply(), kVersionReply);
}

TEST_F(Protocol, TwoRequestsInOneSegmentAreAnsweredInOrder) {
    Daemon daemon = start_daemon(dir.path());
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    // There is no client file here, so the user-info request fails; its reply must still come
    // before the version reply that followed it.
    ASSERT_TRUE(client->send(concat(udm::request(udm::kUserInfo), udm::request(udm::kVersion))));
    EXPECT_EQ(client->read_reply(), kNoFileReply);
    EXPECT_EQ(client->read_reply(), kVersionReply);
}

TEST_F(Protocol, RequestSplitAcrossSegmentsGetsOneReply) {
    Daemon daemon = start_daemon(dir.path());
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    // The stated length is four times the unit count (1000 units log as length 4000, and -2 as
    // -8), and the body is that length less 4 bytes, so here the body is 12 bytes.
    Bytes request = udm::request(udm::kVersion, 4, 12);
    // This baseline lets each later byte's wake-up be counted relative to what the trace already
    // held.
    std::size_t before = count_of(daemon.trace(), "now readable");
    // Each write carries one byte, so the daemon has to rebuild the request from many reads.
    for (std::size_t sent = 0; sent < request.size(); ++sent) {
        ASSERT_TRUE(client->send({request[sent]}));
        // The daemon saw this byte arrive and took it before the next is
        // sent: one read each.
        ASSERT_TRUE(qortest::wait_until(
            [&] {
                // The wait ends only when the trace shows one more readable event than the bytes
                // sent so far and the daemon has drained the socket, so each byte is taken in its
                // own read.
                return count_of(daemon.trace(), "now readable") > before + sent && daemon_has_read_all(daemon, *client);
            },
            5s));
    }
    // The request rebuilt from single bytes gets exactly one reply.
    EXPECT_EQ(client->read_reply(), kVersionReply);
    ASSERT_TRUE(client->send(udm::request(udm::kVersion)));
    EXPECT_EQ(client->read_reply(), kVersionReply);
    // No stray reply is queued: the answer to a different request comes next.
    ASSERT_TRUE(client->send(udm::request(udm::kUserInfo)));
    EXPECT_EQ(client->read_reply(), kNoFileReply);
}

TEST_F(Protocol, RootGetsNameHomeAndIds) {
    dir.write_file("localhost", "TERM=xterm\nUSER=root\nDISPLAY=:0\n");
    Daemon daemon = start_daemon(dir.path());
    const passwd* pw = getpwnam("root");
    ASSERT_NE(pw, nullptr);
    // The expected reply carries attributes 1 (name), 2 (home), 4 (uid) and 5 (gid), with the ids
    // encoded through be32; attribute 3 is not part of it.
    Bytes expected = user_info_reply({{1, pw->pw_name}, {2, pw->pw_dir}, {4, be32(pw->pw_uid)}, {5, be32(pw->pw_gid)}});
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(udm::request(udm::kUserInfo)));
    EXPECT_EQ(client->read_reply(), expected);
    // A successful lookup is logged on stdout, while failures go to stderr.
    EXPECT_TRUE(daemon.process->wait_output_contains("User root on client localhost\n", qortest::Stream::Stdout, 5s));
}

struct FailureCase {
    const char* name;
    const char* file;  // content of the terminal's file, null: no file
    Bytes reply;
    const char* log;  // line the daemon logs, null: none
    // This makes gtest print the case name instead of the raw field values.
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, AnsweredWithStatusAndLogged) {
    const FailureCase& c = GetParam();
    // A parameterised test has no Protocol fixture, so it makes its own directory.
    qortest::TempDir dir;
    // A null file field leaves the client's file absent, which is the NoFile case.
    if (c.file) dir.write_file("localhost", c.file);
    Daemon daemon = start_daemon(dir.path());
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(udm::request(udm::kUserInfo)));
    EXPECT_EQ(client->read_reply(), c.reply);
    // A null log field skips the log check.
    if (c.log) {
        EXPECT_TRUE(daemon.process->wait_output_contains(c.log, qortest::Stream::Stderr, 5s));
    }
    // The connection stays usable after a failure reply.
    ASSERT_TRUE(client->send(udm::request(udm::kVersion)));
    EXPECT_EQ(client->read_reply(), kVersionReply);
}

// In NoUserLine, neither USERNAME= nor a USER= line with a leading space counts. In
// ValueNotTrimmed, the trailing space stays part of the name, which is why the log shows two
// spaces after root.
INSTANTIATE_TEST_SUITE_P(Lookup, Failures,
                         ::testing::Values(FailureCase{"NoFile", nullptr, kNoFileReply, nullptr},
                                           FailureCase{"NoUserLine", "TERM=xterm\nUSERNAME=root\n USER=root\n",
                                                       kLookupFailedReply,
                                                       "error: USER not defined in file for client localhost\n"},
                                           FailureCase{"UnknownUser", "USER=qordm-nobody-here\n", kLookupFailedReply,
                                                       "error: user qordm-nobody-here not found in password file\n"},
                                           FailureCase{"ValueNotTrimmed", "USER=root \n", kLookupFailedReply,
                                                       "error: user root  not found in password file\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Type 3 is not a known request, so the daemon logs two lines in this order and closes the
// connection without sending a reply.
TEST_F(Protocol, UnknownTypeClosesConnection) {
    Daemon daemon = start_daemon(dir.path());
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(udm::request(3)));
    EXPECT_TRUE(client->wait_closed());
    EXPECT_TRUE(daemon.process->wait_output_contains(
        "error: Unknown message type 3 received\n"
        "error: unable to handle request from client localhost - terminating connection\n",
        qortest::Stream::Stderr, 5s));
}

struct RefusedCase {
    const char* name;
    Bytes request;
    const char* log;
    friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
};

class RefusedAfterOthers : public ::testing::TestWithParam<RefusedCase> {};

// Requests that arrive in the same segment before a refused one are
// answered before the connection closes.
TEST_P(RefusedAfterOthers, EarlierRepliesArriveBeforeTheClose) {
    // No client file is written, so the user-info request in the batch gets kNoFileReply.
    qortest::TempDir dir;
    Daemon daemon = start_daemon(dir.path());
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    // The refused request goes last in the same send as the others, so the replies to the others
    // must be flushed before the close.
    ASSERT_TRUE(
        client->send(concat(concat(udm::request(udm::kVersion), udm::request(udm::kUserInfo)), GetParam().request)));
    EXPECT_EQ(client->read_reply(), kVersionReply);
    EXPECT_EQ(client->read_reply(), kNoFileReply);
    EXPECT_TRUE(client->wait_closed());
    EXPECT_TRUE(daemon.process->wait_output_contains(
        std::string("error: ") + GetParam().log +
            "error: unable to handle request from client localhost - terminating connection\n",
        qortest::Stream::Stderr, 5s));
}

// ZeroLength gives 0 units. NegativeLength gives -2 units, which the daemon logs as length -8.
INSTANTIATE_TEST_SUITE_P(
    Protocol, RefusedAfterOthers,
    ::testing::Values(RefusedCase{"UnknownType", udm::request(3), "Unknown message type 3 received\n"},
                      RefusedCase{"ZeroLength", udm::request(udm::kVersion, 0), "Invalid message length 0\n"},
                      RefusedCase{"NegativeLength", udm::request(udm::kVersion, -2), "Invalid message length -8\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// More replies than the daemon writes before it waits for the peer to
// read: all of them still arrive, then the close.
TEST_F(Protocol, HeldBackRepliesArriveBeforeTheClose) {
    // 20000 replies of 8 bytes each make 160000 bytes.
    constexpr int kRequests = 20000;  // 160 kB of replies
    Daemon daemon = start_daemon(dir.path());
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    const Bytes one = udm::request(udm::kVersion);
    Bytes all;
    for (int i = 0; i < kRequests; ++i) all.insert(all.end(), one.begin(), one.end());
    // The unknown type at the end makes the daemon close the connection once everything before it
    // has been answered.
    all = concat(all, udm::request(3));
    bool sent = false;
    // The send runs on its own thread because it can block once the daemon stops reading; it only
    // resumes after this thread reads replies, so sending from one thread could stall both sides.
    std::thread sender([&] { sent = client->send(all, 30s); });
    int answered = 0;
    while (answered < kRequests && client->read_reply(10s) == kVersionReply) ++answered;
    // The thread is joined before sent is read, so the check sees the thread's final value.
    sender.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(answered, kRequests);
    EXPECT_TRUE(client->wait_closed());
}

struct LongHomeCase {
    std::size_t length;
    bool sent;  // else refused with the failure reply
    friend void PrintTo(const LongHomeCase& c, std::ostream* out) { *out << c.length; }
};

class LongHome : public ::testing::TestWithParam<LongHomeCase> {};

// An attribute states its length in 16 bits: a home directory longer than
// that cannot be sent, and is refused rather than sent out of step.
TEST_P(LongHome, SentWhileItsLengthFits) {
    const LongHomeCase& c = GetParam();
    qortest::TempDir dir;
    // The path is built to exactly c.length bytes, a slash plus length-1 h's; 65535 is the largest
    // length that fits in 16 bits.
    const std::string home = "/" + std::string(c.length - 1, 'h');
    auto passwd = dir.write_file("passwd",
                                 "root:x:0:0:root:/root:/bin/sh\n"
                                 "u1:x:2001:2002:User One:" +
                                     home + ":/bin/sh\n");
    dir.write_file("localhost", "USER=u1\n");
    DaemonOptions options;
    // The file is bound over /etc/passwd for the daemon, so its lookup of u1 finds this entry.
    options.bind_mounts.push_back({passwd.string(), "/etc/passwd"});
    Daemon daemon = start_daemon(dir.path(), options);
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->send(udm::request(udm::kUserInfo)));
    if (c.sent) {
        EXPECT_EQ(client->read_reply(), user_info_reply({{1, "u1"}, {2, home}, {4, be32(2001)}, {5, be32(2002)}}));
    } else {
        EXPECT_EQ(client->read_reply(), kLookupFailedReply);
        // The refusal log names attribute 2 and its full length in bytes.
        EXPECT_TRUE(daemon.process->wait_output_contains("error: user information of u1: attribute 2 of " +
                                                             std::to_string(c.length) + " bytes is too long to send\n",
                                                         qortest::Stream::Stderr, 5s));
    }
    // The connection stays in step.
    ASSERT_TRUE(client->send(udm::request(udm::kVersion)));
    EXPECT_EQ(client->read_reply(), kVersionReply);
}

// 65535 is the largest length that fits, 65536 is one over the limit, and 70000 is well over it.
INSTANTIATE_TEST_SUITE_P(Protocol, LongHome,
                         ::testing::Values(LongHomeCase{65535, true}, LongHomeCase{65536, false},
                                           LongHomeCase{70000, false}));

TEST_F(Protocol, LongRequestIsLoggedButAnswered) {
    Daemon daemon = start_daemon(dir.path());
    auto client = daemon.connect();
    ASSERT_TRUE(client);
    // 1000 units give a length of 4000, which the daemon logs as invalid; it still skips the 3996
    // body bytes and answers the request.
    ASSERT_TRUE(client->send(udm::request(udm::kVersion, 1000, 3996)));
    EXPECT_EQ(client->read_reply(), kVersionReply);
    EXPECT_TRUE(
        daemon.process->wait_output_contains("error: Invalid message length 4000\n", qortest::Stream::Stderr, 5s));
}

}  // namespace

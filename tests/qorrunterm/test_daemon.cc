// The daemon personality (telrund) started on an accepted connection as
// the internet service daemon would: banner, then login with -h and the
// peer, TERM in the environment, and the client's user after "--".
#include <gtest/gtest.h>

#include "tests/qorrunterm/namespace_fixture.h"

namespace {

using namespace runtermtest;
using telnetpeer::DO;
using telnetpeer::DONT;
using telnetpeer::WILL;
using telnetpeer::WONT;

// Option codes as the client sends them; sub() below turns them and the other small numbers into
// raw bytes.
constexpr unsigned char kTtype = 24, kNewEnviron = 39, kNaws = 31;

// Builds a byte string from ints, each narrowed to one char, so option codes and subnegotiation
// bytes can be written inline; a value such as 255 becomes the byte 0xff.
std::string sub(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// Starts telrund inside the namespace with the given words; every test then reaches it on port 23.
void start_daemon(Namespace& ns, std::vector<std::string> options = {}) { ns.start_telrund(options); }

// Returns the fake login's record one line per entry, but only once the file holds "end\n"; if
// that never shows within 20 seconds the result is empty, which each caller catches with a size
// assertion before indexing.
std::vector<std::string> login_record(Namespace& ns) {
    fs::path out = ns.tmp() / "fake_login.out";
    std::vector<std::string> lines;
    if (!qortest::wait_until([&] { return ns.read_file(out).find("end\n") != std::string::npos; }, 20s)) return lines;
    std::istringstream in(ns.read_file(out));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Whole-line match, so "env TERM=vt100" does not match a longer line that merely contains it.
bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(Daemon, BannerThenLoginWithHostAndTerm) {
    Namespace ns;
    start_daemon(ns);
    auto client = ns.connect(23);
    ASSERT_TRUE(client);
    // The client agrees to send its terminal type; the server's request for it must arrive before
    // the reply carrying VT100 is sent.
    client->set_answers({kTtype}, {});
    ASSERT_TRUE(client->wait_sub(sub({kTtype, 1})));
    ASSERT_TRUE(client->send_sub(sub({kTtype, 0, 'V', 'T', '1', '0', '0'})));
    // Without -h the banner naming the host goes out before login starts.
    EXPECT_TRUE(client->wait_data("\r\n\r\nUNIX(r) System V Release 4.0 (hostalpha)\r\n\r\n"));
    auto lines = login_record(ns);
    ASSERT_FALSE(lines.empty());
    // Three words: login, -h and the peer's address; no "--" follows because the client sent no
    // user.
    EXPECT_EQ(lines[0], "argc 3");
    EXPECT_EQ(lines[1], "arg login");
    EXPECT_EQ(lines[2], "arg -h");
    EXPECT_EQ(lines[3], "arg 127.0.0.1");
    // The type sent as VT100 reaches login lowercased.
    EXPECT_TRUE(has(lines, "env TERM=vt100"));
}

TEST(Daemon, UserFromTheClientFollowsDoubleDashAndLeavesTheEnvironment) {
    Namespace ns;
    // -h here suppresses the banner, which the last check confirms.
    start_daemon(ns, {"-h"});
    auto client = ns.connect(23);
    ASSERT_TRUE(client);
    client->set_answers({kNewEnviron}, {});
    ASSERT_TRUE(client->wait_sub(sub({kNewEnviron, 1})));
    // One environment reply with three variables: USER, which becomes login's user; LD_PRELOAD,
    // which must not reach login in any form; and DISPLAY, which is passed as an argument.
    std::string env = sub({kNewEnviron, 0, 0}) + "USER" + sub({1}) + "alice" + sub({0}) + "LD_PRELOAD" + sub({1}) +
                      "/tmp/evil.so" + sub({0}) + "DISPLAY" + sub({1}) + "term1:0";
    ASSERT_TRUE(client->send_sub(env));
    auto lines = login_record(ns);
    // At least six words so indices up to 5 are valid: login, -h, address, --, alice.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1], "arg login");
    EXPECT_EQ(lines[3], "arg 127.0.0.1");
    EXPECT_EQ(lines[4], "arg --");
    EXPECT_EQ(lines[5], "arg alice");
    EXPECT_TRUE(has(lines, "arg DISPLAY=term1:0"));
    // No terminal type was negotiated, so TERM falls back to network.
    EXPECT_TRUE(has(lines, "env TERM=network"));
    EXPECT_FALSE(has(lines, "env USER=alice"));
    for (const auto& line : lines) EXPECT_EQ(line.find("LD_PRELOAD"), std::string::npos) << line;
    EXPECT_EQ(client->data().find("UNIX(r)"), std::string::npos);  // -h: no banner
}

TEST(Daemon, UserNameThatReadsAsAnOptionIsNotPassed) {
    Namespace ns;
    start_daemon(ns);
    auto client = ns.connect(23);
    ASSERT_TRUE(client);
    client->set_answers({kNewEnviron}, {});
    ASSERT_TRUE(client->wait_sub(sub({kNewEnviron, 1})));
    // A user name starting with '-' would read as an option to login; the daemon drops it, so argc
    // stays 3 with neither "--" nor the name.
    ASSERT_TRUE(client->send_sub(sub({kNewEnviron, 0, 0}) + "USER" + sub({1}) + "-froot"));
    auto lines = login_record(ns);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "argc 3");
    for (const auto& line : lines) EXPECT_EQ(line.find("-froot"), std::string::npos) << line;
}

TEST(Daemon, RealLoginPromptsWithTheHostName) {
    NsSetup setup;
    // The real login runs instead of the recording fake, so the check is on the prompt it prints,
    // which carries the host name; the wait is longer than elsewhere.
    setup.fake_login = false;
    Namespace ns(setup);
    start_daemon(ns);
    auto client = ns.connect(23);
    ASSERT_TRUE(client);
    client->set_answers({kTtype, kNaws}, {});
    ASSERT_TRUE(client->wait_sub(sub({kTtype, 1})));
    ASSERT_TRUE(client->send_sub(sub({kTtype, 0, 'x', 't', 'e', 'r', 'm'})));
    EXPECT_TRUE(client->wait_data("hostalpha login: ", 30s)) << client->data();
}

// -u takes the peer's name from the hosts file when it is no longer than
// the limit and leads back to the peer's address; -U refuses a peer without
// such a name. A name that is itself another address never counts.
struct PeerNameCase {
    const char* name;
    std::vector<std::string> options;
    std::string hosts;
    std::string login_host;  // empty: refused before login
};

void PrintTo(const PeerNameCase& c, std::ostream* out) { *out << c.name; }

class PeerName : public ::testing::TestWithParam<PeerNameCase> {};

TEST_P(PeerName, ShownToLoginOrRefused) {
    const PeerNameCase& c = GetParam();
    NsSetup setup;
    setup.hosts = c.hosts;
    Namespace ns(setup);
    start_daemon(ns, c.options);
    auto client = ns.connect(23);
    ASSERT_TRUE(client);
    // An empty login_host means the daemon must refuse: it prints the two-line message, closes the
    // connection and never starts login, so no record file appears.
    if (c.login_host.empty()) {
        EXPECT_TRUE(
            client->wait_data("telrund: Couldn't resolve your address into a host name.\r\n"
                              "         Please contact your net administrator.\r\n"))
            << client->data();
        EXPECT_TRUE(client->wait_closed());
        EXPECT_FALSE(fs::exists(ns.tmp() / "fake_login.out"));
        return;
    }
    client->set_answers({kTtype}, {});
    ASSERT_TRUE(client->wait_sub(sub({kTtype, 1})));
    ASSERT_TRUE(client->send_sub(sub({kTtype, 0, 'V', 'T', '1', '0', '0'})));
    auto lines = login_record(ns);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], "arg -h");
    // Word 3 is the host login receives after -h.
    EXPECT_EQ(lines[3], "arg " + c.login_host);
}

// term1 is the name on the peer's line; with -u 16 it fits (5 characters), with -u 4 it does not
// and the address is passed instead.
const std::string kNamedPeer = "127.0.0.1 term1\n127.0.0.1 localhost\n";
// The peer's only name is itself an address, so it never counts: -u falls back to the address and
// -U refuses.
const std::string kPeerNamedAsAnotherAddress = "127.0.0.1 127.0.0.2\n";
// No line for the peer's address at all (a line "::1 localhost" would name
// 127.0.0.1 too).
const std::string kUnnamedPeer = "10.1.1.1 other\n";

INSTANTIATE_TEST_SUITE_P(
    Daemon, PeerName,
    ::testing::Values(PeerNameCase{"NameWithinTheLimit", {"-u", "16"}, kNamedPeer, "term1"},
                      PeerNameCase{"NameLongerThanTheLimit", {"-u", "4"}, kNamedPeer, "127.0.0.1"},
                      PeerNameCase{"NoLimitGivesTheAddress", {}, kNamedPeer, "127.0.0.1"},
                      PeerNameCase{"NameNotLeadingBack", {"-u", "16"}, kPeerNamedAsAnotherAddress, "127.0.0.1"},
                      PeerNameCase{"RegisteredOnlyWithAName", {"-U", "-u", "16"}, kNamedPeer, "term1"},
                      PeerNameCase{"RegisteredOnlyWithoutAName", {"-U"}, kUnnamedPeer, ""},
                      PeerNameCase{"RegisteredOnlyNameNotLeadingBack", {"-U"}, kPeerNamedAsAnotherAddress, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Daemon, UsageErrors) {
    // An unknown option prints the usage text to standard error and exits with status 1.
    auto result = qortest::run({.argv = {TELRUND_PATH, "-x"}});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_text,
              "Usage: telrund [-debug] [-D (options|report|exercise|netdata|ptydata)]\n\t [-h] [-n]\n\t"
              " [-u utmp_hostname_length] [-U] [port]\n");
    // A bare port word and an unknown -D word also end with status 1.
    EXPECT_EQ(qortest::run({.argv = {TELRUND_PATH, "23"}}).exit_status, 1);
    EXPECT_EQ(qortest::run({.argv = {TELRUND_PATH, "-D", "bogus"}}).exit_status, 1);
}

}  // namespace

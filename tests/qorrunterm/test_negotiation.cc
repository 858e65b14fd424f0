// Option negotiation with a scripted client: the opening requests, the
// replies to each command of the option table without reply loops, STATUS,
// and the subnegotiations that reach the terminal and the environment.
#include "tests/qorrunterm/telnet_session.h"

namespace {

using namespace runtermtest;
using Reply = std::pair<unsigned char, unsigned char>;

// The client refuses everything (both answer lists empty), so any request the server repeats after
// a refusal shows up in the counts.
TEST(Negotiation, OpeningRequestsInOrderAndNoLoopsWithARefusingClient) {
    Namespace ns;
    auto client = start_daemon_session(ns, {}, {});
    ASSERT_TRUE(client);
    // WILL ECHO is waited for as the last opening request; the barrier then makes sure every reply
    // before it is in.
    ASSERT_TRUE(client->wait_option(WILL, kEcho));
    ASSERT_TRUE(barrier(*client));
    auto sent = options_since(*client, 0);
    ASSERT_GE(sent.size(), 5u);
    // The first five requests, for terminal type, speed, display location and both environment
    // options, must come in exactly this order.
    EXPECT_EQ(std::vector<Reply>(sent.begin(), sent.begin() + 5),
              (std::vector<Reply>{{DO, kTtype}, {DO, kTspeed}, {DO, kXdisploc}, {DO, kNewEnviron}, {DO, kOldEnviron}}));
    // Each request once; SUPPRESS-GO-AHEAD is offered once more after the
    // first refusal and then left.
    for (Reply r : std::vector<Reply>{{DO, kEcho}, {DO, kNaws}, {WILL, kStatus}, {DO, kLflow}, {WILL, kEcho}})
        EXPECT_EQ(client->count_options(r.first, r.second), 1u) << int(r.first) << " " << int(r.second);
    // Two WILL SGA: the first offer and the one repeat after the client's refusal.
    EXPECT_EQ(client->count_options(WILL, kSga), 2u);
    // Nothing more comes after the refusals have settled.
    std::size_t settled = client->events().size();
    ASSERT_TRUE(barrier(*client));
    EXPECT_TRUE(options_since(*client, settled).empty());
}

// One row of the option table: commands sent back to back and the exact replies expected, empty
// when the server must stay silent.
struct Exchange {
    const char* name;
    std::vector<Reply> send;      // commands sent in turn
    std::vector<Reply> expected;  // the server's answers to them, in order
    friend void PrintTo(const Exchange& e, std::ostream* out) { *out << e.name; }
};

class Replies : public ::testing::TestWithParam<Exchange> {};

TEST_P(Replies, AsTheOptionTableSays) {
    Namespace ns;
    // As the status report below shows, the client agrees to do NAWS and LFLOW itself and accepts
    // ECHO, SGA and STATUS from the server, so each row starts from a known set of options in
    // effect.
    auto client = start_daemon_session(ns, {kNaws, kLflow}, {kSga, kStatus, kEcho}, {"-h", "-D", "options"});
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->wait_option(WILL, kEcho));
    ASSERT_TRUE(barrier(*client));
    // Only options after this index are compared, leaving the opening negotiation out.
    std::size_t from = client->events().size();
    for (Reply r : GetParam().send) ASSERT_TRUE(client->send_option(r.first, r.second));
    // Two barriers: the client's own answers to the first replies go out
    // before the second, so the server's reaction to them is in too.
    ASSERT_TRUE(barrier(*client));
    ASSERT_TRUE(barrier(*client));
    EXPECT_EQ(options_since(*client, from), GetParam().expected) << client->data();
}

// DO TM is answered every time; LINEMODE and the unknown option 200 are refused once per direction
// while the DONT and WONT that follow need no answer; DONT SGA is acknowledged with WONT and SGA
// is then offered again; DO SGA, DO STATUS and WILL NAWS confirm what is already in effect and get
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Replies,
    ::testing::Values(
        Exchange{"timing_mark_every_time", {{DO, kTm}, {DO, kTm}}, {{WILL, kTm}, {WILL, kTm}}},
        Exchange{"will_timing_mark_unanswered", {{WILL, kTm}}, {}},
        Exchange{"linemode_refused_both_ways",
                 {{DO, kLinemode}, {DONT, kLinemode}, {WILL, kLinemode}, {WONT, kLinemode}},
                 {{WONT, kLinemode}, {DONT, kLinemode}}},
        Exchange{
            "unknown_option_refused", {{DO, 200}, {DONT, 200}, {WILL, 200}, {WONT, 200}}, {{WONT, 200}, {DONT, 200}}},
        Exchange{"authentication_and_encryption_refused", {{DO, 37}, {DO, 38}}, {{WONT, 37}, {WONT, 38}}},
        Exchange{"binary_output_on_and_off", {{DO, kBinary}, {DONT, kBinary}}, {{WILL, kBinary}, {WONT, kBinary}}},
        Exchange{"binary_input_on_and_off", {{WILL, kBinary}, {WONT, kBinary}}, {{DO, kBinary}, {DONT, kBinary}}},
        Exchange{"client_echo_refused", {{WILL, kEcho}, {WONT, kEcho}}, {{DONT, kEcho}}},
        Exchange{"confirmations_are_not_answered", {{DO, kSga}, {DO, kStatus}, {WILL, kNaws}}, {}},
        Exchange{"sga_withdrawn_offered_again", {{DONT, kSga}}, {{WONT, kSga}, {WILL, kSga}}},
        Exchange{"terminal_type_offer_accepted", {{WILL, kTtype}}, {{DO, kTtype}, {DONT, kTtype}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Negotiation, LogoutEndsTheConnectionAfterWillLogout) {
    Namespace ns;
    auto client = start_daemon_session(ns, {}, {});
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->wait_option(WILL, kEcho));
    // DO LOGOUT is answered with WILL LOGOUT exactly once, then the server closes the connection
    // and the daemon ends with status 1.
    ASSERT_TRUE(client->send_option(DO, kLogout));
    EXPECT_TRUE(client->wait_closed());
    EXPECT_EQ(client->count_options(WILL, kLogout), 1u);
    ASSERT_TRUE(ns.process().wait_exit(20s));
    EXPECT_EQ(ns.process().exit_status(), 1);
}

TEST(Negotiation, StatusReportsTheWishesAndFlowControl) {
    Namespace ns;
    auto client = start_daemon_session(ns, {kNaws, kLflow}, {kSga, kStatus, kEcho});
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->wait_option(WILL, kEcho));
    ASSERT_TRUE(barrier(*client));
    // The client asks for the server's status; the report lists the options the server does, then
    // those the client does, then the flow-control state as two embedded subnegotiations.
    ASSERT_TRUE(client->send_sub(bytes({kStatus, 1})));
    EXPECT_TRUE(client->wait_sub(bytes({kStatus, 0,      WILL, kEcho,  WILL, kSga, WILL, kStatus, DO, kNaws,
                                        DO,      kLflow, 250,  kLflow, 1,    240,  250,  kLflow,  3,  240})))
        << "got " << client->events().size() << " events";
}

// IAC IAC is one byte 255 on the terminal, and a 255 from the terminal is
// doubled on the network.
TEST(Negotiation, IacIsDoubledBothWays) {
    Namespace ns;
    auto client = start_daemon_session(ns, {}, {kSga, kEcho});
    ASSERT_TRUE(client);
    ASSERT_TRUE(shell_ready(*client));
    // head -c 3 reads three bytes and od prints them in hex; echo is off, so only od's output can
    // match.
    ASSERT_TRUE(client->send("stty -echo; head -c 3 | od -An -tx1\r"));
    ASSERT_TRUE(client->send(bytes({'A', 255, 255, '\r'})));
    // 'A', one 255 from the doubled pair, and the carriage return the terminal turns into a
    // newline: 41 ff 0a.
    EXPECT_TRUE(client->wait_data(" 41 ff 0a")) << client->data();
    // The shell's octal 377 byte must reach the client as a single byte between x and y in its
    // decoded data.
    ASSERT_TRUE(client->send("printf 'x\\377y\\n'\r"));
    EXPECT_TRUE(client->wait_data("x\xffy")) << client->data();
}

// Window size, speeds and terminal type from the client reach the daemon's
// terminal; the speed table tops out at 9600.
TEST(Negotiation, SizeSpeedAndTypeReachTheTerminal) {
    Namespace ns;
    auto client = start_daemon_session(ns, {kNaws, kTspeed, kTtype}, {kSga, kEcho});
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->wait_sub(bytes({kTspeed, 1})));
    // The server asked for the speeds; the client offers 38400 both ways.
    ASSERT_TRUE(client->send_sub(bytes({kTspeed, 0}) + "38400,38400"));
    ASSERT_TRUE(client->wait_sub(bytes({kTtype, 1})));
    ASSERT_TRUE(client->send_sub(bytes({kTtype, 0}) + "VT100"));
    ASSERT_TRUE(client->wait_option(DO, kNaws));
    // NAWS gives width 100 and height 30, each as two bytes.
    ASSERT_TRUE(client->send_sub(bytes({kNaws, 0, 100, 0, 30})));
    ASSERT_TRUE(shell_ready(*client));
    ASSERT_TRUE(client->send("echo \"S=$(stty size) V=$(stty speed) T=$TERM\"\r"));
    // stty size prints rows then columns, hence 30 100; the speed shows 9600 because 38400 lies
    // above the table's top; the type arrives lowercased.
    EXPECT_TRUE(client->wait_data("S=30 100 V=9600 T=vt100")) << client->data();
}

// Variables from the client reach the runner's shell only through the
// allow-list; the user's own HOME stays.
TEST(Negotiation, EnvironmentPassesOnlyAllowedNames) {
    Namespace ns;
    // The runner's session this time, so the filtered environment is checked inside its shell.
    auto client = start_runner_session(ns, {kNaws, kNewEnviron}, {kSga, kEcho});
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->wait_sub(bytes({kNewEnviron, 1})));
    std::string env = bytes({kNewEnviron, 0});
    // LANG and PRINTER should pass; the loader, terminal-description, shell-start, PATH, HOME and
    // IFS names must not.
    for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{{"LANG", "C.UTF-8"},
                                                                               {"LD_PRELOAD", "/tmp/x.so"},
                                                                               {"LD_LIBRARY_PATH", "/tmp"},
                                                                               {"TERMINFO", "/tmp"},
                                                                               {"TERMCAP", "x"},
                                                                               {"HOME", "/evil"},
                                                                               {"IFS", "x"},
                                                                               {"PATH", "/evil"},
                                                                               {"ENV", "/tmp/e"},
                                                                               {"BASH_ENV", "/tmp/e"},
                                                                               {"SHELLOPTS", "xtrace"},
                                                                               {"PRINTER", "lp1"}})
        env += bytes({0}) + name + bytes({1}) + value;
    // DISPLAY is sent with a different type byte from the others and must still arrive.
    env += bytes({3}) + "DISPLAY" + bytes({1}) + "term1:0";
    ASSERT_TRUE(client->send_sub(env));
    ASSERT_TRUE(client->wait_option(DO, kNaws));
    ASSERT_TRUE(client->send_sub(bytes({kNaws, 0, 80, 0, 24})));
    ASSERT_TRUE(shell_ready(*client));
    ASSERT_TRUE(
        client->send("echo \"L=$LANG P=$PRINTER D=$DISPLAY H=$HOME\"; "
                     "env | grep -c -E '^(LD_|TERMINFO|TERMCAP|IFS|ENV|BASH_ENV|SHELLOPTS)=|=/evil'\r"));
    // H= is matched without a value: HOME stays the user's own, and the separate check below rules
    // out /evil.
    EXPECT_TRUE(client->wait_data("L=C.UTF-8 P=lp1 D=term1:0 H=")) << client->data();
    // grep -c prints how many forbidden lines env shows; 0 between line ends means none.
    EXPECT_TRUE(client->wait_data("\r\n0\r\n")) << client->data();
    EXPECT_EQ(client->data().find("H=/evil"), std::string::npos);
}

}  // namespace

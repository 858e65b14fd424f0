// The server's pure cores: the receive state machine's data handling and
// subnegotiations, the Synch's clearing of pending output, the trace and
// banner formatters, the speed table and the default terminal modes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "shared/clients1/qorrunterm/banner.h"
#include "shared/clients1/qorrunterm/connection.h"
#include "shared/clients1/qorrunterm/env_policy.h"
#include "shared/clients1/qorrunterm/options.h"
#include "shared/clients1/qorrunterm/state.h"
#include "shared/clients1/qorrunterm/telcodes.h"
#include "shared/clients1/qorrunterm/termmodes.h"
#include "shared/clients1/qorrunterm/trace.h"

namespace {

using namespace qorrunterm;

// Turns a list of byte values into a string; values above 127 are stored as chars.
std::string b(std::initializer_list<int> bytes) {
    std::string s;
    for (int c : bytes) s.push_back(static_cast<char>(c));
    return s;
}

// Feeds client bytes to the receive state machine of a new connection (no
// descriptors: nothing here writes to the network or the terminal) and
// returns the terminal input.
class Receive : public ::testing::Test {
protected:
    Connection conn;
    // Copies the bytes into netibuf, points netip at them, runs telrcv, and returns the bytes
    // between pbackp and pfrontp. It then resets both pointers to ptyobuf so the next feed returns
    // only new input. The parser's state is kept between feeds, which the split-command cases rely
    // on. The bytes must fit in netibuf.
    std::string feed(const std::string& bytes) {
        std::memcpy(conn.netibuf, bytes.data(), bytes.size());
        conn.netip = conn.netibuf;
        conn.ncc = static_cast<int>(bytes.size());
        telrcv(conn);
        std::string out(reinterpret_cast<char*>(conn.pbackp), static_cast<std::size_t>(conn.pfrontp - conn.pbackp));
        conn.pfrontp = conn.pbackp = conn.ptyobuf;
        return out;
    }
    // The network output is not reset between feeds, so this returns everything queued since the
    // start of the test.
    std::string net_output() const {
        return std::string(reinterpret_cast<const char*>(conn.nbackp),
                           static_cast<std::size_t>(conn.nfrontp - conn.nbackp));
    }
};

// CR LF and CR NUL each become a lone CR, and a CR followed by anything else is kept. After a read
// that ends in CR, an LF at the start of the next read is dropped.
TEST_F(Receive, CarriageReturnsWithoutBinary) {
    EXPECT_EQ(feed("a\r\nb"), "a\rb");
    EXPECT_EQ(feed(b({'a', '\r', 0, 'b'})), "a\rb");
    EXPECT_EQ(feed("a\rx"), "a\rx");
    EXPECT_EQ(feed("a\r"), "a\r");
    EXPECT_EQ(feed("\nz"), "z");  // the LF of a CR LF split across reads
}

TEST_F(Receive, CarriageReturnLineFeedPassesWithBinary) {
    // Once the peer's binary state is set, CR LF passes through unchanged.
    conn.options[TELOPT_BINARY] |= kHisState;
    EXPECT_EQ(feed("a\r\n"), "a\r\n");
}

TEST_F(Receive, DoubledIacIsOneByte) {
    EXPECT_EQ(feed(b({'x', 255, 255, 'y'})), b({'x', 255, 'y'}));
    EXPECT_EQ(feed(b({255})), "");  // a command split across reads
    // The IAC held back from the previous read pairs with this leading 255, giving one 255, and
    // 'z' follows it.
    EXPECT_EQ(feed(b({255, 'z'})), b({255, 'z'}));
}

TEST_F(Receive, WindowSizeAndATrailingCommandWithoutSe) {
    conn.options[TELOPT_NAWS] |= kHisState;
    // The window size is taken from two 16-bit values, here 80 columns and 24 rows.
    feed(b({255, 250, 31, 0, 80, 0, 24, 255, 240}));
    EXPECT_EQ(conn.def_col, 80);
    EXPECT_EQ(conn.def_row, 24);
    // Ended by IAC WILL ECHO instead of IAC SE: the size is taken, then the
    // offer is refused.
    feed(b({255, 250, 31, 0, 132, 0, 50, 255, 251, 1}));
    EXPECT_EQ(conn.def_col, 132);
    EXPECT_EQ(conn.def_row, 50);
    // The IAC WILL ECHO that cut the subnegotiation short is answered with IAC DONT ECHO, and
    // not42 stays 0.
    EXPECT_EQ(net_output(), b({255, 254, 1}));
    EXPECT_EQ(conn.not42, 0);
}

TEST_F(Receive, DoubledIacInsideASubnegotiation) {
    conn.options[TELOPT_NAWS] |= kHisState;
    // The doubled 255 inside the subnegotiation is one data byte, so the columns come from the
    // bytes 255 and 0, giving 0xff00.
    feed(b({255, 250, 31, 255, 255, 0, 0, 24, 255, 240}));
    EXPECT_EQ(conn.def_col, 0xff00);
    EXPECT_EQ(conn.def_row, 24);
}

TEST_F(Receive, TerminalSpeedsSaturateAndTerminalTypesAreChecked) {
    conn.options[TELOPT_TSPEED] |= kHisState;
    conn.options[TELOPT_TTYPE] |= kHisState;
    feed(b({255, 250, 32, 0}) + "38400,38400" + b({255, 240}));
    EXPECT_EQ(conn.def_tspeed, 38400);
    EXPECT_EQ(conn.def_rspeed, 38400);
    // A transmit speed that overflows is clamped to INT32_MAX, while the receive speed is parsed
    // separately.
    feed(b({255, 250, 32, 0}) + "99999999999999,7" + b({255, 240}));
    EXPECT_EQ(conn.def_tspeed, INT32_MAX);
    EXPECT_EQ(conn.def_rspeed, 7);
    feed(b({255, 250, 24, 0}) + "VT100" + b({255, 240}));
    ASSERT_NE(conn.terminaltype, nullptr);
    EXPECT_STREQ(conn.terminaltype, "vt100");
    // A 45-character type is cut to 40. The later type containing ';' and a space is rejected, so
    // the 40-character value stays.
    feed(b({255, 250, 24, 0}) + std::string(45, 'a') + b({255, 240}));
    EXPECT_EQ(std::string(conn.terminaltype), std::string(40, 'a'));
    feed(b({255, 250, 24, 0}) + "vt100;rm -rf" + b({255, 240}));
    EXPECT_EQ(std::string(conn.terminaltype), std::string(40, 'a'));
}

TEST_F(Receive, NewEnvironSetsAndRemovesAllowedNamesOnly) {
    ::setenv("PRINTER", "old", 1);
    ::unsetenv("LD_PRELOAD");
    // USER is set, PRINTER with no value is removed, and LD_PRELOAD is refused, so it stays unset.
    // These calls change the test process's own environment.
    feed(b({255, 250, 39, 0, 0}) + "USER" + b({1}) + "alice" + b({0}) + "PRINTER" + b({0}) + "LD_PRELOAD" + b({1}) +
         "/x.so" + b({255, 240}));
    EXPECT_STREQ(std::getenv("USER"), "alice");
    EXPECT_EQ(std::getenv("PRINTER"), nullptr);
    EXPECT_EQ(std::getenv("LD_PRELOAD"), nullptr);
}

TEST_F(Receive, OldEnvironWithVarAsZeroIsReversed) {
    // The VAR and VALUE codes arrive swapped; the connection records 0 and 1 in env_ovar and
    // env_ovalue and still sets LANG.
    feed(b({255, 250, 36, 0, 0}) + "LANG" + b({1}) + "C" + b({255, 240}));
    EXPECT_EQ(conn.env_ovar, 0);
    EXPECT_EQ(conn.env_ovalue, 1);
    EXPECT_STREQ(std::getenv("LANG"), "C");
}

// Abort output before a Synch: ordinary bytes and IAC EC/EL are dropped,
// commands and whole subnegotiations stay, then IAC DM is urgent.
TEST_F(Receive, AbortOutputKeepsOnlyPendingCommands) {
    // The pending output holds plain bytes, IAC WILL 1, IAC 247, and a whole subnegotiation.
    std::string pending = "ab" + b({255, 251, 1, 255, 247, 'c', 255, 250, 24, 1, 255, 240, 'd'});
    std::memcpy(conn.netobuf, pending.data(), pending.size());
    conn.nfrontp = conn.netobuf + pending.size();
    feed(b({255, 245}));
    // After IAC AO, only the WILL and the subnegotiation remain, followed by IAC DM, and neturg
    // points at the last byte of the DM.
    EXPECT_EQ(net_output(), b({255, 251, 1, 255, 250, 24, 1, 255, 240, 255, 242}));
    EXPECT_EQ(conn.neturg, conn.nfrontp - 1);
}

TEST(Trace, Formats) {
    const unsigned char data[] = {0x41, 0x80, 0x0a};
    // The output is the label, the hex bytes grouped two to a word, then the bytes as text with
    // unprintable ones shown as dots.
    EXPECT_EQ(format_data("nd", data, 3), "nd: 4180 0a A..\r\n");
    const unsigned char ttype[] = {24, 0, 'v', 't', 255, 240};
    EXPECT_EQ(format_sub('<', ttype, 6), "td: recv suboption TERMINAL-TYPE IS \"vt\"\r\n");
    const unsigned char naws[] = {31, 0, 80, 0, 24, 255, 240};
    EXPECT_EQ(format_sub('>', naws, 7), "td: send suboption NAWS 0 80 (80) 0 24 (24)\r\n");
    const unsigned char cut[] = {32, 1, 255, 251};
    // A subnegotiation cut short by IAC WILL is marked as such in the trace.
    EXPECT_EQ(format_sub('<', cut, 4),
              "td: recv suboption (terminated by IAC WILL, not IAC SE!) TERMINAL-SPEED SEND\r\n");
    const unsigned char env[] = {39, 0, 0, 'U', 1, 'a', '"', 255, 240};
    EXPECT_EQ(format_sub('<', env, 9), "td: recv suboption NEW-ENVIRON IS VAR \"U\" VALUE \"a\" 042 \r\n");
}

TEST(Banner, HostPatternAndEscapes) {
    // In the pattern, '@' copies one host character and '#' skips one; after the pattern the rest
    // of the host follows, so abcdef becomes abdef.
    edithost("@@#@", "abcdef");
    EXPECT_STREQ(editedhost, "abdef");
    // Without a pattern, the host is cut to 31 characters.
    edithost(nullptr, "a-very-long-host-name-of-more-than-31-characters");
    EXPECT_EQ(std::string(editedhost).size(), 31u);
    edithost(nullptr, "hostalpha");
    char out[64] = {};
    // %t drops the /dev/ prefix and %h inserts editedhost; %% gives a percent sign, while the
    // unknown %x and the trailing % add nothing.
    putf("%t on %h%%%x%", "/dev/pts/12", out, sizeof out);
    EXPECT_STREQ(out, "pts/12 on hostalpha%");
}

TEST(Modes, SpeedTableAndDefaults) {
    // Speeds above 9600 all map to B9600, while 100 maps to B110 and 0 maps to B0.
    EXPECT_EQ(speed_code(19200), B9600);
    EXPECT_EQ(speed_code(38400), B9600);
    EXPECT_EQ(speed_code(100), B110);
    EXPECT_EQ(speed_code(0), B0);
    EXPECT_EQ(speed_code(INT32_MAX), B9600);
    struct termios t {};
    // A zeroed record counts as insane; after ttysane it no longer does.
    EXPECT_EQ(ttyinsane(t), 1);
    ttysane(t);
    EXPECT_EQ(ttyinsane(t), 0);
    EXPECT_EQ(t.c_cc[VINTR], 0x03);
    EXPECT_EQ(t.c_cc[VERASE], 0x08);
    EXPECT_TRUE(t.c_lflag & ECHO);
    EXPECT_TRUE(t.c_iflag & ICRNL);
    // The four mode words are the defaults and nothing else: 7-bit
    // characters with parity, and no speed flag in the input modes.
    EXPECT_EQ(t.c_iflag, 0x2d26u);
    EXPECT_EQ(t.c_oflag, 0x0005u);
    EXPECT_EQ(t.c_cflag, 0x05a0u);
    EXPECT_EQ(t.c_lflag, 0x8a3bu);
    // A speed already in the record stays.
    struct termios fast {};
    ::cfsetispeed(&fast, B38400);
    ::cfsetospeed(&fast, B38400);
    // A speed already present in the record survives ttysane, and masking with CBAUD shows the
    // other control bits are the same defaults.
    ttysane(fast);
    EXPECT_EQ(::cfgetospeed(&fast), B38400);
    EXPECT_EQ(::cfgetispeed(&fast), B38400);
    EXPECT_EQ(fast.c_cflag & ~CBAUD, 0x05a0u);
}

TEST(Policy, NamesAndValues) {
    // LC_ALL and LC_CTYPE are accepted while LC_ and LC_x are not, so names are matched in full
    // rather than by prefix.
    for (const char* name : {"USER", "DISPLAY", "LANG", "LC_ALL", "LC_CTYPE", "TZ", "PRINTER"})
        EXPECT_TRUE(env_name_allowed(name)) << name;
    for (const char* name : {"LD_PRELOAD", "LD_LIBRARY_PATH", "TERMINFO", "TERMCAP", "HOME", "IFS", "PATH", "ENV",
                             "BASH_ENV", "SHELLOPTS", "LC_", "LC_x", "TERM", "MAIL"})
        EXPECT_FALSE(env_name_allowed(name)) << name;
    // Values that look like paths, whether absolute or containing .., and values with newlines are
    // refused.
    EXPECT_FALSE(env_value_allowed("TZ", "/etc/shadow"));
    EXPECT_FALSE(env_value_allowed("LANG", "../x"));
    EXPECT_FALSE(env_value_allowed("USER", "a\nb"));
    EXPECT_TRUE(env_value_allowed("DISPLAY", "term1:0"));
    // User names that start with '-', are empty or contain a space are refused.
    EXPECT_FALSE(user_name_acceptable("-froot"));
    EXPECT_FALSE(user_name_acceptable(""));
    EXPECT_FALSE(user_name_acceptable("a b"));
    EXPECT_TRUE(user_name_acceptable("alice"));
    EXPECT_TRUE(terminal_type_acceptable("xterm-256color"));
    EXPECT_FALSE(terminal_type_acceptable("../../x"));
}

}  // namespace

// qorlaunch against a fake window manager on the launcher port of a private
// network namespace: the handshake and records byte for byte, the ids sent
// back, the restart and the end of the connection, and its command line.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/peers/fake_launch_wm.h"
#include "tests/support/capture.h"
#include "tests/support/namespaces.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using qortest::u16_bytes;

// A root menu on button 1 with a cascade, a key binding and a keysym that
// does not fit the protocol's 16 bits.
const char* const kRc =
    "Buttons DefaultButtonBindings\n"
    "{\n"
    "    <Btn1Down>  root  f.menu Apps\n"
    "}\n"
    "Keys DefaultKeyBindings\n"
    "{\n"
    "    Alt<Key>F5  root  f.exec \"echo key > '@DIR@/ran'\"\n"
    "    <Key>XF86AudioPlay  root  f.exec \"true\"\n"
    "}\n"
    "Menu Tools\n"
    "{\n"
    "    \"Beep\"  f.beep\n"
    "    \"Clock\"  f.exec \"echo item > '@DIR@/ran'\"\n"
    "}\n"
    "Menu Apps\n"
    "{\n"
    "    \"Apps\"  f.title\n"
    "    \"Tools\"  f.menu Tools\n"
    "    \"Quit\"  f.quit\n"
    "}\n";

class Qorlaunch : public testing::Test {
protected:
    // The fake listens inside the test's own network namespace.
    void SetUp() override {
        qortest::enter_private_network();
        wm_.emplace();
    }

    std::string write_rc(std::string text = kRc) {
        for (size_t at; (at = text.find("@DIR@")) != std::string::npos;) text.replace(at, 5, temp_.path().string());
        return temp_.write_file("rc", text).string();
    }
    std::string ran() { return qortest::read_file((temp_.path() / "ran").string()); }

    // Starts qorlaunch on the rc file toward the loopback's window manager
    // and takes its connection and handshake.
    void start(uint16_t version = 2, std::string rc = kRc) {
        qortest::SpawnOptions options;
        options.argv = {QORLAUNCH_PATH, "-f", write_rc(std::move(rc)), "-d", "127.0.0.1:7"};
        options.env = {"HOME=" + temp_.path().string()};
        peer_ = qortest::Process::start(options);
        ASSERT_TRUE(wm_->accept(20s)) << peer_->stderr_text();
        EXPECT_EQ(wm_->handshake(version, 20s), "\xc7\x00\x02"s);
        records_ = wm_->records(20s);
        ASSERT_FALSE(records_.empty()) << peer_->stderr_text();
    }

    qortest::TempDir temp_;
    std::optional<qortest::FakeLaunchWm> wm_;
    std::unique_ptr<qortest::Process> peer_;
    std::string records_;
};

// The stream for kRc: ids are given in reading order (Apps 1 as the
// binding names it, the key bindings 2 and 3, Tools 4, its items 5 and 6,
// Apps' items 7-10), the restart id is the next one, 11; menus go newest first.
const std::string kStream =
    "\x00\x0b"s  // restart id 11
    "\x81\x00\x01\x00\x00\x65\x00\x01"
    "Apps\0"s                              // button 1, no modifier: menu 1 "Apps"
    "\x84\xff\xc2\x00\x08\0\x66\x00\x02"s  // F5 with Alt, no key name, f.exec, item 2
    "\x83\x00\x04\x00\x02"
    "Tools\0"s  // menu 4 "Tools", 2 items
    "\x00\x00\x05"
    "Beep\0"s  // f.beep is sent as f.nop
    "\x66\x00\x06"
    "Clock\0"s  // f.exec, item 6
    "\x83\x00\x01\x00\x04"
    "Apps\0"s  // menu 1 "Apps", 4 items
    "\x02\x00\x07"
    "Apps\0"s        // title
    "\x03\x00\x08"s  // separator: no label
    "\x65\x00\x09"
    "Tools\0\x00\x04"s  // cascade to menu 4
    "\x05\x00\x0a"
    "Quit\0"s  // f.quit
    "\xc9"s;   // end

TEST_F(Qorlaunch, SendsItsBindingsAndMenusByteForByte) {
    start();
    EXPECT_EQ(records_, kStream);
    EXPECT_TRUE(peer_->wait_output_contains(
        "qorlaunch: key binding not sent: keysym 0x1008ff14 does not fit in 16 bits\n", qortest::Stream::Stderr, 10s))
        << peer_->stderr_text();
}

TEST_F(Qorlaunch, RunsTheItemsAndKeysWhoseIdsComeBackAndEndsWithTheConnection) {
    start();
    const std::string file = (temp_.path() / "ran").string();
    wm_->send_id(6);
    ASSERT_TRUE(qortest::wait_until([&] { return ran() == "item\n"; }, 10s)) << peer_->stderr_text();
    // A menu's id and an id of nothing run nothing; the key binding's id,
    // served after them, shows they were read.
    wm_->send_id(4);
    wm_->send_id(999);
    wm_->send_id(2);
    ASSERT_TRUE(qortest::wait_until([&] { return ran() == "key\n"; }, 10s)) << peer_->stderr_text();
    EXPECT_TRUE(peer_->running());
    wm_->close_peer();
    ASSERT_TRUE(peer_->wait_exit(10s));
    EXPECT_EQ(peer_->exit_status(), 0);
    EXPECT_TRUE(peer_->stderr_text().ends_with("Lost connection\n")) << peer_->stderr_text();
}

TEST_F(Qorlaunch, AQuitItemEndsThePeerAndTheRestartIdStartsItAgain) {
    start();
    wm_->send_id(11);
    ASSERT_TRUE(wm_->accept(20s)) << peer_->stderr_text();
    EXPECT_EQ(wm_->handshake(2, 20s), "\xc7\x00\x02"s);
    EXPECT_EQ(wm_->records(20s), kStream);
    wm_->send_id(10);
    ASSERT_TRUE(peer_->wait_exit(10s));
    EXPECT_EQ(peer_->exit_status(), 0);
    EXPECT_TRUE(wm_->peer_closed(10s));
}

// A command the peer starts runs on the display of its -d option, on the
// store's screen 0.
TEST_F(Qorlaunch, ItsCommandsRunOnTheDisplayOfItsOption) {
    start(2,
          "Menu M\n"
          "{\n"
          "    \"Show\"  f.exec \"echo $DISPLAY > '@DIR@/ran'\"\n"
          "}\n");
    wm_->send_id(2);  // the menu is id 1, its item 2
    EXPECT_TRUE(qortest::wait_until([&] { return ran() == "127.0.0.1:7.0\n"; }, 10s)) << ran() << peer_->stderr_text();
}

TEST_F(Qorlaunch, AnotherVersionIsReportedAndTheStoreStillSent) {
    start(3);
    EXPECT_EQ(records_, kStream);
    EXPECT_TRUE(
        peer_->wait_output_contains("Launcher protocol mismatch:  Got 3, expected 2\n", qortest::Stream::Stdout, 10s));
}

// A button bound to an item is not sent but printed; the line comes after
// the handshake's report, as the bindings are sent. The item is id 2: the
// hidden menu holding the bindings' items took id 1.
TEST_F(Qorlaunch, ItsLinesFollowTheHandshake) {
    start(3,
          "Buttons DefaultButtonBindings\n"
          "{\n"
          "    <Btn3Down>  root  f.exec \"echo three\"\n"
          "}\n"
          "Menu M\n"
          "{\n"
          "    \"A\"  f.nop\n"
          "}\n");
    const std::string expected = "Launcher protocol mismatch:  Got 3, expected 2\nBUTTON 3 0 ITEM 102 2 echo three\n";
    EXPECT_TRUE(peer_->wait_output_contains("echo three\n", qortest::Stream::Stdout, 10s)) << peer_->stdout_text();
    EXPECT_EQ(peer_->stdout_text(), expected);
}

TEST_F(Qorlaunch, CommandLineErrorsAndHostsItCannotReach) {
    const std::string rc = write_rc("Menu M\n{\n  \"A\" f.nop\n}\n");
    const std::string usage = "Usage: qorlaunch [-d display-name] [-f config-file]\n";
    struct Case {
        std::vector<std::string> words;
        int status;
        std::string out, err;
    };
    const Case cases[] = {
        {{"-x"}, 1, "", "qorlaunch: bogus argument \"-x\"\n" + usage},
        {{"-f", rc, "display"}, 1, "", "qorlaunch: bogus argument \"display\"\n" + usage},
        {{"-f"}, 1, "", "qorlaunch: missing argument for \"-f\"\n" + usage},
        {{"-f", rc, "-display"}, 1, "", "qorlaunch: missing argument for \"-display\"\n" + usage},
        {{"-f", rc}, 255, "", "qorlaunch: don't know what display to connect to\n"},
        {{"-f", rc, "-d", ":0"}, 255, "", "qorlaunch: don't know what display to connect to\n"},
        {{"-f", rc, "-h", "no-such-host.invalid"},
         255,
         "Unknown hostname \"no-such-host.invalid\"\n",
         "Can't get connection to \"no-such-host.invalid\" -- exiting\n"},
    };
    for (const Case& c : cases) {
        qortest::SpawnOptions options;
        options.argv = {QORLAUNCH_PATH};
        options.argv.insert(options.argv.end(), c.words.begin(), c.words.end());
        options.unset_env = {"DISPLAY"};
        qortest::RunResult result = qortest::run(options, 20s);
        SCOPED_TRACE(testing::PrintToString(c.words));
        EXPECT_EQ(result.exit_status, c.status);
        EXPECT_EQ(result.stdout_text, c.out);
        EXPECT_EQ(result.stderr_text, c.err);
    }
}

}  // namespace

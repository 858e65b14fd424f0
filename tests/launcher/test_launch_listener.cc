// The window manager's launcher listener driven in-process on a private X
// server and a private network namespace, with a scripted peer on the
// loopback: where it listens, the handshake and its messages, records
// turned into store menus and bindings, ids reported back, peers that stall
// or flood, and the rebuild from the rc file when the peer goes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "launcher/menus.h"
#include "tests/launcher/store_fixture.h"
#include "tests/peers/fake_launch_wm.h"
#include "tests/support/namespaces.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/xtest_input.h"
#include "tests/wm/wm_in_process.h"
#include "toolkit/events/events_private.h"
#include "toolkit/menus/menu.h"
#include "wm/launcher/launcher.h"
#include "wm/launcher/lmenu.h"
#include "wm/launcher/protocol.h"
#include "wm/iconbox/iconbox.h"
#include "wm/screen/screen.h"
#include "wm/winmenu/winmenu.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using qortest::u16_bytes;

const std::string kHandshake = "\xc7\x00\x02\x01\x00"s;  // start, version 2, restart id 256

// A menu "Peer" (id 40) with an exec item and a cascade to "Sub" (id 43),
// button 1 posting Peer, Alt+F5 bound to an exec item.
const std::string kPeerRecords =
    "\x83\x00\x28\x00\x02"
    "Peer\0"s
    "\x66\x00\x29"
    "Run\0"s
    "\x65\x00\x2a"
    "More\0\x00\x2b"s
    "\x83\x00\x2b\x00\x01"
    "Sub\0"s
    "\x05\x00\x2c"
    "Quit\0"s
    "\x81\x00\x01\x00\x00\x65\x00\x28"
    "Peer\0"s
    "\x84\xff\xc2\x00\x08\0\x66\x00\x2d"s;

class Listener : public wm_in_process::WmInProcess {
protected:
    void SetUp() override {
        WmInProcess::SetUp();
        qortest::enter_private_network();
        rc_ = temp_
                  .write_file("rc",
                              "Buttons DefaultButtonBindings\n{\n  <Btn3Down> root f.menu RcMenu\n}\n"
                              "Menu RcMenu\n{\n  \"Here\" f.nop\n}\n")
                  .string();
        wm_resources.configFile = rc_.c_str();
        ll_init(wm_conn);
        ASSERT_NE(ll_find_menu_root("RcMenu"), nullptr);
    }
    void TearDown() override {
        if (peer_ >= 0) close(peer_);
        if (ll_sockfd >= 0) {
            MLRemoveInput(wm_conn, MLInputOfFD(wm_conn, ll_sockfd));
            close(ll_sockfd);
            ll_sockfd = -1;
        }
        ll_fd_cleanup();
        ll_cleanup();
        ll_listen_settings = saved_settings_;
        WmInProcess::TearDown();
    }

    void listen_now() {
        int listening = -2, peer = -2;
        listening_ = ll_listen(&listening, &peer);
        ASSERT_GE(listening_, 0);
        EXPECT_EQ(listening, listening_);
        EXPECT_EQ(peer, -1);
    }

    // Connects the scripted peer and writes its bytes before the listener
    // accepts: the loopback holds them.
    void peer_sends(const std::string& bytes, bool finished = false) {
        peer_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(12345);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(peer_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        if (finished) shutdown(peer_, SHUT_WR);
    }

    // What the window manager sent the peer, within the deadline.
    std::string peer_reads(size_t count) {
        std::string got;
        qortest::wait_until(
            [&] {
                char buffer[64];
                ssize_t n = recv(peer_, buffer, std::min(sizeof buffer, count - got.size()), MSG_DONTWAIT);
                if (n > 0) got.append(buffer, static_cast<size_t>(n));
                return got.size() >= count;
            },
            10s);
        return got;
    }

    // The rc file's menu posts from a button-3 press on the root.
    bool rc_menu_posts() {
        LaunchMenu* rc_menu = ll_find_menu_root("RcMenu");
        if (!rc_menu || !rc_menu->ml_menu) return false;
        XEvent press = event_on(ButtonPress, screen->root);
        press.xbutton.button = Button3;
        bool posted = ll_handle_event(&press) == 1 && (rc_menu->ml_menu->state & MLMenuPosted);
        MLUnshowMenu(rc_menu->ml_menu);
        return posted;
    }

    bool peer_sees_end() {
        return qortest::wait_until(
            [&] {
                char buffer[64];
                return recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT) == 0;
            },
            10s);
    }

    // Every menu the peer's records made, as "name#id:items:complete[code/id/label ...]",
    // with "w" before the items of a window menu.
    static std::string peer_menus() {
        std::string out;
        for (const LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next) {
            if (!menu->name || std::string(menu->name) == "RcMenu") continue;
            out += std::string(menu->name) + "#" + std::to_string(menu->id) + ":" + std::to_string(menu->item_count) +
                   ":" + std::to_string(menu->complete) + (menu->window_functions ? "w[" : "[");
            for (const LaunchMenuItem* item = menu->first_item; item; item = item->next)
                out += std::to_string(item->function) + "/" + std::to_string(item->item_id) + "/" +
                       (item->label ? item->label : "-") + " ";
            out += "] ";
        }
        return out;
    }

    // A peer that sent kPeerRecords whole, read and given the version.
    void read_whole_peer() {
        listen_now();
        peer_sends(kHandshake + kPeerRecords + "\xc9"s);
        ASSERT_EQ(ll_read_user_config(wm_conn, listening_), 1);
        EXPECT_EQ(peer_reads(2), "\x00\x02"s);
    }

    // The peer sends its bytes and nothing after them.
    int read_peer(const std::string& bytes, std::string* messages) {
        peer_sends(bytes, true);
        qortest::StderrCapture capture;
        int result = ll_read_user_config(wm_conn, listening_);
        *messages = capture.text();
        return result;
    }

    // Drops what the peer's stream made and reads the rc file again.
    void back_to_the_rc_store() {
        ll_cleanup();
        ll_init(wm_conn);
        if (ll_sockfd >= 0) {
            MLRemoveInput(wm_conn, MLInputOfFD(wm_conn, ll_sockfd));
            close(ll_sockfd);
            ll_sockfd = -1;
        }
        close(peer_);
        peer_ = -1;
    }

    qortest::TempDir temp_;
    std::string rc_;
    int listening_ = -1;
    int peer_ = -1;
    LaunchListenSettings saved_settings_ = ll_listen_settings;
};

TEST_F(Listener, ListensOnLoopbackUnlessTheSettingOpensIt) {
    struct Case {
        const char* address;
        const char* shown;
    };
    for (const Case& c : {Case{"127.0.0.1", "127.0.0.1:12345"}, Case{"0.0.0.0", "0.0.0.0:12345"}}) {
        ll_listen_settings.address = c.address;
        listen_now();
        EXPECT_EQ(fcntl(listening_, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        qortest::SpawnOptions options;
        options.argv = {"ss", "-ltnH"};
        qortest::RunResult listed = qortest::run(options);
        ASSERT_EQ(listed.exit_status, 0) << listed.stderr_text;
        EXPECT_NE(listed.stdout_text.find(c.shown), std::string::npos) << listed.stdout_text;
        EXPECT_EQ(std::count(listed.stdout_text.begin(), listed.stdout_text.end(), '\n'), 1) << listed.stdout_text;
        ll_fd_cleanup();
    }
}

TEST_F(Listener, StreamsAndTheirMessages) {
    const std::string menu3 =
        "\x83\x00\x32\x00\x03"
        "Three\0"s;
    struct Case {
        const char* what;
        std::string bytes;
        int result;
        std::string messages;
        std::string menus;
    };
    const Case cases[] = {
        {"a whole stream", kHandshake + kPeerRecords + "\xc9"s, 1, "",
         "Sub#43:1:1[5/44/Quit ] Peer#40:2:1[102/41/Run 101/42/More ] "},
        {"another version is served", "\xc7\x00\x03\x01\x00"s + menu3 + "\xc9"s, 1,
         "%WM-W-VERSION, protocol mismatch.  Got 3 expected 2\n", "Three#50:0:0[] "},
        {"no start byte", "\xc6\x00\x02\x01\x00\xc9"s, -1,
         "%WM-E-BADCONFIG, launcher config file missing Start character\n", ""},
        {"an item before any menu",
         kHandshake + "\x66\x00\x29"
                      "Run\0\xc9"s,
         -1, "%WM-E-BADCONFIG, launcher config file unexpected data, no menu active\n", ""},
        {"button 6",
         kHandshake + "\x81\x00\x06\x00\x00\x65\x00\x28"
                      "Peer\0\xc9"s,
         -1, "%WM-E-BADCONFIG, launcher config file illegal buttons and modifiers\n", ""},
        {"button 0",
         kHandshake + "\x81\x00\x00\x00\x00\x65\x00\x28"
                      "Peer\0\xc9"s,
         -1, "%WM-E-BADCONFIG, launcher config file illegal buttons and modifiers\n", ""},
        {"state 256",
         kHandshake + "\x81\x00\x01\x01\x00\x65\x00\x28"
                      "Peer\0\xc9"s,
         -1, "%WM-E-BADCONFIG, launcher config file illegal buttons and modifiers\n", ""},
        {"operation 108 is skipped",
         kHandshake + "\x6c\x00\x07"s + menu3 +
             "\x02\x00\x33"
             "T\0\xc9"s,
         1, "%WM-W-BADCOMMAND, Unrecognized launcher function 108\n", "Three#50:1:0[2/51/T ] "},
        {"complete at the announced count, extra items kept",
         kHandshake + menu3 +
             "\x00\x00\x33"
             "a\0\x03\x00\x34\x07\x00\x35"
             "c\0\x06\x00\x36"
             "d\0\xc9"s,
         1, "", "Three#50:4:1[0/51/a 3/52/- 7/53/c 6/54/d ] "},
        {"window items mark a window menu",
         kHandshake + menu3 +
             "\x6a\x00\x33"
             "Max\0\xc9"s,
         1, "", "Three#50:1:0w[106/51/Max ] "},
        {"a long label is cut at 255", kHandshake + menu3 + "\x00\x00\x33"s + std::string(300, 'x') + "\0\xc9"s, 1, "",
         "Three#50:1:0[0/51/" + std::string(255, 'x') + " ] "},
        {"a menu named by a button before its record is the one the record fills",
         kHandshake + "\x81\x00\x01\x00\x00\x65\x00\x3c"
                      "Later\0\x83\x00\x3c\x00\x01"
                      "Later\0\x00\x00\x3d"
                      "x\0\xc9"s,
         1, "", "Later#60:1:1[0/61/x ] "},
        {"a menu id sent again adds to that menu and keeps its name",
         kHandshake + menu3 +
             "\x00\x00\x33"
             "a\0\x83\x00\x32\x00\x01"
             "Other\0\x00\x00\x34"
             "b\0\xc9"s,
         1, "", "Three#50:2:0[0/51/a 0/52/b ] "},
        {"cut short", kHandshake + menu3, -1, "%WM-E-BADCONNECTION, launcher connection dropped by host\n",
         "Three#50:0:0[] "},
    };
    listen_now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string messages;
        EXPECT_EQ(read_peer(c.bytes, &messages), c.result);
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(peer_menus(), c.menus);
        if (c.bytes[0] == '\xc7') {
            EXPECT_EQ(peer_reads(2), "\x00\x02"s);
        }
        EXPECT_EQ(ll_sockfd >= 0, c.result == 1);
        back_to_the_rc_store();
    }
}

// The stream cut in two at every byte: the reader has taken all of the
// first part (nothing left unread on its socket) before the rest is sent, so
// every record and value can be split between two reads. Each round starts
// from an empty store, so no menu of an earlier round or of the rc file
// holds the ids the stream names.
TEST_F(Listener, AStreamCutAtAnyByteReadsTheSame) {
    const std::string stream = kHandshake + kPeerRecords + "\xc9"s;
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        ll_free_menus_and_keys();
        SCOPED_TRACE(cut);
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const int wm_end = ends[0], peer_end = ends[1];
        ASSERT_EQ(send(peer_end, stream.data(), cut, MSG_NOSIGNAL), static_cast<ssize_t>(cut));
        std::thread rest([&] {
            qortest::wait_until(
                [&] {
                    int unread = -1;
                    return ioctl(wm_end, FIONREAD, &unread) == 0 && unread == 0;
                },
                10s);
            (void)!send(peer_end, stream.data() + cut, stream.size() - cut, MSG_NOSIGNAL);
        });
        qortest::StderrCapture capture;
        int result = ll_read_stream(wm_end);
        std::string messages = capture.text();
        rest.join();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(messages, "");
        EXPECT_EQ(peer_menus(), "Sub#43:1:1[5/44/Quit ] Peer#40:2:1[102/41/Run 101/42/More ] ");
        char version[2];
        EXPECT_EQ(recv(peer_end, version, sizeof version, MSG_DONTWAIT), 2);
        close(wm_end);
        close(peer_end);
    }
}

TEST_F(Listener, PeerCascadesGetTheirSubmenusOwnFormsInEitherOrder) {
    const std::string a_to_b =
        "\x83\x00\x28\x00\x01"
        "A\0\x65\x00\x29"
        "To B\0\x00\x2b"s;
    const std::string b =
        "\x83\x00\x2b\x00\x01"
        "B\0\x05\x00\x2c"
        "Quit\0"s;
    const std::string b_to_a =
        "\x83\x00\x2b\x00\x01"
        "B\0\x65\x00\x2c"
        "To A\0\x00\x28"s;
    const std::string a_to_a =
        "\x83\x00\x28\x00\x01"
        "A\0\x65\x00\x29"
        "Again\0\x00\x28"s;
    struct Case {
        const char* what;
        std::string records;
        bool loop;
    };
    const Case cases[] = {
        {"the menu before its submenu", a_to_b + b, false},
        {"the submenu before the menu", b + a_to_b, false},
        {"two menus cascading into each other", a_to_b + b_to_a, true},
        {"a menu cascading into itself", a_to_a, true},
    };
    listen_now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string messages;
        ASSERT_EQ(read_peer(kHandshake + c.records + "\xc9"s, &messages), 1);
        EXPECT_EQ(messages, "");
        LaunchMenu* a = ll_find_menu_root("A");
        ASSERT_TRUE(a && a->ml_menu);
        if (!c.loop) {
            LaunchMenu* sub = ll_find_menu_root("B");
            ASSERT_TRUE(sub && sub->ml_menu);
            EXPECT_EQ(a->ml_menu->entries[0].submenu, sub->ml_menu);
            EXPECT_EQ(sub->plain_form, nullptr);
        } else if (LaunchMenu* other = ll_find_menu_root("B")) {
            EXPECT_NE(other->ml_menu, nullptr);
        }
        back_to_the_rc_store();
    }
}

// Runs the window manager's side until the condition holds: the toolkit's
// inputs and timers, a press on the root to the bindings, every other X
// event to the toolkit.
bool run_until(Display* display, Window root, const std::function<bool()>& condition) {
    return qortest::wait_until(
        [&] {
            MLWaitForSomething(wm_conn, MLWaitPoll, nullptr, nullptr, nullptr, nullptr, nullptr);
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == ButtonPress && event.xany.window == root)
                    ll_handle_event(&event);
                else
                    _MLDispatchEvent(wm_conn, &event);
            }
            return condition();
        },
        10s);
}

TEST_F(Listener, PeerCascadesFindTheirSubmenusAndKeysReportTheirIds) {
    ASSERT_NO_FATAL_FAILURE(read_whole_peer());
    LaunchMenu* peer = ll_find_menu_root("Peer");
    LaunchMenu* sub = ll_find_menu_root("Sub");
    ASSERT_TRUE(peer && peer->ml_menu && sub && sub->ml_menu);
    // The cascade found its submenu by the id the record gave.
    EXPECT_EQ(peer->ml_menu->entries[1].submenu, sub->ml_menu);

    XEvent key = event_on(KeyPress, screen->root);
    key.xkey.keycode = XKeysymToKeycode(display, XK_F5);
    key.xkey.state = Mod1Mask;
    EXPECT_EQ(ll_handle_event(&key), 1);
    EXPECT_EQ(peer_reads(2), "\x00\x2d"s);
    ll_restart();
    EXPECT_EQ(peer_reads(2), "\x01\x00"s);
}

TEST_F(Listener, APeerMenuPostedFromTheRootReportsNoItem) {
    ASSERT_NO_FATAL_FAILURE(read_whole_peer());
    LaunchMenu* peer = ll_find_menu_root("Peer");
    ASSERT_TRUE(peer && peer->ml_menu);
    XSelectInput(display, screen->root, ButtonPressMask);
    XSync(display, False);
    qortest::XTestInput input(server.display_name());
    input.move_pointer(100, 100);
    input.press_button(Button1);
    MLMenu* menu = peer->ml_menu;
    ASSERT_TRUE(run_until(display, screen->root, [&] { return (menu->state & MLMenuPosted) != 0; }));
    // Down onto the middle of "Run", the first entry, and let go there: a
    // menu posted from the root runs only quit, restart and commands, and
    // reports no item id to the peer (the exec item came without a command
    // and starts nothing here).
    int x = 0, y = 0;
    Window child;
    int middle = (menu->entries[0].y + menu->entries[1].y) / 2;
    XTranslateCoordinates(display, menu->window, screen->root, 10, middle, &x, &y, &child);
    input.move_pointer(x, y);
    input.release_button(Button1);
    // The choice is handled, and anything reported written, with the menu's
    // going down.
    ASSERT_TRUE(run_until(display, screen->root, [&] { return (menu->state & MLMenuPosted) == 0; }));
    char buffer[8];
    EXPECT_EQ(recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT), -1);
}

TEST_F(Listener, StalledAndFloodingPeersAreDroppedAndTheRcMenusStay) {
    ll_listen_settings.deadline_ms = 500;
    ll_listen_settings.byte_budget = 4096;
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"stalls after the handshake", kHandshake},
        {"stalls in the middle of a record", kHandshake + "\x83\x00"s},
        {"floods a name", kHandshake + "\x83\x00\x32\x00\x03"s + std::string(60000, 'x')},
        {"floods records", kHandshake +
                               "\x83\x00\x32\x00\x03"
                               "M\0"s +
                               [] {
                                   std::string items;
                                   for (int i = 0; i < 3000; ++i) items += "\x03\x00\x33"s;
                                   return items;
                               }()},
    };
    listen_now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        peer_sends(c.bytes);
        qortest::StderrCapture capture;
        EXPECT_EQ(ll_read_user_config(wm_conn, listening_), -1);
        EXPECT_EQ(capture.text(), "%WM-E-BADCONNECTION, launcher connection dropped by host\n");
        EXPECT_EQ(ll_sockfd, -1);
        EXPECT_TRUE(rc_menu_posts());
        // The peer got the version and then sees its connection closed.
        EXPECT_EQ(peer_reads(2), "\x00\x02"s);
        EXPECT_TRUE(peer_sees_end());
        close(peer_);
        peer_ = -1;
    }
}

TEST_F(Listener, StrayBytesAreDroppedAndTheEndOfThePeerBringsBackTheRcFile) {
    ASSERT_NO_FATAL_FAILURE(read_whole_peer());
    int fd = ll_sockfd;
    ASSERT_NE(MLInputOfFD(wm_conn, fd), nullptr);
    ASSERT_EQ(send(peer_, "abc", 3, MSG_NOSIGNAL), 3);
    ASSERT_TRUE(run_until(display, screen->root, [&] {
        int pending = -1;
        return ioctl(fd, FIONREAD, &pending) == 0 && pending == 0;
    }));
    EXPECT_NE(MLInputOfFD(wm_conn, fd), nullptr);
    EXPECT_NE(ll_find_menu_root("Peer"), nullptr);

    close(peer_);
    peer_ = -1;
    ASSERT_TRUE(run_until(display, screen->root, [] { return ll_sockfd == -1; }));
    EXPECT_EQ(MLInputOfFD(wm_conn, fd), nullptr);
    EXPECT_EQ(ll_find_menu_root("Peer"), nullptr);
    EXPECT_EQ(ll_find_menu_root("Sub"), nullptr);
    EXPECT_TRUE(rc_menu_posts());
}

// The icon box's window menu is made at start-up beside the rc file's
// menus; when the peer goes and the store is made again from the rc file,
// the box frame still chooses from it: its form names its rows, the row
// chosen is found by its index, and its map gives Pack Icons' row.
TEST_F(Listener, TheIconBoxMenuOutlivesTheStoreMadeAgainWhenThePeerGoes) {
    ASSERT_EQ(wm_iconbox_create_menu(screen), 1);
    MLMenu* form = screen->iconbox_menu;
    ASSERT_NO_FATAL_FAILURE(read_whole_peer());
    close(peer_);
    peer_ = -1;
    ASSERT_TRUE(run_until(display, screen->root, [] { return ll_sockfd == -1; }));
    ASSERT_TRUE(rc_menu_posts());

    LaunchMenu* store = screen->iconbox_launch_menu;
    EXPECT_EQ(screen->iconbox_menu, form);
    EXPECT_EQ(reinterpret_cast<LaunchMenu*>(form->user_data), store);
    std::string rows;
    for (int index = 0; const LaunchMenuItem* item = wm_menu_item_at(store, index); ++index)
        rows += std::string(item->label ? item->label : "-") + "/" + std::to_string(item->function) + " ";
    EXPECT_EQ(rows, "Restore/110 Move/104 Size/7 Minimize/105 Maximize/106 Lower/109 -/3 Pack Icons/19 ");
    ASSERT_NE(screen->iconbox_menu_map, nullptr);
    EXPECT_EQ(screen->iconbox_menu_map->index[LaunchPackIcons], 7);
    EXPECT_EQ(screen->iconbox_menu_map->index[LaunchClose], 255);

    // The fixture's screen goes and nothing holds the menu any more. The store
    // made again does not list it (only its holder kept it): it is handed to
    // that store, which frees it with the rest.
    if (store && form->user_data == reinterpret_cast<intptr_t>(store)) {
        store->held = 0;
        store->next = LaunchScr->menus;
        LaunchScr->menus = store;
    }
}

}  // namespace

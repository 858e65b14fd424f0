// Guards the harness itself: if these fail, every black-box test's verdict
// is in doubt.
#include <fcntl.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/proc_status.h"
#include "tests/support/process.h"
#include "tests/support/probes.h"
#include "tests/support/wait.h"
#include "tests/support/xtest_input.h"
#include "tests/support/xvfb.h"

// After GoogleTest: X.h defines None as a macro.
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace qortest {
namespace {

// Runs the script through /bin/sh -c, so the tests can use shell features such as &, $! and
// redirections.
SpawnOptions shell(const std::string& script) {
    SpawnOptions options;
    options.argv = {"/bin/sh", "-c", script};
    return options;
}

// Returns the text after "Field:", which still begins with a tab, as the expected values below do.
// It is empty when the process or the field is gone.
std::string proc_status_field(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return line.substr(field.size() + 1);
    return {};
}

// An empty state means the /proc entry is gone. 'Z' means the process has ended but has not been
// reaped yet.
bool gone_or_zombie(pid_t pid) {
    std::string state = proc_status_field(pid, "State");
    return state.empty() || state.find('Z') != std::string::npos;
}

TEST(Process, RunReturnsOutputAndStatus) {
    struct Case {
        std::string script;
        bool merge;
        int status;
        std::string out, err;
    };
    // With merge set, "err" follows "out" in the stdout text and stderr stays empty. printf checks
    // that output without a trailing newline is kept whole.
    const Case cases[] = {
        {"echo out; echo err >&2; exit 3", false, 3, "out\n", "err\n"},
        {"echo out; echo err >&2", true, 0, "out\nerr\n", ""},
        {"printf 'no newline'", false, 0, "no newline", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        SpawnOptions options = shell(c.script);
        options.merge_stderr = c.merge;
        RunResult result = run(options, 10s);
        EXPECT_FALSE(result.timed_out);
        EXPECT_EQ(result.exit_status, c.status);
        EXPECT_EQ(result.term_signal, 0);
        EXPECT_EQ(result.stdout_text, c.out);
        EXPECT_EQ(result.stderr_text, c.err);
    }
}

TEST(Process, StdinAndEnvironmentReachTheChild) {
    // 1 << 20 is 1048576 bytes, more than a pipe holds at once, so the input has to be fed while
    // the child reads it.
    std::string big(1 << 20, 'x');  // larger than a pipe buffer
    SpawnOptions options{.argv = {"wc", "-c"}};
    options.stdin_data = big;
    EXPECT_EQ(run(options, 10s).stdout_text, std::to_string(big.size()) + "\n");

    setenv("QORTEST_INHERITED", "parent", 1);
    setenv("QORTEST_DROPPED", "parent", 1);
    // ${QORTEST_DROPPED-unset} prints "unset" only when the variable is absent, not when it is
    // empty, so it shows that unset_env removed it.
    options = shell("echo \"$QORTEST_INHERITED/${QORTEST_DROPPED-unset}/$QORTEST_SET\"; pwd");
    options.env = {"QORTEST_SET=child", "QORTEST_INHERITED=over"};
    options.unset_env = {"QORTEST_DROPPED"};
    options.cwd = "/";
    EXPECT_EQ(run(options, 10s).stdout_text, "over/unset/child\n/\n");
    // The test process's own environment is put back for later tests.
    unsetenv("QORTEST_INHERITED");
    unsetenv("QORTEST_DROPPED");
}

TEST(Process, ChildStartsWithDefaultSignalsAndOnlyStandardDescriptors) {
    // What a background shell does to its children, undone by the harness.
    sigset_t blocked, old_mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    // SIGUSR1 is blocked and INT and QUIT are ignored only while the child starts, so what the
    // child shows comes from what it was handed.
    pthread_sigmask(SIG_BLOCK, &blocked, &old_mask);
    auto old_int = signal(SIGINT, SIG_IGN);
    auto old_quit = signal(SIGQUIT, SIG_IGN);
    // Deliberately inheritable, and named so that it is told apart from a
    // descriptor the child opens itself under the same number.
    int stray = memfd_create("qortest-stray-descriptor", 0);

    auto process = Process::start(SpawnOptions{.argv = {"sleep", "30"}});

    // Restored at once, so the test process itself is not left ignoring interrupts.
    signal(SIGINT, old_int);
    signal(SIGQUIT, old_quit);
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    close(stray);

    const pid_t pid = process->pid();
    // Both masks are all zero hex digits: no signal is ignored or blocked in the child.
    EXPECT_EQ(proc_status_field(pid, "SigIgn"), "\t0000000000000000");
    EXPECT_EQ(proc_status_field(pid, "SigBlk"), "\t0000000000000000");
    // The session id equals the pid, so the child leads its own session.
    EXPECT_EQ(getsid(pid), pid);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code error;
        EXPECT_EQ(std::filesystem::read_symlink(entry.path(), error).string().find("qortest-stray-descriptor"),
                  std::string::npos);
    }

    // SIGINT ends the child only if its default disposition was restored.
    process->send_signal(SIGINT);
    ASSERT_TRUE(process->wait_exit(5s));
    EXPECT_EQ(process->exit_status(), -1);
    EXPECT_EQ(process->term_signal(), SIGINT);
}

TEST(Process, OutputIsVisibleWhileRunning) {
    auto process = Process::start(shell("echo ready; echo warn >&2; exec sleep 30"));
    EXPECT_TRUE(process->wait_output_contains("ready", Stream::Stdout, 5s));
    EXPECT_TRUE(process->wait_output_contains("warn", Stream::Stderr, 5s));
    // The search starts at byte 1, after the "ready" at byte 0, so no match is expected.
    EXPECT_FALSE(process->wait_output_contains("ready", Stream::Stdout, 50ms, 1));
    EXPECT_TRUE(process->running());
    // The process is still running, so its status is not yet known.
    EXPECT_THROW(process->exit_status(), std::logic_error);
}

TEST(Process, DeadlinesEndRunawayPrograms) {
    // exec puts sleep in place of the shell. Past 200ms the whole group gets SIGKILL, and the
    // output written before that is kept.
    RunResult result = run(shell("echo started; exec sleep 30"), 200ms);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.exit_status, -1);
    EXPECT_EQ(result.term_signal, SIGKILL);
    EXPECT_EQ(result.stdout_text, "started\n");
}

TEST(Process, DestructorKillsTheWholeGroup) {
    pid_t grandchild = 0;
    {
        // The shell prints the pid of its background sleep and then waits, so the grandchild is
        // alive when the Process goes out of scope.
        auto process = Process::start(shell("sleep 300 & echo $!; wait"));
        // Waiting for the newline ensures that the whole pid has been printed before it is parsed.
        ASSERT_TRUE(process->wait_output_contains("\n", Stream::Stdout, 5s));
        grandchild = std::stoi(process->stdout_text());
    }
    // Gone, or a zombie waiting for a reaper that is not the test.
    EXPECT_TRUE(wait_until([&] { return gone_or_zombie(grandchild); }, 5s));
}

TEST(Process, ChildDiesWithATestProcessThatSkipsItsTearDown) {
    // What a death test's child does: start a server, then end without
    // running the destructors.
    GTEST_FLAG_SET(death_test_style, "fast");
    TempDir dir;
    const std::filesystem::path pid_file = dir.path() / "pid";
    // The child writes the server's pid and calls _exit, which skips the Process destructor. Only
    // the parent-death signal, SIGKILL by default, can then end the sleep.
    EXPECT_EXIT(
        {
            auto process = Process::start(SpawnOptions{.argv = {"sleep", "300"}});
            std::ofstream(pid_file) << process->pid() << "\n";
            ::_exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(pid_file);
    pid_t orphan = 0;
    ASSERT_TRUE(in >> orphan);
    // The orphan may linger as a zombie of its new parent, which is accepted.
    EXPECT_TRUE(wait_until([&] { return gone_or_zombie(orphan); }, 5s));
}

TEST(NoSurvivors, PassesOnTheCommandsStatusWhenNothingIsLeft) {
    struct Case {
        const char* script;
        int status;
    } cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"sleep 300 & kill $!; wait", 0},  // a child ended before the command
        {"kill -TERM $$", 128 + SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The program at QOR_NO_SURVIVORS_PATH runs the command given after its own arguments.
        // Nothing left behind means no report on stderr.
        RunResult result = run(SpawnOptions{.argv = {QOR_NO_SURVIVORS_PATH, "sh", "-c", c.script}}, 20s);
        EXPECT_EQ(result.exit_status, c.status) << result.stderr_text;
        EXPECT_EQ(result.stderr_text, "");
    }
}

TEST(NoSurvivors, ListsKillsAndFailsOnAProcessLeftBehind) {
    struct Case {
        const char* what;
        const char* script;
        int status;
    } cases[] = {
        {"background child", "sleep 301 & echo $!", 1},
        {"daemon in its own session", "(setsid sh -c 'echo $$; exec sleep 302' &)", 1},
        {"failing command", "sleep 303 & echo $!; exit 4", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // --grace-ms 200 keeps the wait for leftovers short.
        RunResult result =
            run(SpawnOptions{.argv = {QOR_NO_SURVIVORS_PATH, "--grace-ms", "200", "sh", "-c", c.script}}, 20s);
        // The status is 1 when the command itself succeeded, and the command's own status (4) when
        // it failed.
        EXPECT_EQ(result.exit_status, c.status) << result.stderr_text;
        const pid_t survivor = std::stoi(result.stdout_text);
        EXPECT_NE(result.stderr_text.find("outlived"), std::string::npos) << result.stderr_text;
        // "sleep 30" matches the start of the sleep 301, 302 and 303 command lines.
        EXPECT_NE(result.stderr_text.find(std::to_string(survivor) + " sleep 30"), std::string::npos)
            << result.stderr_text;
        EXPECT_TRUE(gone_or_zombie(survivor));
    }
}

TEST(Process, StartFailuresAreReportedClearly) {
    EXPECT_THROW(Process::start(SpawnOptions{.argv = {"qortest-no-such-program"}}), std::runtime_error);
    EXPECT_THROW(Process::start(SpawnOptions{.argv = {"/nonexistent/program"}}), std::runtime_error);
    // An environment entry with no '=' is refused with std::invalid_argument and not with
    // std::runtime_error.
    EXPECT_THROW(Process::start(SpawnOptions{.argv = {"true"}, .env = {"NOVALUE"}}), std::invalid_argument);
    SpawnOptions bad_cwd = shell("true");
    bad_cwd.cwd = "/nonexistent";
    // try/catch is used instead of EXPECT_THROW so the message can be checked for the step that
    // failed.
    try {
        Process::start(bad_cwd);
        ADD_FAILURE() << "chdir failure not reported";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("chdir"), std::string::npos) << error.what();
    }
}

TEST(Process, BindMountsStayInsideTheChild) {
    TempDir dir;
    auto fixture = dir.write_file("fixture", "fixture\n");
    auto target = dir.write_file("target", "original\n");
    SpawnOptions options{.argv = {"cat", target.string()}};
    // The fixture is mounted over the target only inside the child's mount namespace. The outside
    // read below must still see the original file.
    options.bind_mounts = {{fixture.string(), target.string()}};
    RunResult result = run(options, 10s);
    EXPECT_EQ(result.stdout_text, "fixture\n") << result.stderr_text;
    std::ifstream outside(target);
    std::stringstream seen;
    seen << outside.rdbuf();
    EXPECT_EQ(seen.str(), "original\n");
}

TEST(Process, PrivateNetworkHasOnlyLoopbackUp) {
    SpawnOptions options{.argv = {"ip", "-o", "link", "show"}};
    options.private_network = true;
    RunResult result = run(options, 10s);
    ASSERT_EQ(result.exit_status, 0) << result.stderr_text;
    EXPECT_NE(result.stdout_text.find("lo: <LOOPBACK,UP"), std::string::npos) << result.stdout_text;
    // ip -o prints one numbered line per link. With no "\n2:", link 1 (lo) is the only one.
    EXPECT_EQ(result.stdout_text.find("\n2:"), std::string::npos) << result.stdout_text;
}

TEST(Wait, ReturnsAsSoonAsTheConditionHoldsAndFalseAtTheDeadline) {
    int calls = 0;
    // The third argument is the poll interval. Stopping at calls == 3 shows the wait returns as
    // soon as the condition holds.
    EXPECT_TRUE(wait_until([&] { return ++calls == 3; }, 5s, 1ms));
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(wait_until([] { return false; }, 30ms));
}

TEST(Xvfb, StartsAtTheRequestedDepth) {
    // Depth 8 is tried as well as 24, so a server at a depth other than the usual one is covered.
    for (int depth : {24, 8}) {
        SCOPED_TRACE(depth);
        Xvfb server(ScreenSpec{.width = 640, .height = 480, .depth = depth});
        EXPECT_EQ(server.display_name().rfind(':', 0), 0u);
        DisplayPtr display = server.open();
        EXPECT_EQ(DefaultDepth(display.get(), 0), depth);
        EXPECT_EQ(DisplayWidth(display.get(), 0), 640);
        EXPECT_EQ(DisplayHeight(display.get(), 0), 480);
    }
}

TEST(Xvfb, KilledServerIsSeenAsGone) {
    Xvfb server;
    DisplayPtr display = server.open();
    const std::string name = server.display_name();
    const pid_t pid = server.pid();
    server.kill();
    EXPECT_FALSE(server.running());
    // The open connection reads end of file; no new one can be made.
    pollfd fd{ConnectionNumber(display.get()), POLLIN, 0};
    // The killed server's socket becomes readable, and peeking it yields 0 bytes, meaning end of
    // file.
    ASSERT_EQ(poll(&fd, 1, 5000), 1);
    char byte;
    EXPECT_EQ(recv(fd.fd, &byte, 1, MSG_PEEK), 0);
    // Its lock is gone (another test's server may take the number at once,
    // so a new connection by name could reach that one instead).
    std::ifstream lock("/tmp/.X" + name.substr(1) + "-lock");
    pid_t holder = 0;
    if (lock >> holder) {
        EXPECT_NE(holder, pid);
    }
    XSync(display.get(), False);  // a dead connection must not end the test process
}

// A test client on its own server, its window found through the probe.
struct ClientOnServer {
    // Declared before probe, which is built from the server's display name, so the order of these
    // members matters.
    Xvfb server;
    Probe probe{server.display_name()};
    std::unique_ptr<Process> client;
    Window window = None;

    explicit ClientOnServer(std::vector<std::string> args) {
        SpawnOptions options;
        options.argv = {QOR_TEST_CLIENT_PATH};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        options.env = {server.display_env()};
        client = Process::start(options);
        if (!client->wait_output_contains("MapNotify", Stream::Stdout, 10s))
            throw std::runtime_error("client never mapped: " + client->stdout_text() + client->stderr_text());
        // The window id is read in hex from just after "window=" (7 characters). stoul stops at
        // the first character that is not a hex digit.
        window = std::stoul(client->stdout_text().substr(client->stdout_text().find("window=") + 7), nullptr, 16);
    }
};

TEST(Client, PropertiesAndHintsReachTheServer) {
    TempDir dir;
    // The spec file is read as extra options: the comment line is skipped and the normal hints
    // come from it.
    auto spec = dir.write_file("client.spec", "# hints from a file\n--normal-hints min=10x20,gravity=South\n");
    ClientOnServer setup({"--name", "harness client", "--class", "probe,Probe", "--geometry", "120x80+30+40", "--hints",
                          "input=0,state=iconic", "--prop", "QOR_BEFORE:STRING:8:one\\0two", "--prop-after",
                          "QOR_AFTER:ATOM:32:WM_DELETE_WINDOW,self,-7", "--spec", spec.string()});
    Probe& probe = setup.probe;
    ASSERT_EQ(probe.find_named("harness client"), setup.window);

    auto node = probe.window(setup.window);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->map_state, IsViewable);
    EXPECT_EQ(node->parent, probe.root());
    // With no window manager, the window stays where it asked to be, on the root window.
    EXPECT_EQ(std::vector<int>({node->x, node->y, node->width, node->height}), std::vector<int>({30, 40, 120, 80}));
    auto tree = probe.tree();
    EXPECT_TRUE(std::any_of(tree.begin(), tree.end(), [&](const WindowNode& top) { return top.id == setup.window; }));

    auto before = probe.property(setup.window, "QOR_BEFORE");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->type_name, "STRING");
    // Seven bytes, the NUL included. WM_CLASS gets "probe,Probe" as two NUL-terminated strings: 12
    // bytes.
    EXPECT_EQ(before->text, std::string("one\0two", 7));
    EXPECT_EQ(probe.property(setup.window, "WM_CLASS")->text, std::string("probe\0Probe\0", 12));

    // QOR_AFTER is set only after the window is mapped, so it may not exist yet when MapNotify is
    // seen.
    ASSERT_TRUE(wait_until([&] { return probe.property(setup.window, "QOR_AFTER").has_value(); }, 5s));
    auto after = probe.property(setup.window, "QOR_AFTER");
    EXPECT_EQ(after->format, 32);
    EXPECT_EQ(after->items, std::vector<long>({static_cast<long>(probe.atom("WM_DELETE_WINDOW")),
                                               static_cast<long>(setup.window), -7}));

    auto hints = probe.property(setup.window, "WM_HINTS");
    ASSERT_TRUE(hints && hints->items.size() >= 3);
    // WM_HINTS begins with its flags word, followed by input (0) and initial_state (Iconic).
    EXPECT_EQ(hints->items[0], InputHint | StateHint);
    EXPECT_EQ(hints->items[1], 0);
    EXPECT_EQ(hints->items[2], IconicState);
    auto normal = probe.property(setup.window, "WM_NORMAL_HINTS");
    ASSERT_TRUE(normal && normal->items.size() >= 18);
    // In WM_NORMAL_HINTS, items 5 and 6 are the minimum width and height and item 17 is the window
    // gravity, after the flags and the four old position and size fields.
    EXPECT_EQ(normal->items[0], PMinSize | PWinGravity);
    EXPECT_EQ(normal->items[5], 10);
    EXPECT_EQ(normal->items[6], 20);
    EXPECT_EQ(normal->items[17], SouthGravity);

    EXPECT_FALSE(probe.wm_state(setup.window));  // no window manager here
    EXPECT_FALSE(probe.property(setup.window, "QOR_NEVER_SET"));
    EXPECT_FALSE(probe.window(0x7fffffff));  // a vanished window is absent, not fatal

    // The client is expected to leave with status 0 on SIGTERM and to print why it exits.
    setup.client->send_signal(SIGTERM);
    ASSERT_TRUE(setup.client->wait_exit(5s));
    EXPECT_EQ(setup.client->exit_status(), 0);
    EXPECT_NE(setup.client->stdout_text().find("Exiting reason=SIGTERM"), std::string::npos);
}

TEST(Client, BadOptionsAreRefused) {
    const std::vector<std::string> bad[] = {
        {"--prop", "NAME:STRING:8"},  {"--prop", "NAME:STRING:12:x"},  {"--hints", "colour=1"},
        {"--normal-hints", "min=10"}, {"--spec", "/nonexistent/spec"}, {"--frobnicate"},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args.back());
        SpawnOptions options{.argv = {QOR_TEST_CLIENT_PATH}};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        // DISPLAY is unset, so each run fails while reading its options and not while connecting.
        // Exit status 2 and the program-name prefix on stderr are required.
        options.unset_env = {"DISPLAY"};
        RunResult result = run(options, 10s);
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_NE(result.stderr_text.find("qor_test_client: "), std::string::npos);
    }
}

TEST(Input, DrivesTheClientEvenDuringAServerGrab) {
    ClientOnServer setup({"--name", "input target", "--geometry", "100x100+50+50"});
    XTestInput input(setup.server.display_name());
    Process& client = *setup.client;

    DisplayPtr grabber = setup.server.open();
    // Focus is set from a second connection so that the client's key events have a target.
    XSetInputFocus(grabber.get(), setup.window, RevertToPointerRoot, CurrentTime);
    XSync(grabber.get(), False);
    EXPECT_EQ(setup.probe.focus(), setup.window);
    ASSERT_TRUE(client.wait_output_contains("FocusIn", Stream::Stdout, 5s));

    // The grab is held over all the fake input, so the client only gets the events if XTest input
    // gets past a server grab.
    XGrabServer(grabber.get());
    XSync(grabber.get(), False);
    // Only output written after this point counts, so earlier focus and map events cannot satisfy
    // the checks.
    std::size_t mark = client.stdout_text().size();
    input.move_pointer(60, 70);
    input.click(Button1);
    input.tap_key(XK_a, {XK_Shift_L});
    KeyCode f15 = input.map_keysym(XK_F15);
    EXPECT_NE(f15, 0);
    // Mapping the same keysym a second time returns the same keycode and does not take a new one.
    EXPECT_EQ(input.map_keysym(XK_F15), f15);
    input.tap_key(XK_F15);
    XUngrabServer(grabber.get());
    XSync(grabber.get(), False);

    EXPECT_TRUE(client.wait_output_contains("ButtonPress window=0x", Stream::Stdout, 5s, mark));
    // The pointer moved to 60,70 over a window at 50,50, which is 10,20 in the window's own
    // coordinates.
    EXPECT_TRUE(client.wait_output_contains("button=1 state=0x0 x=10 y=20", Stream::Stdout, 5s, mark));
    // state 0x1 is ShiftMask, held down by the Shift_L tap.
    EXPECT_TRUE(client.wait_output_contains("keysym=a state=0x1", Stream::Stdout, 5s, mark));
    EXPECT_TRUE(client.wait_output_contains("keysym=F15 state=0x0", Stream::Stdout, 5s, mark));
    EXPECT_THROW(input.keycode(XK_F35), std::runtime_error);
}

// How many of this process's sockets hold data their peer has not read.
int sockets_with_unread_data() {
    int count = 0;
    // Descriptors 0 to 1023 are scanned. An fd that is not a socket fails the ioctl and is
    // skipped.
    for (int fd = 0; fd < 1024; ++fd) {
        int unread = 0;
        if (ioctl(fd, SIOCOUTQ, &unread) == 0 && unread > 0) ++count;
    }
    return count;
}

// A connection the server leaves unserved (here: the server is stopped
// until the input has gone on to a spare) is served again once the server
// comes back, and from then on serves as a spare itself: input that is held
// up more times than there are spares still gets through.
TEST(Input, ConnectionsLeftUnservedServeAgainOnceTheServerComesBack) {
    ClientOnServer setup({"--name", "input target", "--geometry", "100x100+50+50"});
    XTestInput input(setup.server.display_name());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The server is stopped each round, so the input's connection goes unserved until the test
        // resumes it.
        kill(setup.server.pid(), SIGSTOP);
        ASSERT_TRUE(
            wait_until([&] { return proc_state("/proc/" + std::to_string(setup.server.pid()) + "/stat") == 'T'; }, 5s));
        // The move runs on its own thread because it cannot finish while the server is stopped.
        std::thread sender([&] { EXPECT_NO_THROW(input.move_pointer(60 + round, 70)); });
        // The first connection's request and then the spare's are waiting.
        const bool both_sent = wait_until([] { return sockets_with_unread_data() >= 2; }, 20s);
        // The server is resumed and the thread joined before the assert, so a failed wait cannot
        // leave the server stopped or the thread running.
        kill(setup.server.pid(), SIGCONT);
        sender.join();
        ASSERT_TRUE(both_sent);
        Window root = None, child = None;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer(setup.probe.display(), DefaultRootWindow(setup.probe.display()), &root, &child, &x, &y, &wx, &wy,
                      &mask);
        // The pointer is at this round's position, so the move got through even though it was held
        // up.
        EXPECT_EQ(x, 60 + round);
        EXPECT_EQ(y, 70);
    }
}

TEST(Probe, SeesARedirectHolderAndBells) {
    Xvfb server;
    Probe probe(server.display_name());
    EXPECT_FALSE(probe.substructure_redirect_held());
    EXPECT_FALSE(probe.substructure_redirect_held());  // and it let go again

    DisplayPtr manager = server.open();
    // Taking SubstructureRedirect on the root is what a window manager does, and the probe must
    // now see it held.
    XSelectInput(manager.get(), DefaultRootWindow(manager.get()), SubstructureRedirectMask);
    XSync(manager.get(), False);
    EXPECT_TRUE(probe.substructure_redirect_held());

    BellCounter bells(server.display_name());
    EXPECT_EQ(bells.count(), 0);
    XBell(manager.get(), 0);
    XBell(manager.get(), 0);
    // The flush sends both bells, which are then counted through the counter's own connection.
    XFlush(manager.get());
    EXPECT_TRUE(bells.wait_for(2, 5s));
    EXPECT_EQ(bells.count_after(manager.get()), 2);
}

}  // namespace
}  // namespace qortest

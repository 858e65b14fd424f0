// zqsh against the fake remote-shell daemon: the command, its properties
// and environment, the exit status, signals and host commands.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <poll.h>
#include <filesystem>

#include "tests/zqsh/zqsh_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

namespace zqshtest {
namespace {

// Appends each word followed by its own NUL, so {"cat", "a b", ""} becomes "cat\0a b\0\0". An
// empty word still adds one NUL, which lets the tests compare the ARG property byte for byte,
// trailing empty arguments included.
std::string Nul(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += w + '\0';
    return out;
}

// Reads into a zeroed buffer and passes one less than its size, so a final NUL stays even if
// gethostname truncates the name without terminating it; the result is the expected VRNZQ_HOST
// value.
std::string HostName() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

// The daemon, not zqsh, runs the command and gets status 7. zqsh exits only when the daemon sends
// EXIT, and its own status is the word in that message; the empty stderr shows that a normal run
// prints nothing.
TEST(ZqshSession, RunsTheCommandThroughTheDaemonAndExitsWithItsStatus) {
    ZqshFixture fx;
    auto zqsh = fx.Start({"sh", "-c", "exit 7"}, {"PATH=/usr/bin:/bin"});
    auto session = fx.daemon().WaitForSession();
    ASSERT_TRUE(session) << zqsh->stderr_text();
    int status = fx.daemon().RunCommand(*session);
    EXPECT_EQ(status, 7);
    fx.daemon().SendExit(session->window, status);
    ASSERT_TRUE(zqsh->wait_exit(10s));
    EXPECT_EQ(zqsh->exit_status(), 7) << zqsh->stderr_text();
    EXPECT_EQ(zqsh->stderr_text(), "");
}

// In the cases below, words 0 through 255 pass through unchanged, while 256, -1 and 0x7FFFFFFF all
// give 255. The value is therefore not reduced modulo 256, which would turn 256 into 0.
TEST(ZqshSession, ExitWordBecomesTheExitStatusAndOutOfRangeGives255) {
    struct Case {
        long word;
        int status;
    } cases[] = {{0, 0}, {1, 1}, {255, 255}, {256, 255}, {-1, 255}, {0x7FFFFFFF, 255}};
    ZqshFixture fx;
    // One fixture serves every case; each iteration ends zqsh with EXIT before the next
    // WaitForSession, so a session from an earlier case cannot be mistaken for the next one.
    for (const Case& c : cases) {
        auto zqsh = fx.Start({"true"});
        auto session = fx.daemon().WaitForSession();
        ASSERT_TRUE(session) << zqsh->stderr_text();
        fx.daemon().SendExit(session->window, c.word);
        ASSERT_TRUE(zqsh->wait_exit(10s));
        EXPECT_EQ(zqsh->exit_status(), c.status) << "EXIT word " << c.word;
    }
}

// The cases show options before the command being stripped from ARG and CMD. LCK is a single NUL.
// OPT depends on the options: none gives 0, "-console -d" gives 6 and "-n -nohome" gives 8.
TEST(ZqshSession, PropertiesCarryTheCommandArgumentsOptionsAndLock) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> words;  // ARG
        long opt;
    } cases[] = {
        {{"ls"}, {"ls"}, 0},
        {{"-console", "-d", "cat", "-n", "a b", ""}, {"cat", "-n", "a b", ""}, 6},
        {{"-n", "-nohome", "echo", "x"}, {"echo", "x"}, 8},
    };
    ZqshFixture fx;
    for (const Case& c : cases) {
        auto zqsh = fx.Start(c.args);
        auto session = fx.daemon().WaitForSession();
        ASSERT_TRUE(session) << zqsh->stderr_text();
        // ARG holds the command and every argument, NUL-joined, while CMD holds the first word
        // alone with its NUL.
        EXPECT_EQ(session->arg, Nul(c.words));
        EXPECT_EQ(session->cmd, c.words[0] + '\0');
        EXPECT_EQ(session->lck, std::string(1, '\0'));
        EXPECT_EQ(session->opt, c.opt);
        fx.daemon().SendExit(session->window, 0);
        ASSERT_TRUE(zqsh->wait_exit(10s));
    }
}

TEST(ZqshSession, DisplayOptionSetsBitOneAndDisplayInTheEnvironment) {
    ZqshFixture fx;
    std::string name = fx.tcp_display() + ".0";
    auto zqsh = fx.Start({"-display", name, "true"}, {"DISPLAY=nowhere:9"});
    auto session = fx.daemon().WaitForSession();
    ASSERT_TRUE(session) << zqsh->stderr_text();
    EXPECT_EQ(session->opt, 1);
    EXPECT_EQ(session->Env("DISPLAY"), name);  // the screen number is kept
    fx.daemon().SendExit(session->window, 0);
    ASSERT_TRUE(zqsh->wait_exit(10s));
}

TEST(ZqshSession, EnvironmentPropertyByteForByte) {
    ZqshFixture fx;
    qortest::TempDir dir;
    ZqshOptions options;
    // Pairs are split on both space and tab, and each only at its first '=', so BETA keeps the
    // value "two=2".
    options.args = {"-zqenv", "ALPHA=1 \tBETA=two=2", "prog"};
    // The drive-letter paths in HOME and VRNZQ_HOME are expected back as "/D/Users/me" and
    // "/C/h/q": the drive letter becomes the first path component and backslashes become slashes.
    options.env = {"DISPLAY=" + fx.tcp_display(), "HOME=D:\\Users\\me", "KEEP=x", "VRNZQ_HOME=C:\\h\\q"};
    // A fresh working directory gives VRNZQ_CWD a known value.
    options.cwd = dir.path().string();
    auto zqsh = fx.Start(options);
    auto session = fx.daemon().WaitForSession();
    ASSERT_TRUE(session) << zqsh->stderr_text();
    // canonical resolves any symlinks in the temporary path, and "/C" is prepended to match the
    // form the test expects for VRNZQ_CWD.
    std::string cwd = "/C" + std::filesystem::canonical(dir.path()).string();
    // Order matters: inherited variables come first in their given order, then the -zqenv pairs,
    // then the variables zqsh adds, ending with VRNZQ_CWD.
    EXPECT_EQ(session->EnvList(), (std::vector<std::string>{
                                      "DISPLAY=" + fx.tcp_display(), "HOME=/D/Users/me", "KEEP=x", "VRNZQ_HOME=/C/h/q",
                                      "ALPHA=1", "BETA=two=2", "VRNZQ_ZQSH_WID=" + std::to_string(session->window),
                                      "VRNZQ_ACCESS=1", "ZQSH_VERSION=2", "VRNZQ_HOST=" + HostName(),
                                      "VRNZQ_HOST_ADDRESS=127.0.0.1", "VRNZQ_HOST_TYPE=nt", "VRNZQ_CWD=" + cwd}));
    fx.daemon().SendExit(session->window, 0);
    ASSERT_TRUE(zqsh->wait_exit(10s));
}

TEST(ZqshSession, HostVariablesAlreadySetOrForeignHostTypeStayAsTheyAre) {
    ZqshFixture fx;
    // Variables already present keep their values. With VRNZQ_HOST_TYPE=unix no VRNZQ_HOST is
    // added. With -nohome, HOME stays "C:\home" instead of being rewritten the way the previous
    // test rewrites it.
    auto zqsh = fx.Start({"-nohome", "prog"}, {"VRNZQ_HOST_ADDRESS=10.1.2.3", "VRNZQ_HOST_TYPE=unix",
                                               "VRNZQ_CWD=C:\\keep", "HOME=C:\\home"});
    auto session = fx.daemon().WaitForSession();
    ASSERT_TRUE(session) << zqsh->stderr_text();
    EXPECT_EQ(session->Env("VRNZQ_HOST"), std::nullopt);
    EXPECT_EQ(session->Env("VRNZQ_HOST_ADDRESS"), "10.1.2.3");
    EXPECT_EQ(session->Env("VRNZQ_HOST_TYPE"), "unix");
    EXPECT_EQ(session->Env("VRNZQ_CWD"), "C:\\keep");
    EXPECT_EQ(session->Env("HOME"), "C:\\home");
    fx.daemon().SendExit(session->window, 0);
    ASSERT_TRUE(zqsh->wait_exit(10s));
}

TEST(ZqshSession, HomeIsBuiltFromTheWindowsVariablesWhenUnset) {
    ZqshFixture fx;
    auto zqsh = fx.Start({"prog"}, {"HOMEDRIVE=E:", "HOMESHARE=\\\\server\\share", "USERNAME=ann"});
    auto session = fx.daemon().WaitForSession();
    ASSERT_TRUE(session) << zqsh->stderr_text();
    // With HOME unset, the expected value combines the drive letter from HOMEDRIVE, "share" (the
    // last part of HOMESHARE) and USERNAME.
    EXPECT_EQ(session->Env("HOME"), "/E/share/ann");
    fx.daemon().SendExit(session->window, 0);
    ASSERT_TRUE(zqsh->wait_exit(10s));
}

TEST(ZqshSession, AccessCodesFromOptionsEnvironmentAndRootProperty) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> env;
        bool szq_property;
        std::string access;
        bool host, address;
        std::string complaint;
    } cases[] = {
        {{"-access", "nfs", "p"}, {}, false, "1", true, true, ""},
        {{"-access", "tftp", "p"}, {}, false, "2", true, true, ""},
        {{"-access", "nfs/tftp", "p"}, {}, false, "6", true, true, ""},
        {{"-access", "NFS", "p"},
         {},
         false,
         "0",
         true,
         true,
         "bad access setting \"NFS\", legal values are \"tftp\" \"nfs\" \"nfs/tftp\" \"dap\" \"szq\" "
         "\"zqsh\" \n"},
        {{"p"}, {"VRNZQ_ACCESS=dap"}, false, "5", true, false, ""},
        {{"p"}, {}, false, "1", true, true, ""},
        {{"p"}, {}, true, "8", false, false, ""},
        {{"-access", "szq", "p"}, {}, false, "8", false, false, ""},
    };
    ZqshFixture fx;
    // The daemon's own connection writes the root property, so it is in place on the server before
    // zqsh starts and looks it up.
    Display* dpy = fx.daemon().display();
    Atom address = fx.daemon().atom("_VRN_SZQ_ADDRESS");
    for (const Case& c : cases) {
        // The root property names the display's part after the last ':'.
        if (c.szq_property) {
            // display_number drops the leading ':' of the display name, so ":3" is written as "3".
            std::string number = fx.display_number();
            XChangeProperty(dpy, DefaultRootWindow(dpy), address, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(number.data()), static_cast<int>(number.size()));
        } else {
            // Deleting the property in the other cases keeps one case's property from leaking into
            // the next.
            XDeleteProperty(dpy, DefaultRootWindow(dpy), address);
        }
        // Sync makes the server apply the change before zqsh is started, so zqsh cannot read the
        // root window too early.
        fx.daemon().Sync();
        auto zqsh = fx.Start(c.args, c.env);
        auto session = fx.daemon().WaitForSession();
        ASSERT_TRUE(session) << zqsh->stderr_text();
        // c.args[0] labels a failure with its case. With the root property present, or with
        // -access szq, the expected code is 8 and neither host variable is added; VRNZQ_ACCESS=dap
        // keeps VRNZQ_HOST but drops the address.
        EXPECT_EQ(session->Env("VRNZQ_ACCESS"), c.access) << c.args[0];
        EXPECT_EQ(session->Env("VRNZQ_HOST").has_value(), c.host) << c.args[0];
        EXPECT_EQ(session->Env("VRNZQ_HOST_ADDRESS").has_value(), c.address) << c.args[0];
        fx.daemon().SendExit(session->window, 0);
        ASSERT_TRUE(zqsh->wait_exit(10s));
        // stderr is read only after exit so the whole complaint is there. Uppercase "NFS" is
        // rejected, yet zqsh still runs, with code "0".
        EXPECT_EQ(zqsh->stderr_text(), c.complaint);
    }
}

TEST(ZqshSession, UsageErrorsExitOneBeforeTheDisplayOpens) {
    // Every case exits 1 while DISPLAY names a port where nothing listens, so these errors are
    // found before any connection is tried. "-x" prints the usage text alone, without a
    // usage-error line.
    const std::string usage = Usage();
    const std::string p = ZQSH_PATH;
    struct Case {
        std::vector<std::string> args;
        std::string text;
    } cases[] = {
        {{"-display"}, p + " : usage error : Missing display argument\n" + usage},
        {{"-access"}, p + " : usage error : Missing access argument\n" + usage},
        {{"-timeout"}, p + " : usage error : Missing 'timeout' argument\n" + usage},
        {{"-zqenv"}, p + " : usage error : Missing zqenv argument\n" + usage},
        {{"-zqenv", "A=1 B", "ls"}, p + " : usage error : Missing '=' in zqenv argument\n" + usage},
        {{"-timeout", "soon", "ls"}, p + " : usage error : Bad 'timeout' argument\n" + usage},
        {{"-timeout", "-5", "ls"}, p + " : usage error : Bad 'timeout' argument\n" + usage},
        {{"-x", "ls"}, usage},
    };
    for (const Case& c : cases) {
        qortest::SpawnOptions spawn;
        spawn.argv = {ZQSH_PATH};
        // zqsh is run directly, not through the fixture, because these cases need no server or
        // daemon.
        spawn.argv.insert(spawn.argv.end(), c.args.begin(), c.args.end());
        spawn.env = {"DISPLAY=127.0.0.1:65001"};  // nothing listens there
        auto result = qortest::run(spawn, 10s);
        EXPECT_EQ(result.exit_status, 1) << c.args[0];
        EXPECT_EQ(result.stderr_text, c.text) << c.args[0];
    }
}

TEST(ZqshSession, MissingCommandIsReportedAfterTheDisplayOpens) {
    ZqshFixture fx;
    // With "-d" but no command, the display opens first and only then is the missing command
    // reported.
    auto zqsh = fx.Start({"-d"});
    ASSERT_TRUE(zqsh->wait_exit(10s));
    EXPECT_EQ(zqsh->exit_status(), 1);
    EXPECT_EQ(zqsh->stderr_text(), std::string(ZQSH_PATH) + " : usage error : Missing command\n" + Usage());

    qortest::SpawnOptions spawn;
    // With no arguments and an unreachable display, the display failure comes first; rfind(..., 0)
    // == 0 tests only that stderr begins with it.
    spawn.argv = {ZQSH_PATH};
    spawn.env = {"DISPLAY=127.0.0.1:65001"};
    auto result = qortest::run(spawn, 10s);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.stderr_text.rfind("Cannot open display\n", 0), 0u) << result.stderr_text;
}

TEST(ZqshSession, NoDaemonOrAStaleDaemonWindowIsAFramedFatalError) {
    const std::string text =
        "\nFatal error!\nNo Zqshd window id property on the root window.\n"
        "Check to see that zqshd is running.\n"
        "For v6.1 servers, use the remote config. command \"start ZQSHD YES\".\n"
        "For earlier servers, use the remote config. command \"run_zqshd YES\".\n";
    ZqshFixture fx;
    // Destroying the fake daemon leaves no daemon window id on the root, which gives the first
    // framed error.
    fx.drop_daemon();
    auto zqsh = fx.Start({"ls"});
    ASSERT_TRUE(zqsh->wait_exit(10s));
    EXPECT_NE(zqsh->exit_status(), 0);
    EXPECT_EQ(zqsh->stderr_text(), text);

    // The property names a window that no longer exists.
    auto dpy = fx.xvfb().open();
    // A window created and destroyed at once yields an id that is known to be gone. Stored as
    // _VRN_ZQSHD_WID, it makes the property present but stale, and the test expects the same
    // framed text.
    Window gone = XCreateSimpleWindow(dpy.get(), DefaultRootWindow(dpy.get()), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(dpy.get(), gone);
    long id = static_cast<long>(gone);
    XChangeProperty(dpy.get(), DefaultRootWindow(dpy.get()), XInternAtom(dpy.get(), "_VRN_ZQSHD_WID", False),
                    XA_INTEGER, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&id), 1);
    XSync(dpy.get(), False);
    auto stale = fx.Start({"ls"});
    ASSERT_TRUE(stale->wait_exit(10s));
    EXPECT_NE(stale->exit_status(), 0);
    // A term signal of 0 means zqsh exited with a status of its own rather than being killed by a
    // signal.
    EXPECT_EQ(stale->term_signal(), 0);
    EXPECT_EQ(stale->stderr_text(), text);
}

TEST(ZqshSession, SignalsAreWrittenAsSigAndWaitForTheirDeletion) {
    ZqshFixture fx;
    auto zqsh = fx.Start({"sleep", "100"});
    auto session = fx.daemon().WaitForSession();
    ASSERT_TRUE(session) << zqsh->stderr_text();
    zqsh->send_signal(SIGINT);
    // keep=true leaves the SIG property in place, so zqsh sees the first signal as still pending.
    EXPECT_EQ(fx.daemon().WaitForSignal(session->window, 10s, /*keep=*/true), 2);
    // A second signal while the first is undeleted is held back.
    zqsh->send_signal(SIGTERM);
    fx.daemon().Sync();
    // After Sync, the one-second wait must still read 2: SIGTERM is held back while SIG holds
    // SIGINT's number.
    EXPECT_EQ(fx.daemon().WaitForSignal(session->window, 1s, true), 2);
    fx.daemon().DeleteSignal(session->window);
    // Deleting SIG releases the held signal; polling with 0ms waits then reads 15.
    EXPECT_TRUE(qortest::wait_until([&] { return fx.daemon().WaitForSignal(session->window, 0ms, true) == 15; }, 10s));
    fx.daemon().DeleteSignal(session->window);
    // Signals alone do not end zqsh; only EXIT does, here with status 130.
    EXPECT_TRUE(zqsh->running());
    fx.daemon().SendExit(session->window, 130);
    ASSERT_TRUE(zqsh->wait_exit(10s));
    EXPECT_EQ(zqsh->exit_status(), 130);
}

TEST(ZqshSession, HostCommandsStartDetachedWithTheirEnvironmentAndLeaveNoZombie) {
    ZqshFixture fx;
    qortest::TempDir dir;
    // The script prints its argument count, its first two arguments, HCVAR, VRNZQ_ACCESS or
    // "unset", and HOME. It writes to OUT.tmp and then moves the file, so OUT appears only when
    // complete and the existence wait never reads a partial file.
    auto script = dir.write_file("hc.sh",
                                 "#!/bin/sh\n"
                                 "printf '%s|' \"$#\" \"$1\" \"$2\" \"$HCVAR\" \"${VRNZQ_ACCESS-unset}\" "
                                 "\"$HOME\" > \"$OUT.tmp\"\n"
                                 "mv \"$OUT.tmp\" \"$OUT\"\n",
                                 std::filesystem::perms(0755));
    std::string out = (dir.path() / "out").string();
    auto zqsh = fx.Start({"sleep", "100"}, {"PATH=/usr/bin:/bin"});
    auto session = fx.daemon().WaitForSession();
    ASSERT_TRUE(session) << zqsh->stderr_text();
    // The last vector word "script one two&" has its trailing '&' dropped and is split into words,
    // giving $# = 2. The output shows the request's VRNZQ_ACCESS=7 replaced by "unset" (zqsh
    // started without it) and "/C/root" turned into "/root".
    fx.daemon().RequestHostCommand(
        session->window, {"HCVAR=hello", "VRNZQ_ACCESS=7", "OUT=" + out, "HOME=/C/root", "PATH=/usr/bin:/bin"},
        {"hostcmd", "-flag", script.string() + " one two&"}, "hostcmd");
    ASSERT_TRUE(qortest::wait_until([&] { return std::filesystem::exists(out); }, 10s)) << zqsh->stderr_text();
    EXPECT_EQ(ReadFile(out), "2|one|two|hello|unset|/root|");
    EXPECT_FALSE(fx.daemon().HostLockPresent(session->window));
    // ChildrenOf counts both running and zombie children, so first reaching 0 means each host
    // command was reaped or detached from zqsh.
    EXPECT_TRUE(qortest::wait_until([&] { return ChildrenOf(zqsh->pid()).first == 0; }, 10s))
        << "zombies: " << ChildrenOf(zqsh->pid()).second;

    // A separate "&" is dropped the same way; VRNZQ_ACCESS comes back as it
    // was when zqsh started.
    std::filesystem::remove(out);
    // This request carries only OUT, so HCVAR and HOME print empty, giving "1|a|||unset||".
    fx.daemon().RequestHostCommand(session->window, {"OUT=" + out}, {"hostcmd", script.string() + " a &"}, "hostcmd");
    ASSERT_TRUE(qortest::wait_until([&] { return std::filesystem::exists(out); }, 10s));
    EXPECT_EQ(ReadFile(out), "1|a|||unset||");

    // A program that cannot start is reported; an empty vector starts nothing.
    fx.daemon().RequestHostCommand(session->window, {}, {"hostcmd", "/nonexistent/prog x"}, "x");
    // The start failure is reported with the session's command name, "sleep", as its prefix.
    EXPECT_TRUE(zqsh->wait_output_contains("sleep: Program start failure.\n", qortest::Stream::Stderr, 10s));
    // A vector of options only starts nothing, yet the host lock must still be released.
    fx.daemon().RequestHostCommand(session->window, {}, {"hostcmd", "-only-options"}, "x");
    EXPECT_TRUE(qortest::wait_until([&] { return !fx.daemon().HostLockPresent(session->window); }, 10s));
    fx.daemon().SendExit(session->window, 0);
    ASSERT_TRUE(zqsh->wait_exit(10s));
    // The whole run adds exactly one line to stderr, and that failure does not change the exit
    // status.
    EXPECT_EQ(zqsh->stderr_text(), "sleep: Program start failure.\n");
    EXPECT_EQ(zqsh->exit_status(), 0);
}

TEST(ZqshSession, OriginalAccessVariableGoesBackToHostCommands) {
    ZqshFixture fx;
    qortest::TempDir dir;
    auto script =
        dir.write_file("hc.sh", "#!/bin/sh\nprintf '%s' \"$VRNZQ_ACCESS\" > \"$OUT.tmp\"; mv \"$OUT.tmp\" \"$OUT\"\n",
                       std::filesystem::perms(0755));
    std::string out = (dir.path() / "out").string();
    // -access nfs overrides the inherited VRNZQ_ACCESS=tftp for the session, which gets "1".
    auto zqsh = fx.Start({"-access", "nfs", "x"}, {"VRNZQ_ACCESS=tftp"});
    auto session = fx.daemon().WaitForSession();
    ASSERT_TRUE(session) << zqsh->stderr_text();
    EXPECT_EQ(session->Env("VRNZQ_ACCESS"), "1");
    // The request asks for VRNZQ_ACCESS=1, but the host command sees "tftp", the value zqsh
    // inherited at start.
    fx.daemon().RequestHostCommand(session->window, {"VRNZQ_ACCESS=1", "OUT=" + out}, {"h", script.string()}, "h");
    ASSERT_TRUE(qortest::wait_until([&] { return std::filesystem::exists(out); }, 10s));
    EXPECT_EQ(ReadFile(out), "tftp");
    fx.daemon().SendExit(session->window, 0);
    ASSERT_TRUE(zqsh->wait_exit(10s));
}

// SendEvent requests of every client, as the server received them, through
// the RECORD extension: the keep-alive goes to zqsh's own window, so no
// other client could see it otherwise.
class SentEvents {
public:
    // Two connections are needed: XRecordEnableContextAsync ties up data_ for recorded traffic, so
    // the context is created and later disabled over control_.
    explicit SentEvents(const std::string& display)
        : control_(qortest::open_display(display)), data_(qortest::open_display(display)) {
        XRecordRange* range = XRecordAllocRange();
        // The range covers only the core SendEvent request, so nothing else is recorded.
        range->core_requests.first = range->core_requests.last = X_SendEvent;
        XRecordClientSpec clients = XRecordAllClients;
        // XRecordAllClients records requests from every client, zqsh included.
        context_ = XRecordCreateContext(control_.get(), 0, &clients, 1, &range, 1);
        XFree(range);
        // The sync makes sure the context exists on the server before data_ enables it.
        XSync(control_.get(), False);
        // enabled_ stays false if context creation failed, and ok() reports that.
        enabled_ =
            context_ && XRecordEnableContextAsync(data_.get(), context_, Intercept, reinterpret_cast<XPointer>(this));
    }
    ~SentEvents() {
        if (!context_) return;
        // Disabling through control_ and then processing replies on data_ drains the last
        // intercepts before the context is freed.
        XRecordDisableContext(control_.get(), context_);
        XSync(control_.get(), False);
        if (enabled_) XRecordProcessReplies(data_.get());
        XRecordFreeContext(control_.get(), context_);
        XSync(control_.get(), False);
    }
    bool ok() const { return enabled_; }

    // Waits for a ClientMessage of `type` sent to `window`; its first word.
    std::optional<long> WaitFor(Window window, Atom type, std::chrono::milliseconds deadline) {
        auto until = std::chrono::steady_clock::now() + deadline;
        while (true) {
            XRecordProcessReplies(data_.get());
            for (const auto& [to, e] : sent_)
                if (to == window && e.u.u.type == ClientMessage && e.u.clientMessage.u.l.type == type)
                    return static_cast<long>(static_cast<int32_t>(e.u.clientMessage.u.l.longs0));
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left <= 0ms) return std::nullopt;
            pollfd p{ConnectionNumber(data_.get()), POLLIN, 0};
            // Waits for data on the connection for at most 100 ms at a time, so the deadline is
            // checked often.
            poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 100)));
        }
    }

private:
    static void Intercept(XPointer self, XRecordInterceptData* data) {
        auto* me = reinterpret_cast<SentEvents*>(self);
        // data_len counts 4-byte units, so only records long enough to hold a whole SendEvent
        // request are copied; memcpy avoids reading through an unaligned pointer.
        if (data->category == XRecordFromClient && data->data_len * 4 >= sz_xSendEventReq) {
            xSendEventReq request;
            std::memcpy(&request, data->data, sz_xSendEventReq);
            me->sent_.emplace_back(request.destination, request.event);
        }
        // Every intercept is freed, including those of categories that are skipped.
        XRecordFreeData(data);
    }

    qortest::DisplayPtr control_, data_;
    XRecordContext context_ = 0;
    bool enabled_ = false;
    std::vector<std::pair<Window, xEvent>> sent_;  // destination, event
};

// With -timeout 1 a time slice is 6 seconds: after one idle slice zqsh
// sends SIG with 0 to its own window, takes it back and runs on.
TEST(ZqshSession, IdleSliceSendsAKeepAliveToItself) {
    ZqshFixture fx;
    SentEvents sent(fx.tcp_display());
    // Without RECORD the keep-alive cannot be seen at all, so the test stops here.
    ASSERT_TRUE(sent.ok());
    auto zqsh = fx.Start({"-timeout", "1", "sleep", "100"});
    auto session = fx.daemon().WaitForSession();
    ASSERT_TRUE(session) << zqsh->stderr_text();
    // The 20-second bound leaves room for more than one 6-second slice before SIG with 0 is seen.
    EXPECT_EQ(sent.WaitFor(session->window, fx.daemon().atom("_VRN_ZQSH_SIG"), 20s), 0);
    EXPECT_TRUE(zqsh->running());
    fx.daemon().SendExit(session->window, 0);
    ASSERT_TRUE(zqsh->wait_exit(10s));
    EXPECT_EQ(zqsh->exit_status(), 0);
}

// Keeps an X server stopped (SIGSTOP) for the guard's life, so that
// nothing it would send reaches its clients; it runs on afterwards.
class StoppedServer {
public:
    // stopped_ is set only if SIGSTOP was delivered, so the destructor sends SIGCONT only to a
    // process it actually stopped.
    explicit StoppedServer(pid_t pid) : pid_(pid) { stopped_ = ::kill(pid_, SIGSTOP) == 0; }
    ~StoppedServer() {
        if (stopped_) ::kill(pid_, SIGCONT);
    }
    bool stopped() const { return stopped_; }

private:
    pid_t pid_;
    bool stopped_ = false;
};

// With -timeout 1 a slice is 6 seconds. When the X server stops answering,
// the keep-alive that zqsh sends itself after the first idle slice never
// comes back: zqsh exits with status 1 at the end of the eleventh idle
// slice (66 seconds), quietly. Ten slices (60 seconds) are not enough; the
// bound leaves half a slice for the time between zqsh's last wait starting
// and the server being stopped.
TEST(ZqshSession, KeepAliveThatNeverComesBackEndsItAfterElevenSlices) {
    ZqshFixture fx;
    auto zqsh = fx.Start({"-timeout", "1", "sleep", "100"});
    auto session = fx.daemon().WaitForSession();
    ASSERT_TRUE(session) << zqsh->stderr_text();
    // The WID message is zqsh's last start-up request: it now waits.
    StoppedServer stopped(fx.xvfb().pid());
    ASSERT_TRUE(stopped.stopped());
    const auto since = std::chrono::steady_clock::now();
    // 150 seconds comfortably covers the expected 66.
    ASSERT_TRUE(zqsh->wait_exit(150s));
    const auto waited = std::chrono::steady_clock::now() - since;
    EXPECT_EQ(zqsh->exit_status(), 1);
    // 63 seconds is eleven 6-second slices minus half a slice.
    EXPECT_GE(waited, 63s);
    EXPECT_EQ(zqsh->stderr_text(), "");
}

}  // namespace
}  // namespace zqshtest

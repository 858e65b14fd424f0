// Guards the harness itself: if these fail, every black-box test's verdict
// is in doubt.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace qortest {
namespace {

SpawnOptions shell(const std::string& script) {
    SpawnOptions options;
    options.argv = {"/bin/sh", "-c", script};
    return options;
}

std::string proc_status_field(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) return line.substr(field.size() + 1);
    return {};
}

TEST(Process, RunReturnsOutputAndStatus) {
    struct Case {
        std::string script;
        bool merge;
        int status;
        std::string out, err;
    };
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
    std::string big(1 << 20, 'x');  // larger than a pipe buffer
    SpawnOptions options{.argv = {"wc", "-c"}};
    options.stdin_data = big;
    EXPECT_EQ(run(options, 10s).stdout_text, std::to_string(big.size()) + "\n");

    setenv("QORTEST_INHERITED", "parent", 1);
    setenv("QORTEST_DROPPED", "parent", 1);
    options = shell("echo \"$QORTEST_INHERITED/${QORTEST_DROPPED-unset}/$QORTEST_SET\"; pwd");
    options.env = {"QORTEST_SET=child", "QORTEST_INHERITED=over"};
    options.unset_env = {"QORTEST_DROPPED"};
    options.cwd = "/";
    EXPECT_EQ(run(options, 10s).stdout_text, "over/unset/child\n/\n");
    unsetenv("QORTEST_INHERITED");
    unsetenv("QORTEST_DROPPED");
}

TEST(Process, ChildStartsWithDefaultSignalsAndOnlyStandardDescriptors) {
    // What a background shell does to its children, undone by the harness.
    sigset_t blocked, old_mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &old_mask);
    auto old_int = signal(SIGINT, SIG_IGN);
    auto old_quit = signal(SIGQUIT, SIG_IGN);
    int stray = open("/dev/null", O_RDONLY);  // deliberately inheritable

    auto process = Process::start(SpawnOptions{.argv = {"sleep", "30"}});

    signal(SIGINT, old_int);
    signal(SIGQUIT, old_quit);
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    close(stray);

    const pid_t pid = process->pid();
    EXPECT_EQ(proc_status_field(pid, "SigIgn"), "\t0000000000000000");
    EXPECT_EQ(proc_status_field(pid, "SigBlk"), "\t0000000000000000");
    EXPECT_EQ(getsid(pid), pid);
    EXPECT_EQ(access(("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(stray)).c_str(), F_OK), -1);

    process->send_signal(SIGINT);
    ASSERT_TRUE(process->wait_exit(5s));
    EXPECT_EQ(process->exit_status(), -1);
    EXPECT_EQ(process->term_signal(), SIGINT);
}

TEST(Process, OutputIsVisibleWhileRunning) {
    auto process = Process::start(shell("echo ready; echo warn >&2; exec sleep 30"));
    EXPECT_TRUE(process->wait_output_contains("ready", Stream::Stdout, 5s));
    EXPECT_TRUE(process->wait_output_contains("warn", Stream::Stderr, 5s));
    EXPECT_FALSE(process->wait_output_contains("ready", Stream::Stdout, 50ms, 1));
    EXPECT_TRUE(process->running());
    EXPECT_THROW(process->exit_status(), std::logic_error);
}

TEST(Process, DeadlinesEndRunawayPrograms) {
    RunResult result = run(shell("echo started; exec sleep 30"), 200ms);
    EXPECT_TRUE(result.timed_out);
    EXPECT_EQ(result.exit_status, -1);
    EXPECT_EQ(result.term_signal, SIGKILL);
    EXPECT_EQ(result.stdout_text, "started\n");
}

TEST(Process, DestructorKillsTheWholeGroup) {
    pid_t grandchild = 0;
    {
        auto process = Process::start(shell("sleep 300 & echo $!; wait"));
        ASSERT_TRUE(process->wait_output_contains("\n", Stream::Stdout, 5s));
        grandchild = std::stoi(process->stdout_text());
    }
    // Gone, or a zombie waiting for a reaper that is not the test.
    EXPECT_TRUE(wait_until([&] {
        std::string state = proc_status_field(grandchild, "State");
        return state.empty() || state.find('Z') != std::string::npos;
    }, 5s));
}

TEST(Process, StartFailuresAreReportedClearly) {
    EXPECT_THROW(Process::start(SpawnOptions{.argv = {"qortest-no-such-program"}}), std::runtime_error);
    EXPECT_THROW(Process::start(SpawnOptions{.argv = {"/nonexistent/program"}}), std::runtime_error);
    SpawnOptions bad_cwd = shell("true");
    bad_cwd.cwd = "/nonexistent";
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
    EXPECT_EQ(result.stdout_text.find("\n2:"), std::string::npos) << result.stdout_text;
}

TEST(Wait, ReturnsAsSoonAsTheConditionHoldsAndFalseAtTheDeadline) {
    int calls = 0;
    EXPECT_TRUE(wait_until([&] { return ++calls == 3; }, 5s, 1ms));
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(wait_until([] { return false; }, 30ms));
}

TEST(Xvfb, StartsAtTheRequestedDepth) {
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
    server.kill();
    EXPECT_FALSE(server.running());
    // The open connection reads end of file; no new one can be made.
    pollfd fd{ConnectionNumber(display.get()), POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, 5000), 1);
    char byte;
    EXPECT_EQ(recv(fd.fd, &byte, 1, MSG_PEEK), 0);
    EXPECT_THROW(open_display(name), std::runtime_error);
    XSync(display.get(), False);  // a dead connection must not end the test process
}

}  // namespace
}  // namespace qortest

// The life of the real qorwm on a private X server: it refuses to run beside
// another window manager, holds the root while it runs, and gives the root
// back on every way out (signals, quit requests, a lost server); a restart
// request runs it again in the same process.
#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>
#include <iterator>

#include "tests/support/probes.h"
#include "tests/wm/qorwm_session.h"

namespace {

using namespace std::chrono_literals;
using namespace qorwm_test;

size_t open_descriptors(pid_t pid) {
    std::error_code error;
    auto entries = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
    return static_cast<size_t>(std::distance(entries, std::filesystem::directory_iterator()));
}

class QorwmLifecycle : public testing::Test {
protected:
    qortest::Xvfb server;
    qortest::DisplayPtr display = server.open();

    // Started and seen to hold the root.
    std::unique_ptr<qortest::Process> start_running(std::vector<std::string> options = {}) {
        auto wm = start_qorwm(server, std::move(options));
        EXPECT_TRUE(wait_running(display.get())) << wm->stderr_text();
        return wm;
    }

    // Exited with `status`, the root free again and the property gone.
    void expect_clean_exit(qortest::Process& wm, int status) {
        ASSERT_TRUE(wm.wait_exit(20s));
        EXPECT_EQ(wm.exit_status(), status) << wm.stderr_text();
        EXPECT_FALSE(root_redirect_taken(display.get()));
        EXPECT_EQ(running_wm_window(display.get()), None);
    }
};

TEST_F(QorwmLifecycle, RunsAloneHoldingTheRoot) {
    auto wm = start_running();
    EXPECT_TRUE(wm->running());
    EXPECT_EQ(wm->stderr_text(), "");
}

TEST_F(QorwmLifecycle, OwnWindowIsLabelled) {
    auto wm = start_running();
    Window own = running_wm_window(display.get());
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(display.get(), own, &hint));
    EXPECT_STREQ(hint.res_name, "qorwm");
    EXPECT_STREQ(hint.res_class, "QORwm");
    XFree(hint.res_name);
    XFree(hint.res_class);
}

TEST_F(QorwmLifecycle, SecondInstanceIsRefused) {
    auto first = start_running();
    auto second = start_qorwm(server);
    ASSERT_TRUE(second->wait_exit(20s));
    EXPECT_EQ(second->exit_status(), 1);
    EXPECT_EQ(second->stderr_text(), "%WM-F-ALREADY, window manager is already running\n");
    EXPECT_TRUE(first->running());
    EXPECT_TRUE(root_redirect_taken(display.get()));
}

TEST_F(QorwmLifecycle, RefusesToRunBesideAnotherWindowManager) {
    qortest::SpawnOptions spawn;
    spawn.argv = {"twm", "-f", "/dev/null"};
    spawn.env = {server.display_env(), "HOME=/nonexistent"};
    auto twm = qortest::Process::start(spawn);
    ASSERT_TRUE(qortest::wait_until([&] { return root_redirect_taken(display.get()); }, 20s));

    auto wm = start_qorwm(server);
    ASSERT_TRUE(wm->wait_exit(20s));
    EXPECT_EQ(wm->exit_status(), 1);
    EXPECT_EQ(wm->stderr_text(), "%WM-F-ALREADY, window manager is already running\n");
    EXPECT_TRUE(twm->running());
    // Nothing of ours was left behind: the pointer is free to grab.
    Window root = DefaultRootWindow(display.get());
    EXPECT_EQ(XGrabPointer(display.get(), root, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    XUngrabPointer(display.get(), CurrentTime);
}

class QuitSignal : public QorwmLifecycle, public testing::WithParamInterface<int> {};

TEST_P(QuitSignal, GivesTheRootBackAndExitsZero) {
    auto wm = start_running();
    wm->send_signal(GetParam());
    expect_clean_exit(*wm, 0);
    // Another window manager can start now.
    auto next = start_running();
    EXPECT_TRUE(next->running());
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, testing::Values(SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(QorwmLifecycle, SignalIgnoredAtStartStaysIgnored) {
    // A background shell hands its children TERM ignored; the window manager keeps it so.
    qortest::SpawnOptions spawn;
    spawn.argv = {"/bin/sh", "-c", "trap '' TERM; exec \"$0\"", QORWM_PATH};
    spawn.env = {server.display_env(), "HOME=/nonexistent"};
    auto wm = qortest::Process::start(spawn);
    ASSERT_TRUE(wait_running(display.get()));
    wm->send_signal(SIGTERM);
    EXPECT_TRUE(still_managing(display.get()));
    send_wm_request(display.get(), running_wm_window(display.get()), "_QOR_WM_PROTOCOLS", "_QOR_WM_QUIT");
    expect_clean_exit(*wm, 0);
}

TEST_F(QorwmLifecycle, InterruptWithoutADialogueLeavesItRunning) {
    auto wm = start_running();
    wm->send_signal(SIGINT);
    EXPECT_TRUE(still_managing(display.get()));
    send_wm_request(display.get(), running_wm_window(display.get()), "_QOR_WM_PROTOCOLS", "_QOR_WM_QUIT");
    expect_clean_exit(*wm, 0);
    EXPECT_EQ(wm->stderr_text(), "");
}

struct QuitRequest {
    const char* type;
    const char* request;
};

class QuitMessage : public QorwmLifecycle, public testing::WithParamInterface<QuitRequest> {};

TEST_P(QuitMessage, EndsTheWindowManager) {
    auto wm = start_running();
    send_wm_request(display.get(), running_wm_window(display.get()), GetParam().type, GetParam().request);
    expect_clean_exit(*wm, 0);
}

INSTANTIATE_TEST_SUITE_P(Requests, QuitMessage,
                         testing::Values(QuitRequest{"_QOR_WM_PROTOCOLS", "_QOR_WM_QUIT"},
                                         QuitRequest{"WM_PROTOCOLS", "WM_DELETE_WINDOW"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(QorwmLifecycle, ForeignMessagesAreNotRequests) {
    auto wm = start_running();
    Window own = running_wm_window(display.get());
    send_wm_request(display.get(), own, "_QOR_WM_PROTOCOLS", "WM_DELETE_WINDOW");
    send_wm_request(display.get(), own, "WM_PROTOCOLS", "_QOR_WM_QUIT");
    EXPECT_TRUE(still_managing(display.get()));
    send_wm_request(display.get(), own, "_QOR_WM_PROTOCOLS", "_QOR_WM_QUIT");
    expect_clean_exit(*wm, 0);
}

TEST_F(QorwmLifecycle, DestroyingItsOwnWindowEndsIt) {
    auto wm = start_running();
    XDestroyWindow(display.get(), running_wm_window(display.get()));
    XFlush(display.get());
    expect_clean_exit(*wm, 0);
}

TEST_F(QorwmLifecycle, LostServerIsReportedAndExitsZero) {
    auto wm = start_running();
    display.reset();
    server.kill();
    ASSERT_TRUE(wm->wait_exit(20s));
    EXPECT_EQ(wm->exit_status(), 0);
    EXPECT_EQ(wm->stderr_text(), "%WM-F-XKILLED, connection closed by X server\n");
}

TEST_F(QorwmLifecycle, RestartRequestRunsItAgainInTheSameProcess) {
    auto wm = start_running({"-pack"});
    size_t descriptors_before = open_descriptors(wm->pid());
    RunningPropertyWatch watch(server.open());
    send_wm_request(display.get(), running_wm_window(display.get()), "_QOR_WM_PROTOCOLS", "_QOR_WM_RESTART");
    // The clean-up withdrew the property; the new image publishes it again.
    ASSERT_TRUE(watch.republished(20s));
    ASSERT_TRUE(wait_running(display.get()));
    EXPECT_TRUE(wm->running());
    // Nothing of the old image stayed open in the new one.
    EXPECT_EQ(open_descriptors(wm->pid()), descriptors_before);
    // Same process: the one we started is the one that quits.
    send_wm_request(display.get(), running_wm_window(display.get()), "_QOR_WM_PROTOCOLS", "_QOR_WM_QUIT");
    expect_clean_exit(*wm, 0);
    EXPECT_EQ(wm->stderr_text(), "");
}

TEST_F(QorwmLifecycle, FailedRestartRingsTwiceAndRunsOn) {
    // Started under a name that cannot be executed again.
    qortest::SpawnOptions spawn;
    spawn.argv = {"/bin/bash", "-c", "exec -a /nonexistent/qorwm \"$0\"", QORWM_PATH};
    spawn.env = {server.display_env(), "HOME=/nonexistent"};
    auto wm = qortest::Process::start(spawn);
    ASSERT_TRUE(wait_running(display.get()));
    qortest::BellCounter bells(server.display_name());
    Window own = running_wm_window(display.get());
    send_wm_request(display.get(), own, "_QOR_WM_PROTOCOLS", "_QOR_WM_RESTART");
    ASSERT_TRUE(bells.wait_for(2, 20s));
    EXPECT_TRUE(wm->running());
    // The clean-up before the attempt gave the root back.
    EXPECT_FALSE(root_redirect_taken(display.get()));
    // Its own window still takes requests.
    send_wm_request(display.get(), own, "_QOR_WM_PROTOCOLS", "_QOR_WM_QUIT");
    ASSERT_TRUE(wm->wait_exit(20s));
    EXPECT_EQ(wm->exit_status(), 0);
}

TEST_F(QorwmLifecycle, FatalSignalEndsItWithThatSignal) {
    auto wm = start_running();
    wm->send_signal(SIGSEGV);
    ASSERT_TRUE(wm->wait_exit(20s));
    EXPECT_EQ(wm->term_signal(), SIGSEGV);
    // The server took the root back with the connection.
    EXPECT_TRUE(qortest::wait_until([&] { return !root_redirect_taken(display.get()); }, 20s));
}

bool root_has_property(Display* display, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), 0, 4, False,
                       AnyPropertyType, &type, &format, &count, &after, &data);
    if (data) XFree(data);
    return type != None;
}

// A fatal signal skips the clean-up, so the root properties stay behind
// naming the dead instance's window; the next instance removes them before
// it sets its own.
TEST_F(QorwmLifecycle, NextStartRemovesWhatADeadInstanceLeft) {
    {
        auto wm = start_running();
        wm->send_signal(SIGSEGV);
        ASSERT_TRUE(wm->wait_exit(20s));
        ASSERT_TRUE(qortest::wait_until([&] { return !root_redirect_taken(display.get()); }, 20s));
    }
    ASSERT_TRUE(root_has_property(display.get(), "_QOR_WM_RUNNING"));
    ASSERT_TRUE(root_has_property(display.get(), "_MOTIF_WM_INFO"));
    // This instance sets no _MOTIF_WM_INFO of its own.
    auto wm = start_running({"-xrm", "*motifWmInfo: off"});
    EXPECT_FALSE(root_has_property(display.get(), "_MOTIF_WM_INFO"));
    EXPECT_NE(running_wm_window(display.get()), None);
}

}  // namespace

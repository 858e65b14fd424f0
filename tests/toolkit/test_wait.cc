// The wait: work procedures, timers and descriptor inputs around one select
// on the X connection of a private server.
#include <X11/Xatom.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/xvfb.h"
#include "tests/support/capture.h"
#include "toolkit/display/connection.h"
#include "toolkit/events/events_private.h"

namespace {

using namespace std::chrono_literals;

// Runs a step that must come back; a step that hangs ends the test program
// with a message instead of stalling the suite.
template <typename F>
auto within(std::chrono::milliseconds deadline, F step) {
    auto result = std::async(std::launch::async, step);
    if (result.wait_for(deadline) != std::future_status::ready) {
        fprintf(stderr, "step did not return within %lld ms\n", static_cast<long long>(deadline.count()));
        std::_Exit(1);
    }
    return result.get();
}

// All tests of the suite share one Xvfb. Each test opens its own display on it and fills in an
// MLConnection by hand; conn starts value-initialised, so every field the test does not set is
// zero or null.
class Wait : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new qortest::Xvfb(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        display = server->open();
        // conn only borrows the raw Display pointer. The DisplayPtr member owns it and must stay
        // alive as long as conn is used.
        conn.display = display.get();
        // FD_SETSIZE is the bound that DescriptorsOutsideTheSelectSetAreRefused expects MLAddInput
        // to enforce.
        conn.fd_limit = FD_SETSIZE;
    }
    // TearDown runs before the members are destroyed, so the display is still open while the
    // sources left on conn are released.
    void TearDown() override { _MLFreeEventSources(&conn); }

    // MLWaitPoll makes the call return at once. The null arguments leave every out-parameter
    // unused, including the event buffer.
    int poll() { return MLWaitForSomething(&conn, MLWaitPoll, nullptr, nullptr, nullptr, nullptr, nullptr); }
    // Flags 0 lets the call block. within turns a wait that never wakes into a program exit after
    // 10 s.
    int wait() {
        return within(10s,
                      [this] { return MLWaitForSomething(&conn, 0, nullptr, nullptr, nullptr, nullptr, nullptr); });
    }

    static qortest::Xvfb* server;
    qortest::DisplayPtr display;
    MLConnection conn{};
};
qortest::Xvfb* Wait::server = nullptr;

// A socket pair whose ends are closed with the test.
struct SocketPair {
    // -1 marks an end that is not open; the destructor closes only ends that are not negative.
    int fd[2] = {-1, -1};
    // fd[0] is the end the code under test watches, and fd[1] is the end the test writes to.
    // SOCK_CLOEXEC keeps both ends out of any child process.
    SocketPair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd); }
    ~SocketPair() {
        for (int f : fd)
            if (f >= 0) close(f);
    }
};

// Callbacks append the client_data string of each run, so a test can check order. Each test that
// reads it clears it first.
std::vector<std::string> trace;

int trace_timer(MLConnection*, MLTimerRec* timer) {
    trace.push_back(static_cast<const char*>(timer->client_data));
    return 0;  // re-arm
}

int trace_input(MLConnection*, MLInputRec* input) {
    trace.push_back(static_cast<const char*>(input->client_data));
    // Drains up to 64 bytes without blocking. The single byte a test writes is consumed, so the
    // descriptor is not readable again on a later pass.
    char buffer[64];
    (void)!recv(input->fd, buffer, sizeof buffer, MSG_DONTWAIT);
    return 0;
}

TEST_F(Wait, PollWithNothingReadyReturnsZeroAtOnce) {
    // Starts at -1 so the check below proves the call wrote the count.
    int selected = -1;
    EXPECT_EQ(
        within(5s,
               [&] { return MLWaitForSomething(&conn, MLWaitPoll, nullptr, &selected, nullptr, nullptr, nullptr); }),
        0);
    EXPECT_EQ(selected, 0);
}

TEST_F(Wait, TimersDueTogetherRunInTheOrderAdded) {
    trace.clear();
    // Re-armed in one run, both fall due at the same instant again.
    ASSERT_TRUE(MLAddTimer(&conn, const_cast<char*>("first"), 20, trace_timer));
    ASSERT_TRUE(MLAddTimer(&conn, const_cast<char*>("second"), 20, trace_timer));
    while (trace.size() < 6) ASSERT_TRUE(wait() & MLWaitTimersRan);
    EXPECT_EQ(trace, (std::vector<std::string>{"first", "second", "first", "second", "first", "second"}));
    // After three rounds of re-arming, the two timers are still due at the same second and
    // microsecond.
    ASSERT_NE(conn.timers, nullptr);
    ASSERT_NE(conn.timers->next, nullptr);
    EXPECT_EQ(conn.timers->due_sec, conn.timers->next->due_sec);
    EXPECT_EQ(conn.timers->due_usec, conn.timers->next->due_usec);
}

TEST_F(Wait, ReArmingTimerWithIntervalZeroRunsOncePerPass) {
    trace.clear();
    ASSERT_TRUE(MLAddTimer(&conn, const_cast<char*>("zero"), 0, trace_timer));
    ASSERT_TRUE(MLAddTimer(&conn, const_cast<char*>("other"), 0, trace_timer));
    for (size_t pass = 1; pass <= 3; ++pass) {
        // Even with interval 0, each blocking wait returns exactly MLWaitTimersRan, and the trace
        // grows by two per pass. Each timer runs once per pass, not again within it.
        EXPECT_EQ(wait(), MLWaitTimersRan);
        EXPECT_EQ(trace.size(), 2 * pass);
    }
    EXPECT_EQ(trace, (std::vector<std::string>{"zero", "other", "zero", "other", "zero", "other"}));
}

// Returns 1, so the timer is not kept after its one run.
int count_and_end(MLConnection*, MLTimerRec* timer) {
    ++*static_cast<int*>(timer->client_data);
    return 1;
}

TEST_F(Wait, BlockedWaitWakesForTheFirstTimerAndAnEndedTimerIsGone) {
    int runs = 0;
    MLAddTimer(&conn, &runs, 60000, count_and_end);
    // Added after the 60 s timer, but due first. The wait must sleep until it is due and must not
    // return earlier.
    MLAddTimer(&conn, &runs, 30, count_and_end);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wait(), MLWaitTimersRan);
    // 25 ms rather than 30 leaves slack for timer granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 25ms);
    EXPECT_EQ(runs, 1);
    ASSERT_NE(conn.timers, nullptr);
    // Only the 60 s timer is left: the timer whose callback returned 1 is gone from the list.
    EXPECT_EQ(conn.timers->next, nullptr);
}

int remove_self_then_keep(MLConnection* conn, MLTimerRec* timer) {
    MLRemoveTimer(conn, timer);  // not pending while it runs: ignored
    ++*static_cast<int*>(timer->client_data);
    return 0;
}

TEST_F(Wait, RemovingATimerFromItsOwnCallbackLeavesTheResultToDecide) {
    int runs = 0;
    MLAddTimer(&conn, &runs, 0, remove_self_then_keep);
    wait();
    EXPECT_EQ(runs, 1);
    // The callback returned 0, so the timer stays listed despite the removal call inside it.
    EXPECT_NE(conn.timers, nullptr);
}

TEST_F(Wait, InputsFireOnTheirConditionsOnly) {
    struct Case {
        int conditions;
        bool data;
        bool fires;
    } cases[] = {
        {MLInputReadable, false, false},  // writable only: not called
        {MLInputReadable, true, true},     {MLInputWritable, false, true},
        {MLInputExceptional, true, false}, {MLInputReadable | MLInputExceptional, true, true},
    };
    for (const Case& c : cases) {
        trace.clear();
        SocketPair pair;
        MLInputRec* input = MLAddInput(&conn, const_cast<char*>("input"), pair.fd[0], c.conditions, trace_input);
        ASSERT_NE(input, nullptr);
        if (c.data) {
            ASSERT_EQ(write(pair.fd[1], "x", 1), 1);
        }
        int result = poll();
        // The result is exactly MLWaitInputsRan when the callback ran and 0 otherwise; no other
        // bit may be set.
        EXPECT_EQ(result, c.fires ? MLWaitInputsRan : 0) << "conditions " << c.conditions << " data " << c.data;
        EXPECT_EQ(trace.size(), c.fires ? 1u : 0u);
        // Removing the only input on a descriptor must clear it from all three select masks.
        MLRemoveInput(&conn, input);
        EXPECT_FALSE(FD_ISSET(pair.fd[0], &conn.read_mask));
        EXPECT_FALSE(FD_ISSET(pair.fd[0], &conn.write_mask));
        EXPECT_FALSE(FD_ISSET(pair.fd[0], &conn.except_mask));
    }
}

TEST_F(Wait, BlockedWaitWakesForAnInput) {
    trace.clear();
    SocketPair pair;
    MLAddInput(&conn, const_cast<char*>("late"), pair.fd[0], MLInputReadable, trace_input);
    // The byte may arrive before the wait starts or while it is blocked; the input must run either
    // way.
    std::thread writer([&] { (void)!write(pair.fd[1], "x", 1); });
    EXPECT_EQ(wait(), MLWaitInputsRan);
    // Joined after the wait so the thread has finished before pair closes its ends.
    writer.join();
    EXPECT_EQ(trace, std::vector<std::string>{"late"});
}

int end_input(MLConnection*, MLInputRec* input) {
    ++*static_cast<int*>(input->client_data);
    return 1;
}

TEST_F(Wait, NonZeroResultRemovesTheInput) {
    SocketPair pair;
    int runs = 0;
    MLAddInput(&conn, &runs, pair.fd[0], MLInputWritable, end_input);
    // An unconnected socket end is writable at once. The callback returns 1, so the second poll
    // has nothing left to run.
    EXPECT_EQ(poll(), MLWaitInputsRan);
    EXPECT_EQ(poll(), 0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(MLInputOfFD(&conn, pair.fd[0]), nullptr);
}

TEST_F(Wait, TwoInputsOnOneDescriptorKeepTheirOwnConditions) {
    trace.clear();
    SocketPair pair;
    MLInputRec* reader = MLAddInput(&conn, const_cast<char*>("reader"), pair.fd[0], MLInputReadable, trace_input);
    MLInputRec* writer = MLAddInput(&conn, const_cast<char*>("writer"), pair.fd[0], MLInputWritable, trace_input);
    EXPECT_EQ(MLInputOfFD(&conn, pair.fd[0]), writer);  // newest first
    // Removing one of two inputs on a descriptor clears only its own condition; the read bit stays
    // because the reader still watches.
    MLRemoveInput(&conn, writer);
    EXPECT_TRUE(FD_ISSET(pair.fd[0], &conn.read_mask));
    EXPECT_FALSE(FD_ISSET(pair.fd[0], &conn.write_mask));
    ASSERT_EQ(write(pair.fd[1], "x", 1), 1);
    EXPECT_EQ(poll(), MLWaitInputsRan);
    EXPECT_EQ(trace, std::vector<std::string>{"reader"});
    EXPECT_EQ(MLInputOfFD(&conn, pair.fd[0]), reader);
    // A negative descriptor matches no input and gives null.
    EXPECT_EQ(MLInputOfFD(&conn, -1), nullptr);
}

// A callback may remove any input, not only its own.
struct Remover {
    MLInputRec* victim = nullptr;
    int runs = 0;
};
int remove_other(MLConnection* conn, MLInputRec* input) {
    auto* r = static_cast<Remover*>(input->client_data);
    r->runs++;
    if (r->victim) MLRemoveInput(conn, r->victim);
    // Cleared so that a second run of the same callback removes nothing else.
    r->victim = nullptr;
    // The test expects this removal followed by returning 1 to leave the list empty.
    MLRemoveInput(conn, input);  // and itself, then asks for removal again
    return 1;
}

TEST_F(Wait, CallbacksMayRemoveTheirOwnAndOtherInputs) {
    SocketPair a, b;
    Remover second_runs, first_runs;
    // second is added first. The list keeps the newest input first, so first_runs' input is
    // visited before it.
    MLInputRec* second = MLAddInput(&conn, &second_runs, b.fd[0], MLInputWritable, remove_other);
    MLAddInput(&conn, &first_runs, a.fd[0], MLInputWritable, remove_other);
    first_runs.victim = second;  // the input the walk would visit next
    EXPECT_EQ(poll(), MLWaitInputsRan);
    EXPECT_EQ(first_runs.runs, 1);
    // The second input never runs: the first callback removed it before the walk reached it.
    EXPECT_EQ(second_runs.runs, 0);
    EXPECT_EQ(conn.inputs, nullptr);
}

TEST_F(Wait, DescriptorsOutsideTheSelectSetAreRefused) {
    // -1 is below the set and FD_SETSIZE is the first number past it; all three must be refused
    // and must leave the list empty.
    for (int fd : {-1, FD_SETSIZE, FD_SETSIZE + 10}) {
        qortest::StderrCapture capture;
        EXPECT_EQ(MLAddInput(&conn, nullptr, fd, MLInputReadable, trace_input), nullptr) << fd;
        // rfind from position 0 checks only that the captured text starts with "ml:  ".
        EXPECT_EQ(capture.text().rfind("ml:  ", 0), 0u) << fd;
    }
    EXPECT_EQ(conn.inputs, nullptr);
}

TEST_F(Wait, ClosedDescriptorLeftRegisteredIsReportedOnceAndDropped) {
    trace.clear();
    // Opened first: the capture must not take over the numbers closed below.
    qortest::StderrCapture capture;
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    SocketPair live;
    MLAddInput(&conn, const_cast<char*>("closed"), fds[0], MLInputReadable, trace_input);
    MLAddInput(&conn, const_cast<char*>("live"), live.fd[0], MLInputReadable, trace_input);
    // Once both ends are closed, select sees a bad descriptor in the read mask. The poll must drop
    // that input, report it, and still run the live one.
    close(fds[0]);
    close(fds[1]);
    ASSERT_EQ(write(live.fd[1], "x", 1), 1);
    int result = within(5s, [&] { return poll(); });
    std::string report = capture.text();
    EXPECT_EQ(result, MLWaitInputsRan);
    EXPECT_EQ(trace, std::vector<std::string>{"live"});
    EXPECT_EQ(report, "ml:  descriptor " + std::to_string(fds[0]) + " was closed while watched; input removed\n");
    EXPECT_EQ(MLInputOfFD(&conn, fds[0]), nullptr);
    int fds_again[2];  // reports once: a second pass finds nothing to drop
    // pipe2 takes the lowest free numbers, so the numbers just closed are open again but not
    // registered when the second poll runs.
    ASSERT_EQ(pipe2(fds_again, O_CLOEXEC), 0);
    qortest::StderrCapture again;
    EXPECT_EQ(poll(), 0);
    EXPECT_EQ(again.text(), "");
    close(fds_again[0]);
    close(fds_again[1]);
}

int count_work(MLConnection*, MLWorkProcRec* work) {
    auto* runs = static_cast<int*>(work->client_data);
    // runs[0] counts calls. Returning nonzero once it reaches runs[1] ends the procedure; for
    // example, {0, 1} ends on its first call.
    return ++runs[0] >= runs[1];  // runs[1]: passes to stay for
}

TEST_F(Wait, WorkProceduresRunOncePerPassUntilTheyEnd) {
    int lasting[2] = {0, 1000}, once[2] = {0, 1};
    MLAddWorkProc(&conn, count_work, lasting);
    MLAddWorkProc(&conn, count_work, once);
    for (int pass = 1; pass <= 3; ++pass) {
        // Every pass reports exactly MLWaitWorkProcsRan.
        EXPECT_EQ(wait(), MLWaitWorkProcsRan);  // never blocks while one exists
        EXPECT_EQ(lasting[0], pass);
    }
    // The one-pass procedure ran once and was dropped, leaving only the lasting one in the list.
    EXPECT_EQ(once[0], 1);
    ASSERT_NE(conn.work_procs, nullptr);
    EXPECT_EQ(conn.work_procs->next, nullptr);
}

// Sends itself an event after a few passes.
struct EventAfter {
    Window window;
    int passes;
    int runs = 0;
};
// Returns 0 every time, so the procedure keeps running. On the run numbered passes it sends a
// ClientMessage to the window.
int send_after(MLConnection* conn, MLWorkProcRec* work) {
    auto* e = static_cast<EventAfter*>(work->client_data);
    if (++e->runs == e->passes) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = e->window;
        event.xclient.format = 32;
        event.xclient.message_type = XA_STRING;
        // With an empty event mask, the X server delivers the event to the client that created the
        // window, which is this connection.
        XSendEvent(conn->display, e->window, False, 0, &event);
    }
    return 0;
}

TEST_F(Wait, NextEventRunsWorkProceduresUntilAnEventArrives) {
    EventAfter after{XCreateSimpleWindow(conn.display, DefaultRootWindow(conn.display), 0, 0, 1, 1, 0, 0, 0), 5};
    MLAddWorkProc(&conn, send_after, &after);
    XEvent event{};
    // MLNextEvent runs the work procedure pass after pass until the event sent on the fifth run
    // arrives.
    within(10s, [&] { return MLNextEvent(&conn, &event); });
    EXPECT_EQ(event.type, ClientMessage);
    EXPECT_EQ(event.xclient.window, after.window);
    // At least 5, because more passes may run before the event comes back from the server.
    EXPECT_GE(after.runs, 5);
}

TEST_F(Wait, QueuedEventIsTakenIntoTheBuffer) {
    Window window = XCreateSimpleWindow(conn.display, DefaultRootWindow(conn.display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(conn.display, window, PropertyChangeMask);
    // PropertyChangeMask is selected on the window, so changing the property queues a
    // PropertyNotify for this connection.
    XChangeProperty(conn.display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("x"), 1);
    XEvent event{};
    // A blocking wait given an event buffer returns MLWaitXEvent with the event copied into it.
    int result = within(10s, [&] { return MLWaitForSomething(&conn, 0, &event, nullptr, nullptr, nullptr, nullptr); });
    EXPECT_EQ(result, MLWaitXEvent);
    EXPECT_EQ(event.type, PropertyNotify);
    EXPECT_EQ(event.xproperty.window, window);
}

}  // namespace

// Shells on a private server: a toolkit connection per test, a probe on a
// connection of its own to read back what the shell put on its window, and
// a pump that hands the toolkit connection's events to its dispatcher.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probes.h"
#include "tests/support/barrier.h"
#include "tests/support/wait.h"
#include "tests/toolkit/object_fixture.h"
#include "toolkit/events/events.h"
#include "toolkit/events/events_private.h"
#include "toolkit/object/object_private.h"
#include "toolkit/shell/shell.h"
#include "toolkit/shell/shell_list.h"
#include "toolkit/shell/shell_private.h"

namespace shelltest {

using namespace std::chrono_literals;

class ShellServer : public objtest::ObjectServer {
protected:
    void SetUp() override {
        ObjectServer::SetUp();
        probe.emplace(server->display_name());
    }
    void TearDown() override {
        // Top-level shells a test has not destroyed itself go now, with
        // their children; the connection's teardown does not free records.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (_MLIsListedShell(conn.get(), *it)) _MLDestroyObject(*it, 1);
        probe.reset();
        ObjectServer::TearDown();
    }

    MLShell* create(std::vector<MLArg> args = {}, MLObject* parent = nullptr) {
        args.push_back({MLArgWidth, 100});
        args.push_back({MLArgHeight, 80});
        auto* shell =
            static_cast<MLShell*>(MLCreateShell(conn.get(), parent, args.data(), static_cast<int>(args.size())));
        if (shell && !parent) made.push_back(shell);
        return shell;
    }
    MLShell* managed(std::vector<MLArg> args = {}, int map = 0, MLObject* parent = nullptr) {
        MLShell* shell = create(std::move(args), parent);
        _MLManageObject(shell, map);
        XSync(display(), False);
        return shell;
    }

    std::optional<qortest::PropertyValue> read_back(Window window, const char* name) {
        XSync(display(), False);
        return probe->property(window, name);
    }
    // The events the toolkit connection selected on the window.
    long selected(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display(), window, &attributes);
        return attributes.your_event_mask;
    }
    // Dispatches what the toolkit's wait takes in until `done` holds.
    bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds deadline = 5s) {
        return qortest::wait_until(
            [&] {
                XSync(display(), False);
                dispatch_queued();
                return done();
            },
            deadline);
    }
    // Returns once the server has handled what `input` sent and the toolkit
    // has handled every event that followed from it and from its own
    // handling: nothing more is on its way.
    void settle(Display* input = nullptr) {
        ASSERT_TRUE(qortest::sync_barrier(input, display(), [&] { return dispatch_queued(); }));
    }
    // Runs the toolkit's wait without blocking until it finds nothing to do:
    // queued events, due work procedures and timers. True when it did any.
    bool dispatch_queued() {
        constexpr int kDidSomething = MLWaitXEvent | MLWaitWorkProcsRan | MLWaitTimersRan;
        bool any = false;
        for (;;) {
            XEvent event;
            const int ran = MLWaitForSomething(conn.get(), MLWaitPoll, &event, nullptr, nullptr, nullptr, nullptr);
            if (ran & MLWaitXEvent) _MLDispatchEvent(conn.get(), &event);
            if (!(ran & kDidSomething)) return any;
            any = true;
        }
    }

    std::optional<qortest::Probe> probe;
    std::vector<MLObject*> made;  // top-level shells
};

}  // namespace shelltest

// A private server with a toolkit connection in a pinned look, XTest input,
// a pump that runs the toolkit's timers with its events, and a record of
// every scroll-bar callback.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/xtest_input.h"
#include "tests/toolkit/drawing_fixture.h"
#include "toolkit/object/object_private.h"
#include "toolkit/scrolling/scroll_bar.h"

namespace scrolltest {

using namespace drawtest;

// One callback as the bar reported it.
struct Report {
    MLObject* bar;
    int event_type;  // 0 for a call from the repeat timer
    long reason;
    int value;  // the bar's value at the call
};

inline std::vector<Report> reports;

inline MLObject* record(MLObject* bar, XEvent* event, intptr_t reason) {
    reports.push_back({bar, event ? event->type : 0, static_cast<long>(reason), static_cast<MLScrollBar*>(bar)->value});
    return bar;
}

class ScrollServer : public DrawingServer {
protected:
    void SetUp() override {
        DrawingServer::SetUp();
        reports.clear();
        input = std::make_unique<qortest::XTestInput>(server->display_name());
        input->move_pointer(630, 470);
    }
    void TearDown() override {
        input.reset();
        reports.clear();
        DrawingServer::TearDown();
    }

    // Runs due timers and dispatches events through the toolkit's wait
    // until the condition holds or the deadline passes.
    bool run_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline = 5s) {
        return qortest::wait_until(
            [&] {
                XSync(display(), False);
                for (;;) {
                    XEvent event;
                    const int result =
                        MLWaitForSomething(conn.get(), MLWaitPoll, &event, nullptr, nullptr, nullptr, nullptr);
                    if (!(result & MLWaitXEvent)) break;
                    conn->dispatch_hook(conn.get(), &event);
                }
                return condition();
            },
            deadline);
    }

    // Manages the object on the root and waits for its first exposure.
    template <typename T>
    T* show(T* object) {
        EXPECT_NE(object, nullptr);
        _MLManageObjectAndChildren(object, 1);
        EXPECT_TRUE(run_until([&] { return (object->flags & MLObjectExposed) != 0; }));
        return object;
    }

    // Waits until every event the input caused has been handled: a round
    // trip through the server, then the queue drained.
    void settle() {
        run_until([] { return true; });
    }

    void click(int x, int y, unsigned button = 1) {
        input->move_pointer(x, y);
        input->click(button);
    }

    size_t count_reason(long reason, int event_type) const {
        size_t n = 0;
        for (const Report& r : reports) n += r.reason == reason && r.event_type == event_type;
        return n;
    }

    std::unique_ptr<qortest::XTestInput> input;
};

}  // namespace scrolltest

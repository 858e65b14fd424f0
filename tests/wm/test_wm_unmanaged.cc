// Windows qorwm does not manage yet (not mapped): their configure requests
// are carried out as asked; a map request frames them.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/probes.h"
#include "tests/wm/qorwm_session.h"

namespace {

using namespace std::chrono_literals;
using namespace qorwm_test;

using qortest::Box;

// A window's box and border width, as the server has them.
struct Placed {
    // The outer size of the window as reported by the server.
    Box box;
    int border = 0;
    // The defaulted comparison checks the box and the border together.
    bool operator==(const Placed&) const = default;
};

Placed placed(Display* display, Window window) {
    Placed seen;
    // A window whose geometry cannot be read compares as an empty box with border 0, so waits on
    // it time out instead of crashing.
    seen.box = qortest::geometry_of(display, window, &seen.border).value_or(Box{});
    return seen;
}

// Starts a real qorwm process against its own server; SetUp stops the test, printing qorwm's
// stderr, if it never reports running.
class UnmanagedWindows : public testing::Test {
protected:
    void SetUp() override {
        wm = start_qorwm(server);
        ASSERT_TRUE(wait_running(display.get())) << wm->stderr_text();
    }
    Window make_window(int x, int y) {
        // Every test window is 100x80 with border 1, the starting shape the configure cases
        // assume.
        return XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), x, y, 100, 80, 1, 0, 0);
    }
    bool stacked_below(Window lower, Window upper) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        // XQueryTree lists the root's children from bottom to top of the stacking order, so a
        // lower index means lower in the stack.
        XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count);
        auto* end = children + count;
        auto lower_at = std::find(children, end, lower), upper_at = std::find(children, end, upper);
        // False when either window is not a direct child of the root, as happens when a window has
        // been framed.
        bool below = lower_at != end && upper_at != end && lower_at < upper_at;
        if (children) XFree(children);
        return below;
    }

    // The server is declared first so it exists before display opens on it, and it is destroyed
    // after both the connection and the qorwm process.
    qortest::Xvfb server;
    qortest::DisplayPtr display = server.open();
    std::unique_ptr<qortest::Process> wm;
};

struct ConfigureCase {
    const char* what;
    // CW* bits choosing which of the values below apply.
    unsigned mask;
    // Values outside the mask are set to odd numbers such as 1 or 9 so that honouring an unmasked
    // field would change the outcome.
    int x, y, width, height, border_width;  // the values asked for, used as the mask says
    Placed expected;                        // from 10,20 100x80 border 1
};

class UnmanagedConfigure : public UnmanagedWindows, public testing::WithParamInterface<ConfigureCase> {};

TEST_P(UnmanagedConfigure, IsHonouredAsAsked) {
    {
        Window window = make_window(10, 20);
        const ConfigureCase& asked = GetParam();
        XWindowChanges changes{};
        changes.x = asked.x;
        changes.y = asked.y;
        changes.width = asked.width;
        changes.height = asked.height;
        changes.border_width = asked.border_width;
        XConfigureWindow(display.get(), window, GetParam().mask, &changes);
        XFlush(display.get());
        // qorwm performs the redirected request in its own process, so the result is polled for up
        // to 20 seconds rather than read once.
        EXPECT_TRUE(qortest::wait_until([&] { return placed(display.get(), window) == GetParam().expected; }, 20s))
            << GetParam().what;
        XDestroyWindow(display.get(), window);
    }
    // A request that crashed qorwm would otherwise pass unnoticed.
    EXPECT_TRUE(wm->running());
}

// Cases are named Case0 to Case4 by index, since their descriptions contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Changes, UnmanagedConfigure,
    testing::Values(
        ConfigureCase{"move", CWX | CWY, 300, 200, 1, 1, 9, {{300, 200, 100, 80}, 1}},
        ConfigureCase{"resize", CWWidth | CWHeight, 1, 1, 321, 123, 9, {{10, 20, 321, 123}, 1}},
        ConfigureCase{"border", CWBorderWidth, 1, 1, 1, 1, 7, {{10, 20, 100, 80}, 7}},
        ConfigureCase{"only x", CWX, -40, 999, 1, 1, 9, {{-40, 20, 100, 80}, 1}},
        ConfigureCase{"everything", CWX | CWY | CWWidth | CWHeight | CWBorderWidth, 5, 6, 7, 8, 0, {{5, 6, 7, 8}, 0}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(UnmanagedWindows, StackingRequestAgainstASiblingIsHonoured) {
    // lower is created first, so it starts below upper.
    Window lower = make_window(0, 0), upper = make_window(50, 50);
    ASSERT_TRUE(qortest::wait_until([&] { return stacked_below(lower, upper); }, 20s));
    XWindowChanges changes{};
    changes.sibling = upper;
    changes.stack_mode = Above;
    // Stacking lower Above upper must reverse the order that was just confirmed.
    XConfigureWindow(display.get(), lower, CWSibling | CWStackMode, &changes);
    XFlush(display.get());
    EXPECT_TRUE(qortest::wait_until([&] { return stacked_below(upper, lower); }, 20s));
}

TEST_F(UnmanagedWindows, NewWindowIsMappedOnRequest) {
    EXPECT_TRUE(map_request_served(display.get()));
    EXPECT_TRUE(root_redirect_taken(display.get()));
}

TEST_F(UnmanagedWindows, OverrideRedirectWindowIsLeftAlone) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // override_redirect keeps the map from being redirected to qorwm, so the server maps the
    // window directly.
    Window window = XCreateWindow(display.get(), DefaultRootWindow(display.get()), 30, 40, 100, 80, 1, CopyFromParent,
                                  InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(display.get(), window);
    ASSERT_TRUE(map_request_served(display.get()));  // qorwm has seen the map by now
    // The window is not reparented into a frame and keeps the exact geometry it was created with.
    EXPECT_EQ(qortest::parent_of(display.get(), window), DefaultRootWindow(display.get()));
    EXPECT_EQ(placed(display.get(), window), (Placed{{30, 40, 100, 80}, 1}));
}

}  // namespace

// Windows qorwm does not frame: their configure requests are carried out as
// asked and their map requests are honoured, so clients work under it.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/wm/qorwm_session.h"

namespace {

using namespace std::chrono_literals;
using namespace qorwm_test;

struct Geometry {
    int x, y;
    unsigned width, height, border;
    bool operator==(const Geometry&) const = default;
};

Geometry geometry_of(Display* display, Window window)
{
    Window root;
    Geometry g{};
    unsigned depth;
    XGetGeometry(display, window, &root, &g.x, &g.y, &g.width, &g.height, &g.border, &depth);
    return g;
}

class UnmanagedWindows : public testing::Test {
protected:
    void SetUp() override
    {
        wm = start_qorwm(server);
        ASSERT_TRUE(wait_running(display.get())) << wm->stderr_text();
    }
    Window make_window(int x, int y)
    {
        return XCreateSimpleWindow(display.get(), DefaultRootWindow(display.get()), x, y, 100, 80, 1, 0, 0);
    }
    bool stacked_below(Window lower, Window upper)
    {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count);
        auto* end = children + count;
        auto lower_at = std::find(children, end, lower), upper_at = std::find(children, end, upper);
        bool below = lower_at != end && upper_at != end && lower_at < upper_at;
        if (children) XFree(children);
        return below;
    }

    qortest::Xvfb server;
    qortest::DisplayPtr display = server.open();
    std::unique_ptr<qortest::Process> wm;
};

struct ConfigureCase {
    const char* what;
    unsigned mask;
    int x, y, width, height, border_width;   // the values asked for, used as the mask says
    Geometry expected;   // from 10,20 100x80 border 1
};

class UnmanagedConfigure : public UnmanagedWindows, public testing::WithParamInterface<ConfigureCase> {};

TEST_P(UnmanagedConfigure, IsHonouredAsAsked)
{
    for (bool mapped : {false, true}) {
        Window window = make_window(10, 20);
        if (mapped) {
            XMapWindow(display.get(), window);
            ASSERT_TRUE(qortest::wait_until(
                [&] {
                    XWindowAttributes attributes;
                    XGetWindowAttributes(display.get(), window, &attributes);
                    return attributes.map_state == IsViewable;
                },
                20s));
        }
        const ConfigureCase& asked = GetParam();
        XWindowChanges changes{};
        changes.x = asked.x;
        changes.y = asked.y;
        changes.width = asked.width;
        changes.height = asked.height;
        changes.border_width = asked.border_width;
        XConfigureWindow(display.get(), window, GetParam().mask, &changes);
        XFlush(display.get());
        EXPECT_TRUE(qortest::wait_until([&] { return geometry_of(display.get(), window) == GetParam().expected; }, 20s))
            << GetParam().what << (mapped ? " (mapped)" : " (unmapped)");
        XDestroyWindow(display.get(), window);
    }
    EXPECT_TRUE(wm->running());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UnmanagedConfigure,
    testing::Values(
        ConfigureCase{"move", CWX | CWY, 300, 200, 1, 1, 9, {300, 200, 100, 80, 1}},
        ConfigureCase{"resize", CWWidth | CWHeight, 1, 1, 321, 123, 9, {10, 20, 321, 123, 1}},
        ConfigureCase{"border", CWBorderWidth, 1, 1, 1, 1, 7, {10, 20, 100, 80, 7}},
        ConfigureCase{"only x", CWX, -40, 999, 1, 1, 9, {-40, 20, 100, 80, 1}},
        ConfigureCase{"everything", CWX | CWY | CWWidth | CWHeight | CWBorderWidth, 5, 6, 7, 8, 0, {5, 6, 7, 8, 0}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(UnmanagedWindows, StackingRequestAgainstASiblingIsHonoured)
{
    Window lower = make_window(0, 0), upper = make_window(50, 50);
    XMapWindow(display.get(), lower);
    XMapWindow(display.get(), upper);
    ASSERT_TRUE(qortest::wait_until([&] { return stacked_below(lower, upper); }, 20s));
    XWindowChanges changes{};
    changes.sibling = upper;
    changes.stack_mode = Above;
    XConfigureWindow(display.get(), lower, CWSibling | CWStackMode, &changes);
    XFlush(display.get());
    EXPECT_TRUE(qortest::wait_until([&] { return stacked_below(upper, lower); }, 20s));
}

TEST_F(UnmanagedWindows, NewWindowIsMappedOnRequest)
{
    EXPECT_TRUE(map_request_served(display.get()));
    EXPECT_TRUE(root_redirect_taken(display.get()));
}

TEST_F(UnmanagedWindows, RealClientRunsUnderIt)
{
    qortest::SpawnOptions spawn;
    spawn.argv = {"xlogo", "-geometry", "120x90+33+44"};
    spawn.env = {server.display_env()};
    auto xlogo = qortest::Process::start(spawn);
    // xlogo's top-level window becomes viewable once its map request is honoured.
    EXPECT_TRUE(qortest::wait_until(
        [&] {
            Window root, parent, *children = nullptr;
            unsigned count = 0;
            bool viewable = false;
            XQueryTree(display.get(), DefaultRootWindow(display.get()), &root, &parent, &children, &count);
            for (unsigned i = 0; i < count; ++i) {
                XClassHint hint{};
                XWindowAttributes attributes;
                if (!XGetClassHint(display.get(), children[i], &hint)) continue;
                bool is_xlogo = std::string(hint.res_name) == "xlogo";
                XFree(hint.res_name);
                XFree(hint.res_class);
                if (is_xlogo && XGetWindowAttributes(display.get(), children[i], &attributes))
                    viewable = viewable || attributes.map_state == IsViewable;
            }
            if (children) XFree(children);
            return viewable;
        },
        20s));
}

}  // namespace

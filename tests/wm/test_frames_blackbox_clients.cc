// Unusual clients under the real qorwm: shaped ones get a frame of their
// shape, and hostile ones (absurd sizes and hints, malformed properties,
// windows gone before they are framed) neither crash nor stall it.
#include <gtest/gtest.h>
// After gtest: Xlib's None macro would clash with its names.
#include <X11/extensions/shape.h>

#include "tests/wm/frames_session.h"

namespace frames_blackbox {
namespace {

// True when the window's bounding region is not its plain rectangle.
bool bounding_is_shaped(Display* display, Window window) {
    // The window's own size is needed to tell a plain bounding region, one rectangle at 0,0
    // exactly the window's size, from a shaped one; a window that is already gone counts as not
    // shaped.
    auto box = geometry_of(display, window);
    if (!box) return false;
    // Errors from the shape query on a window that is vanishing go to the trap, and a nonzero
    // sync() result turns the answer to false.
    qortest::ErrorTrap trap(display);
    int count = 0, ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(display, window, ShapeBounding, &count, &ordering);
    // The single rectangle is read only when count is 1, so an empty or failed reply never touches
    // the array; for a 120x120 window, one rectangle {0, 0, 120, 120} is plain.
    bool plain = count == 1 && rectangles[0].x == 0 && rectangles[0].y == 0 && rectangles[0].width == box->width &&
                 rectangles[0].height == box->height;
    if (rectangles) XFree(rectangles);
    // A count of zero, from an empty region or a failed query, is not shaped either.
    return trap.sync() == 0 && count > 0 && !plain;
}

// The program is not the harness client, so its window is found by the name it gives itself.
struct ShapedCase {
    const char* name;  // its WM_NAME
    std::vector<std::string> argv;
};

inline void PrintTo(const ShapedCase& c, std::ostream* out) { *out << c.name; }

class FramedShapedClient : public FramedClients, public testing::WithParamInterface<ShapedCase> {};

TEST_P(FramedShapedClient, GetsAShapedFrameWithoutTitleOrBorder) {
    start_wm();
    // The program is run with only the test server's display in its environment, so it connects to
    // that server.
    qortest::SpawnOptions spawn;
    spawn.argv = GetParam().argv;
    spawn.env = {server.display_env()};
    auto program = qortest::Process::start(spawn);
    std::optional<Window> client;
    ASSERT_TRUE(qortest::wait_until(
        [&] {
            client = probe.find_named(GetParam().name, 4);
            return client.has_value();
        },
        20s));
    auto view = wait_framed(*client);
    ASSERT_TRUE(view) << wm->stderr_text();
    // The frame may take its shape after it is framed, so the test waits for it.
    EXPECT_TRUE(qortest::wait_until([&] { return bounding_is_shaped(display.get(), view->frame); }, 20s));
    // The view is read again because shaping may have changed the frame since the first read.
    view = framed_view(display.get(), *client);
    ASSERT_TRUE(view);
    // A frame exactly the client's size has room for no title bar and no resize border.
    EXPECT_EQ(view->frame_box.width, view->client_box.width);
    EXPECT_EQ(view->frame_box.height, view->client_box.height);
}

INSTANTIATE_TEST_SUITE_P(Programs, FramedShapedClient,
                         testing::Values(ShapedCase{"xlogo", {"xlogo", "-shape", "-geometry", "120x120+50+50"}},
                                         ShapedCase{"xeyes", {"xeyes", "-geometry", "150x100+300+50"}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HostileCase {
    const char* what;
    // These options go to the harness client unchanged, as its command line.
    std::vector<std::string> args;  // harness client options
};

inline void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.what; }

class FramedHostileClient : public FramedClients, public testing::WithParamInterface<HostileCase> {};

TEST_P(FramedHostileClient, IsFramedAndTheWindowManagerServesOn) {
    start_wm();
    Window window = None;
    auto client = start_client(GetParam().args, &window);
    // Even with broken properties, the harness client must create its window.
    ASSERT_NE(window, None);
    auto view = wait_framed(window);
    // EXPECT rather than ASSERT, so that the check below still runs when the client was not
    // framed.
    EXPECT_TRUE(view) << GetParam().what << ": " << wm->stderr_text();
    if (view) {
        // Kept within the screen while being framed, whatever it asked for.
        EXPECT_GE(view->frame_box.x, 0);
        EXPECT_GE(view->frame_box.y, 0);
        EXPECT_LE(view->frame_box.x + view->frame_box.width, server.screen().width);
        EXPECT_LE(view->frame_box.y + view->frame_box.height, server.screen().height);
        EXPECT_GT(view->client_box.width, 0);
        EXPECT_GT(view->client_box.height, 0);
    }
    // Framed or not, qorwm must still frame the next new client.
    expect_frames_a_new_client();
}

INSTANTIATE_TEST_SUITE_P(
    Clients, FramedHostileClient,
    testing::Values(
        HostileCase{"huge window", {"--geometry", "30000x30000+0+0"}},
        HostileCase{"huge window placed far off",
                    {"--geometry", "30000x30000-20000-20000", "--normal-hints", "us_position,gravity=SouthEast"}},
        HostileCase{"zero hints", {"--normal-hints", "min=0x0,max=0x0,inc=0x0,base=0x0"}},
        HostileCase{"negative hints", {"--normal-hints", "min=-100x-100,max=-1x-1,inc=-3x-3,base=-50x-50"}},
        HostileCase{"huge hints",
                    {"--normal-hints",
                     "min=2000000000x2000000000,inc=2000000000x2000000000,"
                     "base=2000000000x2000000000"}},
        HostileCase{"aspect 0:0", {"--normal-hints", "min_aspect=0/0,max_aspect=0/0"}},
        HostileCase{"extreme aspects",
                    {"--normal-hints",
                     "min_aspect=2000000000/1,max_aspect=1/2000000000,"
                     "inc=7x7,max=300x300"}},
        HostileCase{"gravity out of range", {"--normal-hints", "us_position,gravity=99"}},
        HostileCase{"size hints of another type", {"--prop", "WM_NORMAL_HINTS:STRING:8:not size hints"}},
        HostileCase{"size hints too short", {"--prop", "WM_NORMAL_HINTS:WM_SIZE_HINTS:32:0x3ff,1,2"}},
        HostileCase{"size hints in 16 bits", {"--prop", "WM_NORMAL_HINTS:WM_SIZE_HINTS:16:1,2,3,4,5,6,7,8"}},
        HostileCase{"WM_HINTS of another type", {"--prop", "WM_HINTS:STRING:8:not hints"}},
        HostileCase{"WM_HINTS too short", {"--prop", "WM_HINTS:WM_HINTS:32:0x7f"}},
        HostileCase{"WM_HINTS in 16 bits", {"--prop", "WM_HINTS:WM_HINTS:16:1,2,3"}},
        HostileCase{"icon window and group are the root", {"--hints", "icon_window=root,group=root"}},
        HostileCase{"icon window is itself", {"--hints", "icon_window=self,group=self"}},
        HostileCase{"icon window that does not exist", {"--hints", "icon_window=0x3ffffff"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Counts the root's children, which holds frames, unframed top-level windows and override-redirect
// windows alike; a failed query leaves the count at 0.
int top_level_count(Display* display) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    if (children) XFree(children);
    return static_cast<int>(count);
}

TEST_F(FramedClients, WindowsDestroyedRightAfterMappingLeaveNothingBehind) {
    start_wm();
    Display* d = display.get();
    const int before = top_level_count(d);
    for (int i = 0; i < 20; ++i) {
        Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 10 * i, 10 * i, 100, 80, 0, 0, 0);
        XMapWindow(d, window);
        // Gone at once: qorwm reads it while it vanishes, or after.
        if (i % 2) XFlush(d);
        XDestroyWindow(d, window);
    }
    // Every map and destroy has reached the server before the next client starts.
    XSync(d, False);
    // qorwm takes the next client's map request after everything above.
    Window window = None;
    auto client = start_client({"--name", "plain"}, &window);
    ASSERT_TRUE(wait_framed(window)) << wm->stderr_text();
    // Only that client's frame was added: nothing stayed for the vanished ones.
    EXPECT_EQ(top_level_count(d), before + 1);
    EXPECT_TRUE(still_managing(d));
}

}  // namespace
}  // namespace frames_blackbox

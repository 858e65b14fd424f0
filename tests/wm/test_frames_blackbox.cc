// Real clients framed by the real qorwm: where a frame goes and how big it
// is, the cascade for clients without a position, the size a client's
// hints allow it, and the adoption of windows mapped before qorwm started.
#include <gtest/gtest.h>

#include "tests/wm/frames_session.h"

namespace frames_blackbox {
namespace {

TEST_F(FramedClients, ClientWithAUserPositionGetsATitledBorderedFrameThere) {
    start_wm();
    auto [client, window, view] = framed_at("200x100+100+100");
    ASSERT_TRUE(view) << wm->stderr_text();
    const int b = kResizeBorder, t = title_offset();
    EXPECT_EQ(view->frame_box, (Box{100, 100, 200 + 2 * b, 100 + 2 * b + t}));
    EXPECT_EQ(view->client_in_frame, (Box{b, b + t, 200, 100}));
    EXPECT_EQ(view->client_border, 0);
    EXPECT_TRUE(viewable(display.get(), view->frame));
    auto state = probe.wm_state(window);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->state, NormalState);
}

struct GravityCase {
    const char* gravity;
    int x_offset, y_offset;  // -1, 0 or 1: the side the gravity holds
    int client_border;
};

inline void PrintTo(const GravityCase& c, std::ostream* out) {
    *out << c.gravity << " gravity, client border " << c.client_border;
}

class FramedGravity : public FramedClients, public testing::WithParamInterface<GravityCase> {};

// The frame takes the place the client's gravity says: the corner or edge
// the gravity names stays where the client's own outer edge was.
TEST_P(FramedGravity, FrameKeepsTheSideTheGravityNames) {
    const GravityCase& c = GetParam();
    start_wm();
    Window window = None;
    auto client = start_client({"--geometry", "200x100+100+100", "--border", std::to_string(c.client_border),
                                "--normal-hints", std::string("us_position,us_size,gravity=") + c.gravity},
                               &window);
    auto view = wait_framed(window);
    ASSERT_TRUE(view) << wm->stderr_text();
    const int b = kResizeBorder, t = title_offset(), d = b - c.client_border;
    Box expected{100 - (c.x_offset + 1) * d, 100 - (c.y_offset + 1) * d - (c.y_offset != -1 ? t : 0), 200 + 2 * b,
                 100 + 2 * b + t};
    EXPECT_EQ(view->frame_box, expected);
    if (c.x_offset == 1 && c.y_offset == 1) {
        // The bottom-right corner of the client's outer edge stays put.
        EXPECT_EQ(view->frame_box.x + view->frame_box.width, 100 + 200 + 2 * c.client_border);
        EXPECT_EQ(view->frame_box.y + view->frame_box.height, 100 + 100 + 2 * c.client_border);
    }
    EXPECT_EQ(view->client_border, 0);
}

INSTANTIATE_TEST_SUITE_P(Gravities, FramedGravity,
                         testing::Values(GravityCase{"NorthWest", -1, -1, 0}, GravityCase{"NorthWest", -1, -1, 1},
                                         GravityCase{"SouthEast", 1, 1, 0}, GravityCase{"SouthEast", 1, 1, 2},
                                         GravityCase{"Center", 0, 0, 0}, GravityCase{"NorthEast", 1, -1, 3},
                                         GravityCase{"South", 0, 1, 1}, GravityCase{"Static", 0, 0, 0}),
                         [](const auto& info) {
                             return std::string(info.param.gravity) + "Border" +
                                    std::to_string(info.param.client_border);
                         });

TEST_F(FramedClients, ClientsWithoutAPositionCascadeInTableOrder) {
    start_wm();
    // The cascade step: a title bar, the frame border and 12 pixels.
    const int step = title_height() + kResizeBorder + 12;
    std::vector<std::unique_ptr<qortest::Process>> clients;
    for (int i = 0; i < 3; ++i) {
        Window window = None;
        clients.push_back(start_client({"--name", "cascade " + std::to_string(i)}, &window));
        auto view = wait_framed(window);
        ASSERT_TRUE(view) << "client " << i << ": " << wm->stderr_text();
        // The first entries lie on the diagonal, one step apart.
        EXPECT_EQ(view->frame_box.x, 40 + i * step) << "client " << i;
        EXPECT_EQ(view->frame_box.y, 40 + i * step) << "client " << i;
    }
}

struct SizeCase {
    const char* what;
    const char* geometry;
    const char* hints;  // --normal-hints items, empty for none
    int width, height;  // the client's size once framed
};

inline void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.what; }

class FramedSizeHints : public FramedClients, public testing::WithParamInterface<SizeCase> {};

TEST_P(FramedSizeHints, ClientGetsTheSizeItsHintsAllow) {
    const SizeCase& c = GetParam();
    // Increments and aspect are applied at mapping only without size lenience.
    start_wm({"-xrm", "*sizeLenience: off"});
    std::vector<std::string> args = {"--geometry", c.geometry};
    if (*c.hints) args.insert(args.end(), {"--normal-hints", std::string("us_position,") + c.hints});
    Window window = None;
    auto client = start_client(args, &window);
    ASSERT_TRUE(wait_framed(window)) << wm->stderr_text();
    EXPECT_TRUE(qortest::wait_until(
        [&] {
            auto box = geometry_of(display.get(), window);
            return box && box->width == c.width && box->height == c.height;
        },
        20s))
        << c.what << ": " << *geometry_of(display.get(), window);
}

INSTANTIATE_TEST_SUITE_P(
    Hints, FramedSizeHints,
    testing::Values(SizeCase{"no hints", "200x100+100+100", "", 200, 100},
                    SizeCase{"minimum raises", "200x100+100+100", "min=300x150", 300, 150},
                    SizeCase{"maximum lowers", "200x100+100+100", "max=150x80", 150, 80},
                    SizeCase{"increments from the base", "133x99+100+100", "min=100x50,base=4x4,inc=10x20", 124, 84},
                    SizeCase{"too wide for the aspect", "200x100+100+100", "min_aspect=1/1,max_aspect=1/1", 200, 200},
                    SizeCase{"too narrow for the aspect", "100x200+100+100", "min_aspect=1/1,max_aspect=1/1", 200, 200},
                    // An aspect with a zero term is no aspect, whichever term it is.
                    SizeCase{"zero y terms", "200x100+100+100", "min_aspect=2/0,max_aspect=2/0", 200, 100},
                    SizeCase{"zero x terms", "200x100+100+100", "min_aspect=0/2,max_aspect=0/2", 200, 100},
                    SizeCase{"zero y term in the largest", "100x200+100+100", "min_aspect=1/1,max_aspect=2/0", 200,
                             200}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(FramedClients, WindowsMappedBeforeStartAreAdoptedWhereTheyAre) {
    Display* d = display.get();
    const Window root = DefaultRootWindow(d);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    Window normal = XCreateSimpleWindow(d, root, 100, 100, 200, 100, 0, 0, 0);
    XStoreName(d, normal, "adopted");
    Window popup = XCreateWindow(d, root, 300, 300, 50, 50, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect, &attributes);
    Window hidden = XCreateSimpleWindow(d, root, 400, 100, 60, 60, 0, 0, 0);
    XMapWindow(d, normal);
    XMapWindow(d, popup);
    XSync(d, False);

    start_wm();
    auto view = wait_framed(normal);
    ASSERT_TRUE(view) << wm->stderr_text();
    const int b = kResizeBorder, t = title_offset();
    EXPECT_EQ(view->frame_box, (Box{100, 100, 200 + 2 * b, 100 + 2 * b + t}));
    // qorwm serves map requests only after adoption: by now it is done.
    ASSERT_TRUE(map_request_served(d));
    EXPECT_EQ(parent_of(d, popup), root);
    EXPECT_TRUE(viewable(d, popup));
    EXPECT_FALSE(probe.wm_state(popup));
    EXPECT_EQ(parent_of(d, hidden), root);
    EXPECT_FALSE(viewable(d, hidden));
    EXPECT_FALSE(probe.wm_state(hidden));
}

}  // namespace
}  // namespace frames_blackbox

// Clients that end at awkward moments under the real qorwm: an InputOnly
// client and the client the server hands its ids to next, and windows gone
// before qorwm gets to frame them.
#include "tests/wm/frames_session.h"

#include <csignal>

namespace {

using namespace frames_blackbox;

class VanishingClients : public FramedClients {
protected:
    // A top-level window with USPosition, so that qorwm frames it where it
    // asks to be.
    static Window make_top_level(Display* d, unsigned int window_class) {
        Window window = XCreateWindow(d, DefaultRootWindow(d), 80, 70, 160, 90, 0, CopyFromParent, window_class,
                                      CopyFromParent, 0, nullptr);
        XSizeHints hints{};
        hints.flags = USPosition;
        hints.x = 80;
        hints.y = 70;
        XSetWMNormalHints(d, window, &hints);
        return window;
    }

    bool window_gone(Window window) { return !geometry_of(display.get(), window); }

    void expect_no_x_errors() { EXPECT_EQ(wm->stderr_text().find("X Error"), std::string::npos) << wm->stderr_text(); }
};

// An InputOnly client is framed and its frame goes with it; the next client,
// which the server gives the same window id, is framed and shown.
TEST_F(VanishingClients, InputOnlyClientsFrameGoesWithItAndItsIdServesTheNext) {
    start_wm();
    Window first = None;
    Window frame = None;
    {
        qortest::DisplayPtr client = server.open();
        first = make_top_level(client.get(), InputOnly);
        XMapWindow(client.get(), first);
        XSync(client.get(), False);
        auto view = wait_framed(first);
        ASSERT_TRUE(view) << wm->stderr_text();
        frame = view->frame;
    }  // the client ends
    EXPECT_TRUE(qortest::wait_until([&] { return window_gone(frame); }, 20s)) << "the frame stayed behind";

    qortest::DisplayPtr next = server.open();
    Window second = make_top_level(next.get(), InputOutput);
    ASSERT_EQ(second, first) << "the server did not hand the ended client's ids on";
    XMapWindow(next.get(), second);
    XSync(next.get(), False);
    EXPECT_TRUE(wait_framed(second)) << wm->stderr_text();
    expect_no_x_errors();
}

// While qorwm is stopped, one window asks to be mapped and is destroyed, a
// client asks and ends, and the next client (given the ended one's ids)
// asks too: qorwm frames the one window that exists and nothing else.
TEST_F(VanishingClients, WindowsGoneBeforeFramingLeaveNoFrame) {
    start_wm();
    Display* d = display.get();
    auto frames_shown = [&] {
        int shown = 0;
        for (const qortest::WindowNode& node : probe.tree(1))
            if (node.map_state == IsViewable && !node.override_redirect) ++shown;
        return shown;
    };
    const int before = frames_shown();
    wm->send_signal(SIGSTOP);
    Window destroyed = make_top_level(d, InputOutput);
    XMapWindow(d, destroyed);
    XDestroyWindow(d, destroyed);
    XSync(d, False);
    Window ended = None;
    {
        qortest::DisplayPtr client = server.open();
        ended = make_top_level(client.get(), InputOutput);
        XMapWindow(client.get(), ended);
        XSync(client.get(), False);
    }
    qortest::DisplayPtr next = server.open();
    Window reused = make_top_level(next.get(), InputOutput);
    EXPECT_EQ(reused, ended) << "the server did not hand the ended client's ids on";
    XMapWindow(next.get(), reused);
    XSync(next.get(), False);
    wm->send_signal(SIGCONT);

    EXPECT_TRUE(wait_framed(reused)) << wm->stderr_text();
    EXPECT_TRUE(map_request_served(d));  // everything queued before has been handled
    // The window of that round trip is gone too: one frame more than before.
    EXPECT_TRUE(qortest::wait_until([&] { return frames_shown() == before + 1; }, 20s)) << frames_shown();
    expect_no_x_errors();
}

}  // namespace

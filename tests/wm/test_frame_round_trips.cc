// The real qorwm's round trips while it frames a new client, counted inside
// it by the preloaded counter: the client's attributes, shape and the
// properties every frame reads come in one batch, whatever the client set;
// a client that takes the focus itself costs one more, for the server time
// its WM_TAKE_FOCUS message carries.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>

#include "tests/support/round_trips.h"
#include "tests/wm/icccm_client.h"
#include "tests/wm/qorwm_session.h"

namespace {

using namespace qorwm_test;

// Maps `client` and waits until qorwm has framed and shown it.
bool framed_and_shown(Display* display, Window client) {
    XMapWindow(display, client);
    XFlush(display);
    return qortest::wait_until(
        [&] {
            Window root, parent, *children = nullptr;
            unsigned int count = 0;
            XWindowAttributes attributes;
            const bool reparented = XQueryTree(display, client, &root, &parent, &children, &count) && parent != root;
            if (children) XFree(children);
            return reparented && XGetWindowAttributes(display, client, &attributes) &&
                   attributes.map_state == IsViewable;
        },
        10s, 2ms);
}

TEST(FrameRoundTrips, FramingANewClientTakesOneRoundTripAndOneMoreForTakeFocus) {
    qortest::Xvfb server;
    qortest::DisplayPtr display = server.open();
    Display* d = display.get();
    qortest::PreloadedRoundTrips trips;
    qortest::SpawnOptions spawn;
    spawn.argv = {QORWM_PATH};
    spawn.env = {server.display_env(), "HOME=/nonexistent", "XENVIRONMENT=/nonexistent"};
    for (const std::string& entry : trips.env()) spawn.env.push_back(entry);
    auto wm = qortest::Process::start(spawn);
    ASSERT_TRUE(wait_running(d));
    // The first frame asks once for what every later frame knows.
    Window leader = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 40, 0, 0, 0);
    ASSERT_TRUE(framed_and_shown(d, leader));

    struct Case {
        const char* what;
        bool properties;
        long round_trips;
    };
    for (const Case& c : {Case{"a bare window", false, 1}, Case{"a window with every ICCCM property", true, 2}}) {
        SCOPED_TRACE(c.what);
        Window client = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 60, 40, 0, 0, 0);
        if (c.properties) wm_test::set_icccm_properties(d, client, leader);
        ASSERT_TRUE(configure_request_served(d));
        const long before = trips.count();
        ASSERT_TRUE(configure_request_served(d));
        const long probing = trips.count() - before;
        ASSERT_TRUE(framed_and_shown(d, client));
        ASSERT_TRUE(configure_request_served(d));
        EXPECT_EQ(trips.count() - before - probing, c.round_trips) << "probing alone took " << probing;
    }
    EXPECT_TRUE(still_managing(d));
}

}  // namespace

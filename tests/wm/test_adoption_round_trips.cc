// The real qorwm adopting the windows that are mapped when it starts:
// what it needs of every root child (attributes, geometry, WM_HINTS) comes
// in one batch, so each adopted window costs only the round trip of its
// own frame, as a newly mapped one does; and the hints read in that batch
// decide the adopted window's first state as a hint read alone would.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/probes.h"
#include "tests/support/round_trips.h"
#include "tests/wm/icccm_client.h"
#include "tests/wm/qorwm_session.h"

namespace {

using namespace qorwm_test;

// Round trips of a qorwm started on a screen showing `windows` top-level
// windows (all but the first, their leader, given every ICCCM property
// when `properties`), counted
// until it has adopted them all and served a configure request after.
std::optional<long> round_trips_of_a_start(int windows, bool properties) {
    qortest::Xvfb server;
    qortest::DisplayPtr display = server.open();
    Display* d = display.get();
    Window leader = None;
    for (int i = 0; i < windows; ++i) {
        Window client = XCreateSimpleWindow(d, DefaultRootWindow(d), 10 + 30 * i, 10 + 20 * i, 60, 40, 0, 0, 0);
        if (leader == None)
            leader = client;
        else if (properties)
            wm_test::set_icccm_properties(d, client, leader);
        XMapWindow(d, client);
    }
    XSync(d, False);
    qortest::PreloadedRoundTrips trips;
    auto wm = start_qorwm(server, {}, trips.env());
    if (!wait_running(d) || !configure_request_served(d)) return std::nullopt;
    return trips.count();
}

TEST(AdoptionRoundTrips, EachAdoptedWindowCostsOneRoundTrip) {
    struct Case {
        const char* what;
        bool properties;
    };
    for (const Case& c : {Case{"bare windows", false}, Case{"windows with every ICCCM property", true}}) {
        SCOPED_TRACE(c.what);
        // The first window with properties costs once more what every later one shares.
        const std::optional<long> two = round_trips_of_a_start(2, c.properties);
        const std::optional<long> five = round_trips_of_a_start(5, c.properties);
        ASSERT_TRUE(two && five);
        EXPECT_EQ(*five - *two, 3);
    }
}

// An adopted window starts in the state its WM_HINTS ask for, when the
// hints are whole enough to be read: all nine words, or eight without the
// window group; fewer, or another type, count as no hints at all.
TEST(AdoptionRoundTrips, AdoptedWindowsStartInTheStateTheirHintsAsk) {
    struct Case {
        const char* what;
        std::vector<long> items;
        Atom type;
        long state;
    };
    const long iconic[] = {StateHint, 0, IconicState, 0, 0, 0, 0, 0, 0};
    const std::vector<long> nine(std::begin(iconic), std::end(iconic));
    const std::vector<long> eight(nine.begin(), nine.begin() + 8);
    const std::vector<long> seven(nine.begin(), nine.begin() + 7);
    const Case cases[] = {
        {"no hints", {}, None, NormalState},
        {"nine words asking for iconic", nine, XA_WM_HINTS, IconicState},
        {"eight words asking for iconic", eight, XA_WM_HINTS, IconicState},
        {"seven words asking for iconic", seven, XA_WM_HINTS, NormalState},
        {"iconic hints of another type", nine, XA_INTEGER, NormalState},
    };
    qortest::Xvfb server;
    qortest::DisplayPtr display = server.open();
    Display* d = display.get();
    std::vector<Window> clients;
    for (size_t i = 0; i < std::size(cases); ++i) {
        Window client =
            XCreateSimpleWindow(d, DefaultRootWindow(d), 20 + 70 * static_cast<int>(i), 20, 60, 40, 0, 0, 0);
        if (cases[i].type != None)
            XChangeProperty(d, client, XA_WM_HINTS, cases[i].type, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(cases[i].items.data()),
                            static_cast<int>(cases[i].items.size()));
        XMapWindow(d, client);
        clients.push_back(client);
    }
    XSync(d, False);
    auto wm = start_qorwm(server);
    ASSERT_TRUE(wait_running(d));
    ASSERT_TRUE(configure_request_served(d));
    qortest::Probe probe(server.display_name());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_NE(top_level_of(d, clients[i]), clients[i]);
        const auto state = probe.wm_state(clients[i]);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->state, cases[i].state);
    }
    EXPECT_TRUE(still_managing(d));
}

}  // namespace

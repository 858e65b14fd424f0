#include "tests/support/round_trips.h"

#include <X11/Xlib-xcb.h>

#include "tests/support/round_trip_hooks.h"

namespace qortest {

RoundTrips::RoundTrips(Display* display) {
    XFlush(display);
    // What the X library has issued so far; everything before counts as out.
    round_trip_hooks::count_into(&trips_, XGetXCBConnection(display), NextRequest(display) - 1);
}

RoundTrips::~RoundTrips() { round_trip_hooks::count_into(nullptr); }

long RoundTrips::count() const { return trips_.load(); }

}  // namespace qortest

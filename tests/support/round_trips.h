// Counts the round trips a connection makes: the times the program waits
// for a reply to a request that had not yet gone out when it last waited.
// Requests sent together and answered after count once, however many
// replies they bring. The counting wraps the X library's wait for replies
// in the test program, so it sees the window manager's code run in process
// as well as the test's own calls.
#pragma once

#include <X11/Xlib.h>

namespace qortest {

class RoundTrips {
public:
    // Starts counting the display's waits; one counter at a time.
    explicit RoundTrips(Display* display);
    ~RoundTrips();
    RoundTrips(const RoundTrips&) = delete;
    RoundTrips& operator=(const RoundTrips&) = delete;

    long count() const;
};

}  // namespace qortest

// Counts the round trips a connection makes: the times the program waits
// for a reply to a request that had not yet gone out when it last waited.
// Requests sent together and answered after count once, however many
// replies they bring. RoundTrips wraps the X library's wait for replies in
// the test program, so it sees the window manager's code run in process as
// well as the test's own calls; PreloadedRoundTrips counts those of another
// program, into which the counter library is preloaded.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <string>
#include <vector>

namespace qortest {

namespace round_trip_hooks {
struct SharedCounts;
}

class RoundTrips {
public:
    // Starts counting the display's waits; one counter at a time.
    explicit RoundTrips(Display* display);
    ~RoundTrips();
    RoundTrips(const RoundTrips&) = delete;
    RoundTrips& operator=(const RoundTrips&) = delete;

    long count() const;

private:
    std::atomic<long> trips_{0};
};

class PreloadedRoundTrips {
public:
    PreloadedRoundTrips();   // makes the counter's file
    ~PreloadedRoundTrips();  // and removes it
    PreloadedRoundTrips(const PreloadedRoundTrips&) = delete;
    PreloadedRoundTrips& operator=(const PreloadedRoundTrips&) = delete;

    // Environment entries for the counted program (SpawnOptions::env).
    std::vector<std::string> env() const;
    // Round trips of all the program's connections so far.
    long count() const;
    // Times the X library wrote its buffer out (flushes that sent something).
    long writes() const;

private:
    std::string library() const;  // the link to the counter library
    void remove_files() const;

    std::string dir_;   // a private folder holding the two below
    std::string path_;  // the shared counts
    const round_trip_hooks::SharedCounts* counts_ = nullptr;
};

}  // namespace qortest

// The accounting behind the round-trip counters: libxcb's request and
// reply-wait entries, defined again in the program (or in a preloaded
// library) so that every request and every wait passes through here on its
// way to the real entry. A wait counts when its request went out after the
// connection last waited: requests sent together and answered after count
// once, however many replies they bring.
#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>

namespace qortest::round_trip_hooks {

// What the preloaded counter shares with the program that reads it.
struct SharedCounts {
    std::atomic<long> round_trips;
    std::atomic<long> writes;  // times the X library wrote its buffer out
};

// Adds each counted wait to *counter, and each write of the X library's
// buffer to *writes when given: of `only` (its requests up to `sent_before`
// taken as out) or, when `only` is null, of every connection. A null
// counter stops the counting.
void count_into(std::atomic<long>* counter, xcb_connection_t* only = nullptr, uint64_t sent_before = 0,
                std::atomic<long>* writes = nullptr);

}  // namespace qortest::round_trip_hooks

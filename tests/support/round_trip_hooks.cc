/*
 * Counts round trips by defining libxcb's request, write and reply-wait entries again: each
 * wrapper finds the real entry with dlsym(RTLD_NEXT) once, calls it, and reports the connection
 * and sequence number to issued, written or waiting. These three update a per-connection Watched
 * record under one mutex. count_into clears the records and sets the counters; it either fixes one
 * connection in the first slot or lets each new connection take a free slot on first sight. A wait
 * adds one only when its request lies past the connection's flushed_mark, and then moves that mark
 * up to last_sent.
 */
#include "tests/support/round_trip_hooks.h"

#include <dlfcn.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <mutex>

namespace {

// Per-connection state. A slot whose connection is null is free.
struct Watched {
    xcb_connection_t* connection = nullptr;
    uint64_t last_sent = 0;     // the last request the connection issued
    uint64_t flushed_mark = 0;  // every request up to this one was out at the last counted wait
};

std::mutex lock;
std::atomic<long>* counter = nullptr;
std::atomic<long>* write_counter = nullptr;
bool every_connection = false;
// With eight slots, a connection that finds none free is not counted at all.
Watched watched[8];  // a program's connections: a few at most

// Returns the connection's slot, or claims a free one when every connection is counted. When a
// single connection was chosen, only the slot preset by count_into can match, so other connections
// get null.
Watched* state_of(xcb_connection_t* connection) {
    for (Watched& w : watched)
        if (w.connection == connection) return &w;
    if (!every_connection) return nullptr;
    for (Watched& w : watched)
        if (!w.connection) {
            w.connection = connection;
            return &w;
        }
    return nullptr;
}

// RTLD_NEXT skips the definitions in this library and finds the next one in search order, which is
// libxcb's own entry.
template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void issued(xcb_connection_t* connection, uint64_t request) {
    std::lock_guard<std::mutex> hold(lock);
    // std::max keeps last_sent from moving backwards when reports of the same connection arrive
    // out of order.
    if (Watched* w = counter ? state_of(connection) : nullptr) w->last_sent = std::max(w->last_sent, request);
}

void written(xcb_connection_t* connection, uint64_t requests) {
    std::lock_guard<std::mutex> hold(lock);
    Watched* w = counter ? state_of(connection) : nullptr;
    if (!w) return;
    // Requests written straight from a taken socket never pass through xcb_send_request, so their
    // count is added here.
    w->last_sent += requests;
    // A writev that carries no requests is not counted as a write.
    if (write_counter && requests > 0) write_counter->fetch_add(1);
}

void waiting(xcb_connection_t* connection, uint64_t request) {
    std::lock_guard<std::mutex> hold(lock);
    Watched* w = counter ? state_of(connection) : nullptr;
    // A request at or below flushed_mark was already out at the last counted wait. Example:
    // last_sent 10 and flushed_mark 5; a wait for 7 counts and sets the mark to 10; a later wait
    // for 9 does not count; a wait for 12 counts again.
    if (!w || request <= w->flushed_mark) return;
    counter->fetch_add(1);
    // A wait sends everything issued before it.
    w->flushed_mark = w->last_sent;
}

}  // namespace

namespace qortest::round_trip_hooks {

// Holds the lock while it resets, so no hook sees a half-set state.
void count_into(std::atomic<long>* into, xcb_connection_t* only, uint64_t sent_before, std::atomic<long>* writes) {
    std::lock_guard<std::mutex> hold(lock);
    // Every slot is cleared, so a connection pointer left from an earlier counter cannot match a
    // new connection that has the same address.
    for (Watched& w : watched) w = Watched{};
    counter = into;
    write_counter = into ? writes : nullptr;
    every_connection = only == nullptr;
    // Presets both marks to sent_before, so earlier requests count as out. With sent_before 100, a
    // wait for 100 is free and a wait for 101 counts.
    if (only) watched[0] = Watched{only, sent_before, sent_before};
}

}  // namespace qortest::round_trip_hooks

extern "C" {

int xcb_take_socket(xcb_connection_t* c, void (*return_socket)(void*), void* closure, int flags, uint64_t* sent) {
    static auto next = real<int (*)(xcb_connection_t*, void (*)(void*), void*, int, uint64_t*)>("xcb_take_socket");
    const int taken = next(c, return_socket, closure, flags, sent);
    // *sent is only recorded when the socket was taken.
    if (taken) issued(c, *sent);
    return taken;
}

int xcb_writev(xcb_connection_t* c, struct iovec* vector, int count, uint64_t requests) {
    static auto next = real<int (*)(xcb_connection_t*, struct iovec*, int, uint64_t)>("xcb_writev");
    // Recorded before forwarding, so the count is in place before the real call returns.
    written(c, requests);
    return next(c, vector, count, requests);
}

unsigned int xcb_send_request(xcb_connection_t* c, int flags, struct iovec* vector,
                              const xcb_protocol_request_t* request) {
    static auto next = real<unsigned int (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*)>(
        "xcb_send_request");
    const unsigned int sequence = next(c, flags, vector, request);
    issued(c, sequence);
    return sequence;
}

uint64_t xcb_send_request64(xcb_connection_t* c, int flags, struct iovec* vector,
                            const xcb_protocol_request_t* request) {
    static auto next =
        real<uint64_t (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*)>("xcb_send_request64");
    const uint64_t sequence = next(c, flags, vector, request);
    issued(c, sequence);
    return sequence;
}

unsigned int xcb_send_request_with_fds(xcb_connection_t* c, int flags, struct iovec* vector,
                                       const xcb_protocol_request_t* request, unsigned int num_fds, int* fds) {
    static auto next = real<unsigned int (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*,
                                             unsigned int, int*)>("xcb_send_request_with_fds");
    const unsigned int sequence = next(c, flags, vector, request, num_fds, fds);
    issued(c, sequence);
    return sequence;
}

uint64_t xcb_send_request_with_fds64(xcb_connection_t* c, int flags, struct iovec* vector,
                                     const xcb_protocol_request_t* request, unsigned int num_fds, int* fds) {
    static auto next =
        real<uint64_t (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*, unsigned int, int*)>(
            "xcb_send_request_with_fds64");
    const uint64_t sequence = next(c, flags, vector, request, num_fds, fds);
    issued(c, sequence);
    return sequence;
}

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e) {
    static auto next = real<void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**)>("xcb_wait_for_reply");
    // Recorded before the real wait, which blocks until the reply arrives.
    waiting(c, request);
    return next(c, request, e);
}

void* xcb_wait_for_reply64(xcb_connection_t* c, uint64_t request, xcb_generic_error_t** e) {
    static auto next = real<void* (*)(xcb_connection_t*, uint64_t, xcb_generic_error_t**)>("xcb_wait_for_reply64");
    waiting(c, request);
    return next(c, request, e);
}

}  // extern "C"

#include "tests/support/round_trips.h"

#include <X11/Xlib-xcb.h>
#include <dlfcn.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cstdint>

// The program's own definitions of these libxcb entries come before the
// library's: every request the X library or libxcb sends, and every wait for
// a reply, passes through here on its way to the real entry.

namespace {

xcb_connection_t* watched = nullptr;
uint64_t last_sent = 0;      // the last request the watched connection issued
uint64_t flushed_mark = 0;   // every request up to this one was out at the last counted wait
long trips = 0;

template <typename Function>
Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void issued(xcb_connection_t* connection, uint64_t request)
{
    if (connection == watched) last_sent = std::max(last_sent, request);
}

void waiting(xcb_connection_t* connection, uint64_t request)
{
    if (connection != watched || request <= flushed_mark) return;
    ++trips;
    // A wait sends everything issued before it.
    flushed_mark = last_sent;
}

}  // namespace

extern "C" {

int xcb_take_socket(xcb_connection_t* c, void (*return_socket)(void*), void* closure, int flags, uint64_t* sent)
{
    static auto next = real<int (*)(xcb_connection_t*, void (*)(void*), void*, int, uint64_t*)>("xcb_take_socket");
    const int taken = next(c, return_socket, closure, flags, sent);
    if (taken) issued(c, *sent);
    return taken;
}

int xcb_writev(xcb_connection_t* c, struct iovec* vector, int count, uint64_t requests)
{
    static auto next = real<int (*)(xcb_connection_t*, struct iovec*, int, uint64_t)>("xcb_writev");
    if (c == watched) last_sent += requests;
    return next(c, vector, count, requests);
}

unsigned int xcb_send_request(xcb_connection_t* c, int flags, struct iovec* vector, const xcb_protocol_request_t* request)
{
    static auto next =
        real<unsigned int (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*)>("xcb_send_request");
    const unsigned int sequence = next(c, flags, vector, request);
    issued(c, sequence);
    return sequence;
}

uint64_t xcb_send_request64(xcb_connection_t* c, int flags, struct iovec* vector, const xcb_protocol_request_t* request)
{
    static auto next =
        real<uint64_t (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*)>("xcb_send_request64");
    const uint64_t sequence = next(c, flags, vector, request);
    issued(c, sequence);
    return sequence;
}

unsigned int xcb_send_request_with_fds(xcb_connection_t* c, int flags, struct iovec* vector,
                                       const xcb_protocol_request_t* request, unsigned int num_fds, int* fds)
{
    static auto next = real<unsigned int (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*,
                                             unsigned int, int*)>("xcb_send_request_with_fds");
    const unsigned int sequence = next(c, flags, vector, request, num_fds, fds);
    issued(c, sequence);
    return sequence;
}

uint64_t xcb_send_request_with_fds64(xcb_connection_t* c, int flags, struct iovec* vector,
                                     const xcb_protocol_request_t* request, unsigned int num_fds, int* fds)
{
    static auto next = real<uint64_t (*)(xcb_connection_t*, int, struct iovec*, const xcb_protocol_request_t*,
                                         unsigned int, int*)>("xcb_send_request_with_fds64");
    const uint64_t sequence = next(c, flags, vector, request, num_fds, fds);
    issued(c, sequence);
    return sequence;
}

void* xcb_wait_for_reply(xcb_connection_t* c, unsigned int request, xcb_generic_error_t** e)
{
    static auto next = real<void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**)>("xcb_wait_for_reply");
    waiting(c, request);
    return next(c, request, e);
}

void* xcb_wait_for_reply64(xcb_connection_t* c, uint64_t request, xcb_generic_error_t** e)
{
    static auto next = real<void* (*)(xcb_connection_t*, uint64_t, xcb_generic_error_t**)>("xcb_wait_for_reply64");
    waiting(c, request);
    return next(c, request, e);
}

}  // extern "C"

namespace qortest {

RoundTrips::RoundTrips(Display* display)
{
    XFlush(display);
    watched = XGetXCBConnection(display);
    // What the X library has issued so far; everything before counts as out.
    last_sent = flushed_mark = NextRequest(display) - 1;
    trips = 0;
}

RoundTrips::~RoundTrips()
{
    watched = nullptr;
}

long RoundTrips::count() const
{
    return trips;
}

}  // namespace qortest

/*
 * Gives the video library its low-level helpers: big-endian 16- and 32-bit fields, error text
 * formatted into VID_ERR, and reads from a descriptor. wait_readable and read_exact each turn a
 * millisecond timeout into one deadline on the monotonic clock. Before every wait they work out
 * how much time is left, so retries and partial reads never stretch past the limit the caller
 * gave.
 */
#include "shared/lib/video/video_io.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "shared/lib/video/video.h"

namespace qorvideo {

void put16(unsigned char* at, std::uint32_t value) {
    // Only the low 16 bits are written, high byte first: 0x12345 gives 0x23, 0x45.
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value);
}

void put32(unsigned char* at, std::uint32_t value) {
    // The high half goes first, so 0x01020304 is stored as 01 02 03 04.
    put16(at, value >> 16);
    put16(at + 2, value);
}

std::uint16_t get16(const unsigned char* at) { return static_cast<std::uint16_t>(at[0] << 8 | at[1]); }

std::uint32_t get32(const unsigned char* at) { return static_cast<std::uint32_t>(get16(at)) << 16 | get16(at + 2); }

void set_error(const char* format, ...) {
    va_list values;
    va_start(values, format);
    std::vsnprintf(VID_ERR, sizeof VID_ERR, format, values);
    va_end(values);
}

namespace {

long long now_ms() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // The monotonic clock keeps deadlines steady when the wall clock is changed.
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

}  // namespace

int wait_readable(int fd, int timeout_ms) {
    const long long deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
    for (;;) {
        int left = -1;
        if (deadline >= 0) {
            long long remaining = deadline - now_ms();
            // Once the deadline has passed, poll gets 0 and returns at once with a timeout, never
            // a negative wait.
            left = remaining > 0 ? static_cast<int>(remaining) : 0;
        }
        pollfd p{fd, POLLIN | POLLPRI, 0};
        int ready = ::poll(&p, 1, left);
        // A signal restarts the wait with only the time that is left.
        if (ready < 0 && errno == EINTR) continue;
        return ready < 0 ? -1 : (ready > 0 ? 1 : 0);
    }
}

ReadResult read_exact(int fd, void* buffer, std::size_t length, int timeout_ms, ssize_t* last) {
    const long long deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
    char* at = static_cast<char*>(buffer);
    ssize_t n = 0;
    while (length > 0) {
        int left = -1;
        if (deadline >= 0) {
            long long remaining = deadline - now_ms();
            left = remaining > 0 ? static_cast<int>(remaining) : 0;
        }
        int ready = wait_readable(fd, left);
        if (ready == 0) {
            if (last) *last = n;
            return kReadTimedOut;
        }
        // A poll failure becomes n = -1 and ends with kReadFailed. A short read moves on and waits
        // for the rest.
        n = ready < 0 ? -1 : ::read(fd, at, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // End of file is reported with errno 0 so that callers can tell a closed peer from an
            // error.
            if (n == 0) errno = 0;
            if (last) *last = n;
            return kReadFailed;
        }
        at += n;
        length -= static_cast<std::size_t>(n);
    }
    if (last) *last = n;
    return kReadDone;
}

void close_socket(int* fd) {
    // Setting -1 makes a second call do nothing.
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
}

}  // namespace qorvideo

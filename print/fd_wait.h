// Waiting on a descriptor that was handed to the program non-blocking:
// the programs wait for it rather than take EAGAIN for an end or an error.
#pragma once

#include <cerrno>
#include <poll.h>

// Blocks until `fd` is ready for `events`; false when poll itself fails.
inline bool wait_ready(int fd, short events) {
    pollfd wait = {fd, events, 0};
    return ::poll(&wait, 1, -1) >= 0 || errno == EINTR;
}

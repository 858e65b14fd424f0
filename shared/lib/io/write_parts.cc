/*
 * Writes gathered buffers to a descriptor until every byte has gone out or a call fails. Writes go
 * by writev, or by sendmsg with MSG_NOSIGNAL.
 */
#include "shared/lib/io/write_parts.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>

namespace qorio {

namespace {

// sendmsg is called with no address, only the parts.
ssize_t put(int fd, iovec* parts, int count, Via via) {
    if (via == Via::write) return ::writev(fd, parts, count);
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = static_cast<std::size_t>(count);
    return ::sendmsg(fd, &message, MSG_NOSIGNAL);
}

}  // namespace

std::size_t write_parts(int fd, iovec* parts, int count, Via via) {
    std::size_t written = 0;
    while (count > 0) {
        ssize_t n = put(fd, parts, count, via);
        if (n < 0) {
            if (errno == EINTR) continue;
            return written;
        }
        written += static_cast<std::size_t>(n);
        std::size_t done = static_cast<std::size_t>(n);
        // Drops each part the call took completely, then trims the first part it took only partly.
        // For parts of 5 and 10 bytes and a 7-byte write, one 8-byte part remains, starting 2
        // bytes in.
        while (count > 0 && done >= parts->iov_len) {
            done -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + done;
            parts->iov_len -= done;
        }
    }
    return written;
}

bool write_all(int fd, iovec* parts, int count, Via via) {
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) total += parts[i].iov_len;
    // The total is summed before the call because write_parts changes the parts.
    return write_parts(fd, parts, count, via) == total;
}

bool write_all(int fd, const void* data, std::size_t length, Via via) {
    iovec part{const_cast<void*>(data), length};
    return write_all(fd, &part, 1, via);
}

}  // namespace qorio

/*
 * Writes the whole buffer to the descriptor, resuming after short writes and waiting through
 * EAGAIN. The first error is kept in error_ and stops all later writing.
 */
#include "print/fd_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "print/fd_wait.h"

bool FdWriter::flush() {
    std::size_t done = 0;
    while (error_ == 0 && done < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_ready(fd_, POLLOUT))
            continue;
        else
            error_ = n < 0 ? errno : EIO;
    }
    // The buffer is cleared even after a failure, so unwritten bytes are dropped.
    buffer_.clear();
    return error_ == 0;
}

void report_write_error(const char* program, int error) {
    std::fprintf(stderr, "%s: write error on standard output: %s\n", program, std::strerror(error));
}

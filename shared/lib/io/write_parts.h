// Complete gathered writes on a descriptor.
#pragma once

#include <sys/uio.h>

#include <cstddef>

namespace qorio {

// How the bytes go out: `write` by writev, for any descriptor; `send` by
// sendmsg with MSG_NOSIGNAL, for a socket, so that a peer that closed is an
// EPIPE failure rather than a SIGPIPE.
enum class Via { write, send };

// Writes every byte of `parts[0..count)` in order, one system call while it
// takes everything, moving past what a short write took (`parts` is
// changed). An interrupted call is made again; any other failure (EAGAIN
// included) ends it with errno set. The number of bytes written.
std::size_t write_parts(int fd, iovec* parts, int count, Via via);

// True when every byte of the parts, or of `data`, was written.
bool write_all(int fd, iovec* parts, int count, Via via);
bool write_all(int fd, const void* data, std::size_t length, Via via);

}  // namespace qorio

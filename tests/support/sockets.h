#pragma once

// The listening and reading every fake peer needs.
#include <chrono>
#include <cstddef>
#include <string>

namespace qortest {

// A TCP socket listening on 127.0.0.1:`port` (address reuse on, closed on
// exec); -1 when it cannot listen, errno saying why.
int listen_on(int port, int backlog = 8);
// A non-blocking Unix stream socket listening on `path`, or on that name
// in the abstract namespace; -1 when it cannot listen.
int listen_on(const std::string& path, bool abstract, int backlog = 16);

// True once `fd` has something to read (or has ended); false when the
// deadline passes first.
bool wait_readable(int fd, std::chrono::steady_clock::time_point deadline);

// Reads exactly `length` bytes from a socket: false at the end of the
// stream, on an error, or (with a deadline) when the deadline passes first.
bool read_exact(int fd, void* buffer, std::size_t length);
bool read_exact(int fd, void* buffer, std::size_t length, std::chrono::steady_clock::time_point deadline);

}  // namespace qortest

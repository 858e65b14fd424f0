// The library's inner helpers: big-endian fields, bounded reads and the
// error text.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace qorvideo {

void put16(unsigned char* at, std::uint32_t value);
void put32(unsigned char* at, std::uint32_t value);
std::uint16_t get16(const unsigned char* at);
std::uint32_t get32(const unsigned char* at);

// Formats into VID_ERR, cut to its size.
void set_error(const char* format, ...) __attribute__((format(printf, 1, 2)));

enum ReadResult { kReadDone = 1, kReadFailed = 0, kReadTimedOut = -1 };
// Reads exactly `length` bytes, all of them within `timeout_ms` (-1: no
// limit). kReadFailed on end of file (errno 0) or an error; `*last` is the
// last read's return value.
ReadResult read_exact(int fd, void* buffer, std::size_t length, int timeout_ms, ssize_t* last = nullptr);
// Waits until `fd` is readable: 1, 0 on timeout, -1 on failure.
int wait_readable(int fd, int timeout_ms);

// Closes `*fd` and sets it to -1.
void close_socket(int* fd);

}  // namespace qorvideo

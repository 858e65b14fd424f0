#pragma once
// Buffered network and pseudo-terminal output of the TELNET server, the
// blocking read used while options are negotiated, and the fatal reports
// that reach the client.

#include <cstddef>

namespace qorrunterm {

// Free bytes of an output buffer below its nominal size (may be negative
// while the slack is in use) and in total.
long net_nominal_room();
std::size_t net_room();
long pty_nominal_room();

// Appends bytes to the network output, never beyond the buffer: when it is
// full, pending output is flushed (waiting a bounded time for the client to
// read); what still does not fit is dropped.
void net_put(const void *bytes, std::size_t count);
void net_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void writenet(const unsigned char *bytes, std::size_t count);

// One read of client input and its interpretation. With a timeout in
// milliseconds, returns false when nothing arrived in that time. End of
// file or an error ends the program.
bool ttloop(int timeout_ms = -1);

int stilloob(int socket);
void ptyflush();
void netflush();
unsigned char *nextitem(unsigned char *current);
void netclear();

// Waits at most `timeout_ms` for the network output to drain completely.
bool netdrain(int timeout_ms);

[[noreturn]] void fatal(int f, const char *message);
[[noreturn]] void fatalperror(int f, const char *message);

// Complete write on a descriptor (loops on short writes; MSG_NOSIGNAL on
// sockets). False on error.
bool write_all(int fd, const void *bytes, std::size_t count);

}  // namespace qorrunterm

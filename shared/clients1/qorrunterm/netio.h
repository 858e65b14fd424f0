#pragma once
// Buffered network and pseudo-terminal output of the TELNET server, the
// blocking read used while options are negotiated, and the fatal reports
// that reach the client.

#include <cstddef>

namespace qorrunterm {

struct Connection;

// Free bytes of an output buffer below its nominal size (may be negative
// while the slack is in use) and in total.
long net_nominal_room(Connection& conn);
std::size_t net_room(Connection& conn);
long pty_nominal_room(Connection& conn);

// Appends bytes to the network output, never beyond the buffer: when it is
// full, pending output is flushed (waiting a bounded time for the client to
// read); what still does not fit is dropped.
void net_put(Connection& conn, const void* bytes, std::size_t count);
void net_printf(Connection& conn, const char* format, ...) __attribute__((format(printf, 2, 3)));
void writenet(Connection& conn, const unsigned char* bytes, std::size_t count);

// One read of client input and its interpretation. With a timeout in
// milliseconds, returns false when nothing arrived in that time. End of
// file or an error ends the program.
bool ttloop(Connection& conn, int timeout_ms = -1);

int stilloob(int socket);
void ptyflush(Connection& conn);
void netflush(Connection& conn);
unsigned char* nextitem(Connection& conn, unsigned char* current);
void netclear(Connection& conn);

// Waits at most `timeout_ms` for the network output to drain completely.
bool netdrain(Connection& conn, int timeout_ms);

[[noreturn]] void fatal(int f, const char* message);
[[noreturn]] void fatalperror(int f, const char* message);

// Complete write on a descriptor (loops on short writes; MSG_NOSIGNAL on
// sockets). False on error.
bool write_all(int fd, const void* bytes, std::size_t count);

}  // namespace qorrunterm

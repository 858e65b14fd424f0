#pragma once
// Pseudo-terminal master in packet mode: the Linux stand-in for a STREAMS
// master read message by message. Every read of the master yields one header
// byte followed by data, or a header with status bits and no data.

#include <sys/types.h>

#include <cstddef>

namespace qorplatform {

// Status bits of a packet header (the kernel's TIOCPKT_* values).
inline constexpr unsigned char kPacketData = 0x00;
inline constexpr unsigned char kPacketFlushRead = 0x01;
inline constexpr unsigned char kPacketFlushWrite = 0x02;
inline constexpr unsigned char kPacketNoStop = 0x10;  // output flow control switched off
inline constexpr unsigned char kPacketDoStop = 0x20;  // ^S/^Q flow control switched on

// Opens a new master (read-write, no controlling terminal, close-on-exec),
// grants and unlocks its slave and copies the slave's path into `slave`.
// Returns the master, or -1 with errno set; a name that does not fit is
// ENAMETOOLONG.
int pty_open_master(char* slave, std::size_t size);

// Switches packet mode on the master; it must be on before the slave side
// starts writing so that no flush or flow-control change is missed.
bool pty_set_packet_mode(int master, bool on);

// Gives the slave to a user: owner, group and mode set explicitly, as the
// system's login programs expect of a terminal line.
bool pty_give_slave(const char* slave, uid_t uid, gid_t gid, mode_t mode);

// One read of a packet-mode master into `buffer` (header byte first).
// Returns the byte count including the header, 0 at end of file, or -1 with
// errno (EAGAIN: nothing yet; EIO: every slave descriptor is closed).
ssize_t pty_read_packet(int master, unsigned char* buffer, std::size_t size);

}  // namespace qorplatform

#pragma once
// The TELNET server's connection: set-up (`doit`), the start-up
// negotiation, the main loop that moves bytes between the network and the
// pseudo-terminal master, and the handlers of the commands that act on the
// terminal.

#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/types.h>

#include <cstddef>

namespace qorrunterm {

struct Connection;

[[noreturn]] void doit(Connection& conn, const struct sockaddr_in& who);
int getterminaltype(Connection& conn, char* user_name);
void _gettermname(Connection& conn);
int terminaltypeok(Connection& conn, const char* name);
[[noreturn]] void telnet(Connection& conn);

// One read of the packet-mode master: the header byte (0 for data, 0x02
// write flush, 0x10/0x20 flow control off/on) and the data after it.
ssize_t readstream(Connection& conn, int p, unsigned char* buffer, std::size_t size);

void interrupt(Connection& conn);
void sendbrk(Connection& conn);
void sendsusp(Connection& conn);
void doeof(Connection& conn);
void recv_ayt(Connection& conn);

// The first window size to the runner's shell process, under the timed
// step "sizepipe"; and the same pipe closed without a size when the client
// refuses or never reports its window size.
void sizepipe_step(Connection& conn, const struct winsize& ws);
void sizepipe_give_up(Connection& conn);

}  // namespace qorrunterm

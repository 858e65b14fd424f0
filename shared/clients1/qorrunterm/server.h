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

[[noreturn]] void doit(const struct sockaddr_in &who);
int getterminaltype(char *user_name);
void _gettermname();
int terminaltypeok(const char *name);
[[noreturn]] void telnet(int f, int p);

// One read of the packet-mode master: the header byte (0 for data, 0x02
// write flush, 0x10/0x20 flow control off/on) and the data after it.
ssize_t readstream(int p, unsigned char *buffer, std::size_t size);

void interrupt();
void sendbrk();
void sendsusp();
void doeof();
void recv_ayt();

// The first window size to the runner's shell process, under the timed
// step "sizepipe"; and the same pipe closed without a size when the client
// refuses or never reports its window size.
void sizepipe_step(const struct winsize &ws);
void sizepipe_give_up();

// The last flow-control state seen on the pty (-1: not yet known).
extern int flowison;

}  // namespace qorrunterm

// The records of the connected terminals.
#pragma once

#include <cstdint>
#include <ctime>
#include <netinet/in.h>

namespace qordm {

// One growing byte buffer holding length bytes from data + start.  Input
// has start 0 between reads (it advances over answered requests while they
// are served); output sends from data + start.
struct ClientBuffer {
    uint32_t start;
    uint32_t length;
    uint32_t capacity;
    unsigned char* data;
};

struct ClientRec {
    ClientRec* next;
    ClientRec* prev;
    int fd;
    char* host;  // name the per-terminal file is found under
    ClientBuffer input;
    ClientBuffer output;
    time_t last_activity;
    bool closing;  // a request was refused: close once the replies before it are sent
};

constexpr uint32_t kInputCapacity = 256;
constexpr uint32_t kOutputCapacity = 1024;

extern ClientRec* client_list;

// Enters a new client at the head of the list; 0, or -1 when out of memory.
int AddNewClient(int fd, const sockaddr_in& peer, time_t now);
void DeleteClient(ClientRec* client);
void CloseIdleClients(time_t now);

// The name a peer is known by: its reverse name when that name resolves
// back to the peer's address and is fit to be a file name, otherwise the
// dotted address.  Returns a heap copy, or null when out of memory.
char* PeerHostName(const in_addr& address);

}  // namespace qordm

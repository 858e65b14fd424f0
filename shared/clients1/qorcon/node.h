// The relay record: both ends, the buffers between them and the
// connection's state.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <vector>

namespace qorcon {

enum ConState : int { kNotConnected = 0, kConnected = 2, kFailed = -1 };

// Bytes read from one end that the other end has not taken yet.
struct Pending {
    std::vector<char> bytes;
    std::size_t start = 0;
    std::size_t length = 0;
    bool empty() const { return length == 0; }
};

struct con_node {
    const char* rhost = nullptr;
    const char* port = nullptr;
    const char* pty = nullptr;
    int buffer_size = 0;
    int wait = 0;
    int retries = 0;
    int attempts = 0;
    // The connection, on descriptor 1 while open; -1 when closed, so that
    // relayed bytes never reach another file that holds descriptor 1.
    int socket = -1;
    int pty_fd = 0;  // the master, or standard input; on descriptor 0
    int state = kNotConnected;
    sockaddr_in address{};
    Pending to_terminal;  // read from the pty, not yet sent
    Pending to_pty;       // received from the terminal, not yet written
};

}  // namespace qorcon

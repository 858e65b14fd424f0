#include "unix/networking/qordm/serve.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "unix/networking/qordm/clients.h"
#include "unix/networking/qordm/error.h"
#include "unix/networking/qordm/io.h"
#include "unix/networking/qordm/proto.h"

namespace qordm {

namespace {

// Closing a socket that still holds unread input makes the close a reset,
// which can throw away replies not yet delivered: take in what the peer
// has sent, within a bound, and drop it.
void discardInput(int fd) {
    char sink[4096];
    for (int reads = 0; reads < 64; ++reads)
        if (read(fd, sink, sizeof sink) <= 0) return;
}

}  // namespace

void CloseWhenSent(ClientRec* client) {
    client->closing = true;
    if (client->output.length > 0) {
        int written = writeDataToClient(client);
        if (written < 0) return;  // deleted
        if (written == 0) {
            waitOnWriteFD(client->fd);
            return;
        }
    }
    discardInput(client->fd);
    DeleteClient(client);
}

int ServeBufferedRequests(ClientRec* client) {
    ClientBuffer& in = client->input;
    bool held_back = false;
    for (;;) {
        if (client->output.length >= kOutputHighWater) {
            held_back = true;
            break;
        }
        int used = ProcessRequest(client);
        if (used == 0) break;
        if (used < 0) {
            LogError("unable to handle request from client %s - terminating connection\n", client->host);
            // The replies to the requests before this one are still owed.
            CloseWhenSent(client);
            return -1;
        }
        in.start += static_cast<uint32_t>(used);
        in.length -= static_cast<uint32_t>(used);
    }
    // What is left moves to the front once per pass, not once per request,
    // and the replies of the pass go out in one write.
    std::memmove(in.data, in.data + in.start, in.length);
    in.start = 0;
    if (client->output.length == 0) return 0;
    int written = writeDataToClient(client);
    if (written < 0) return -1;
    // Requests held back are served on a later turn, once the socket takes
    // more output: one pass per turn keeps the other clients going.
    if (written == 0 || held_back) waitOnWriteFD(client->fd);
    return 0;
}

void ReadFromClient(ClientRec* client) {
    ClientBuffer& in = client->input;
    ssize_t n = read(client->fd, in.data + in.length, in.capacity - in.length);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        LogPerror("read from client %s failed", client->host);
        DeleteClient(client);
        return;
    }
    if (n == 0) {
        Debug("EOF from client %s\n", client->host);
        DeleteClient(client);
        return;
    }
    in.length += static_cast<uint32_t>(n);
    ServeBufferedRequests(client);
}

}  // namespace qordm

#include "unix/networking/qordm/io.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "unix/networking/qordm/clients.h"
#include "unix/networking/qordm/error.h"
#include "unix/networking/qordm/os.h"
#include "unix/networking/qordm/serve.h"

namespace qordm {

int request_fd = -1;

namespace {

// What the loop waits for on each descriptor, indexed by descriptor; a
// poll set rather than select bit sets, so descriptors above 1023 work.
constexpr uint8_t kWaitRead = 1;
constexpr uint8_t kWaitWrite = 2;
std::vector<uint8_t> interest;
int max_fd = -1;

// Readiness of the last wait, indexed by descriptor; only descriptors
// that took part in that wait are set.
std::vector<short> ready;
std::vector<pollfd> poll_set;

// Accepting stops while the process is out of descriptors (the listening
// socket would otherwise stay readable and spin the loop) and resumes when
// a client goes.
bool accept_paused = false;

constexpr int kWaitMillis = 30 * 1000;

// Room for a burst of terminals connecting at once (all of a site's
// terminals after a power cut): a short queue drops their handshakes and
// leaves them waiting out TCP's retransmission back-off.
constexpr int kListenBacklog = SOMAXCONN;

void setInterest(int fd, uint8_t bits) {
    if (fd < 0) return;
    if (static_cast<size_t>(fd) >= interest.size()) interest.resize(fd + 1, 0);
    interest[fd] = bits;
}

bool isSet(int fd, short events) { return fd >= 0 && static_cast<size_t>(fd) < ready.size() && (ready[fd] & events); }

int acceptConn(int listen_fd, sockaddr_in* address, socklen_t* length) {
    int fd = accept4(listen_fd, reinterpret_cast<sockaddr*>(address), length, SOCK_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) return -1;  // peer already gone
        LogPerror("failed to accept new connection");
        if (error == EMFILE || error == ENFILE) {
            accept_paused = true;
            setInterest(listen_fd, 0);
        }
        return -1;
    }
    if (OsSetNonBlocking(fd) == -1) {
        LogPerror("unable to set non-blocking I/O on socket");
        close(fd);
        return -1;
    }
    return fd;
}

void handleClientIO(time_t now) {
    ClientRec* next;
    for (ClientRec* client = client_list; client; client = next) {
        next = client->next;
        if (isSet(client->fd, POLLOUT | POLLERR | POLLHUP) && (interest[client->fd] & kWaitWrite)) {
            Debug("client %s now writable\n", client->host);
            if (client->closing) {
                CloseWhenSent(client);
            } else if (client->output.length == 0 || writeDataToClient(client) == 1) {
                waitOnReadFD(client->fd);
                ServeBufferedRequests(client);
            }
        } else if (isSet(client->fd, POLLIN | POLLERR | POLLHUP)) {
            Debug("client %s now readable\n", client->host);
            client->last_activity = now;
            ReadFromClient(client);
        }
    }
}

}  // namespace

void addFD(int fd) {
    if (fd > max_fd) max_fd = fd;
    if (fd >= 0 && static_cast<size_t>(fd) < interest.size())
        interest[fd] |= kWaitRead;
    else
        setInterest(fd, kWaitRead);
}

void removeFD(int fd) { setInterest(fd, 0); }
void waitOnReadFD(int fd) { setInterest(fd, kWaitRead); }
void waitOnWriteFD(int fd) { setInterest(fd, kWaitWrite); }

void CloseFD(int fd) {
    close(fd);
    removeFD(fd);
}

void ClientGone() {
    if (accept_paused && request_fd >= 0) {
        accept_paused = false;
        addFD(request_fd);
    }
}

int CreateListenSocket(int port) {
    // The port travels as 16 bits: anything outside 1..65535 would bind
    // another port than the one asked for.
    if (port <= 0 || port > 65535) {
        LogError("invalid TCP port given %d\n", port);
        return -1;
    }
    Debug("creating socket %d\n", port);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        LogPerror("socket creation failed");
        return -1;
    }
    // A restart must not wait for the connections the last run closed to
    // leave TIME_WAIT; a port another listener holds is refused all the same.
    int reuse = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) {
        LogPerror("unable to reuse address on port %d", port);
        close(fd);
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        LogPerror("error binding socket address %d", port);
        close(fd);
        return -1;
    }
    if (listen(fd, kListenBacklog) != 0) {
        LogPerror("unable to listen on port %d", port);
        close(fd);
        return -1;
    }
    request_fd = fd;
    addFD(fd);
    return 0;
}

time_t ProcessClients() {
    poll_set.clear();
    for (int fd = 0; fd <= max_fd; ++fd) {
        uint8_t bits = interest[fd];
        if (bits) poll_set.push_back({fd, static_cast<short>(bits & kWaitWrite ? POLLOUT : POLLIN), 0});
    }
    int count = poll(poll_set.data(), poll_set.size(), kWaitMillis);
    int saved = errno;
    time_t now = time(nullptr);
    if (count == 0) {
        Debug("select timed out\n");
        return now;
    }
    if (count < 0) {
        errno = saved;
        if (errno != EINTR) LogPerror("select failed");
        return now;
    }
    Debug("select returned %d\n", count);
    if (ready.size() < interest.size()) ready.resize(interest.size(), 0);
    for (const pollfd& p : poll_set) ready[p.fd] = p.revents;

    if (request_fd >= 0 && isSet(request_fd, POLLIN)) {
        Debug("new connection request\n");
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        int fd = acceptConn(request_fd, &peer, &length);
        if (fd >= 0) {
            if (AddNewClient(fd, peer, now) < 0)
                close(fd);
            else
                addFD(fd);
        }
    }
    handleClientIO(now);
    for (const pollfd& p : poll_set) ready[p.fd] = 0;
    return now;
}

int writeDataToClient(ClientRec* client) {
    ClientBuffer& out = client->output;
    ssize_t n = send(client->fd, out.data + out.start, out.length, MSG_NOSIGNAL);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        LogPerror("write to client %s failed", client->host);
        DeleteClient(client);
        return -1;
    }
    out.length -= static_cast<uint32_t>(n);
    if (out.length > 0) {
        out.start += static_cast<uint32_t>(n);
        return 0;
    }
    out.start = 0;
    return 1;
}

}  // namespace qordm

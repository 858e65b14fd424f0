/*
 * Resolves the terminal's address and port, and keeps the TCP connection to it on descriptor 1.
 * makesocket creates a non-blocking socket and moves it onto descriptor 1 with dup3, replacing
 * whatever was there. close_connection puts /dev/null there instead of freeing the number. makecon
 * counts attempts in the node across calls, tries connect_once, and sleeps node->wait seconds
 * between retries. A negative retries value retries forever. Each outcome is recorded in
 * node->state as kConnected, kNotConnected or kFailed.
 */
#include "shared/clients1/qorcon/connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "shared/clients1/qorcon/io.h"
#include "shared/clients1/qorcon/logger.h"
#include "shared/clients1/qorcon/options.h"
#include "shared/clients1/qorcon/signals.h"

namespace qorcon {

namespace {

// Both makesocket and close_connection keep this descriptor occupied.
constexpr int kConnectionFd = 1;

const char* dotted(const con_node* node, char* out) {
    return ::inet_ntop(AF_INET, &node->address.sin_addr, out, INET_ADDRSTRLEN);
}

// One connection attempt on a fresh socket: true when connected. The wait
// for the handshake acts on signals, so TERM ends even a hanging attempt.
bool connect_once(con_node* node) {
    // The socket is non-blocking, so connect normally reports EINPROGRESS. The handshake result is
    // then read from SO_ERROR once the socket becomes writable.
    if (::connect(node->socket, reinterpret_cast<const sockaddr*>(&node->address), sizeof node->address) == 0)
        return true;
    if (errno != EINPROGRESS) return false;
    pollfd fd{node->socket, POLLOUT, 0};
    if (sig_poll(&fd, 1, -1) < 0) return false;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(node->socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
    // Setting errno to the connection error lets the caller's "%m" report why the connect failed.
    errno = error;
    return error == 0;
}

void sleep_between_attempts(int seconds) {
    // A wait of zero or less retries immediately.
    if (seconds > 0) sig_poll(nullptr, 0, seconds * 1000);
}

}  // namespace

in_addr resolve_host(const char* name) {
    in_addr address{};
    // A name is looked up only when it is not already in dotted form. On a lookup failure, logger
    // at level 2 calls terminate(-1).
    if (::inet_aton(name, &address) == 0) {
        addrinfo hints{}, *found = nullptr;
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) {
            logger(TO_ALL, 2, "Unable to resolve: %s:", name);
            return address;
        }
        // Only the first IPv4 result is used.
        address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
    }
    char text[INET_ADDRSTRLEN];
    logger(TO_LOGS, 6, "%s resolved to: %s", name, ::inet_ntop(AF_INET, &address, text, sizeof text));
    return address;
}

unsigned short resolve_port(const char* text) {
    if (numstring(text)) {
        unsigned long value = 0;
        // The loop stops once the value passes 65535, so long digit strings cannot overflow:
        // "700000" stops at 70000.
        for (const char* p = text; *p && value <= 65535; ++p) value = value * 10 + (*p - '0');
        if (value > 65535) logger(TO_ALL, 2, "Unknown service/port: %s", text);
        return static_cast<unsigned short>(value);
    }
    servent entry, *found = nullptr;
    char buffer[1024];
    if (::getservbyname_r(text, "tcp", &entry, buffer, sizeof buffer, &found) != 0 || !found)
        logger(TO_ALL, 2, "Unknown service/port: %s", text);
    // s_port is in network order.
    unsigned short port = ntohs(static_cast<unsigned short>(found->s_port));
    logger(TO_LOGS, 6, "Service name: %s resolved to port: %hu", text, port);
    return port;
}

void close_connection(con_node* node) {
    if (node->socket < 0) return;
    // If /dev/null cannot be put on the descriptor, it is simply closed.
    if (!put_null_on(node->socket, O_CLOEXEC)) ::close(node->socket);
    node->socket = -1;
}

int makesocket(con_node* node) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // A socket that already landed on descriptor 1 is used as it is.
    if (fd >= 0 && fd != kConnectionFd) {
        // Replaces the old connection (or what held descriptor 1) at once.
        if (::dup3(fd, kConnectionFd, O_CLOEXEC) < 0) {
            int saved = errno;
            ::close(fd);
            errno = saved;
            fd = -1;
        } else {
            ::close(fd);
            fd = kConnectionFd;
        }
    }
    if (fd < 0) {
        logger(TO_ALL, 3, "Socket open failed: %m");
        close_connection(node);
        node->state = kFailed;
        return -1;
    }
    node->socket = fd;
    int on = 1;
    if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        logger(TO_LOGS, 4, "Setsockopt TCP_NODELAY failed: %m");
    node->state = kNotConnected;
    return 0;
}

int makecon(con_node* node) {
    char address[INET_ADDRSTRLEN];
    // The budget is checked before counting. With retries set to 3, attempts 1 to 4 are allowed
    // (the first try plus three retries), and any later call returns 0 without trying.
    if (node->retries >= 0 && node->attempts > node->retries) {
        logger(TO_ALL, 6, "Connection to %s closed after %d retries", node->rhost, node->attempts - 1);
        node->state = kNotConnected;
        return 0;
    }
    ++node->attempts;
    if (makesocket(node) < 0) return -1;
    if (connect_once(node)) {
        logger(TO_LOGS, 6, "Connection to %s (re)established", node->rhost);
        node->state = kConnected;
        return kConnected;
    }
    logger(TO_ALL, 4, "Connect to %s (%s) port %d failed: %m", node->rhost, dotted(node, address),
           ntohs(node->address.sin_port));
    if (node->retries != 0)
        logger(TO_LOGS, 4, "Will try connection %d times (neg = forever) at %d sec. intervals", node->retries,
               node->wait);
    // Each retry gets a fresh socket, because a socket whose connect failed is not reused.
    while (node->retries < 0 || node->attempts <= node->retries) {
        sleep_between_attempts(node->wait);
        if (makesocket(node) < 0) return -1;
        if (connect_once(node)) {
            logger(TO_LOGS, 6, "Connection to %s re-established", node->rhost);
            node->state = kConnected;
            return kConnected;
        }
        logger(TO_LOGS, kLevelDebug, "Retry #%d to %s port %s failed again: %m", node->attempts, node->rhost,
               node->port);
        ++node->attempts;
    }
    // attempts - 1 is the number of retries made.
    logger(TO_ALL, 3, "Connect to %s port %s failed after %d retries", node->rhost, node->port, node->attempts - 1);
    close_connection(node);
    node->state = kFailed;
    return -1;
}

}  // namespace qorcon

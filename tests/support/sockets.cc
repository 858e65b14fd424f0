/*
 * Gives the fake peers their sockets and reads. listen_on builds a loopback TCP address or a Unix
 * address (on a path or in the abstract namespace) and hands it to listen_at, which binds and
 * listens or closes the socket. read_exact calls recv in a loop until the full length has arrived;
 * with a deadline, it waits through wait_readable before each recv.
 */
#include "tests/support/sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace qortest {

namespace {

using Clock = std::chrono::steady_clock;

int listen_at(int fd, const sockaddr* address, socklen_t length, int backlog) {
    // A failed socket() arrives here as -1 and is passed on, so the errno it set is kept.
    if (fd < 0) return -1;
    if (bind(fd, address, length) == 0 && listen(fd, backlog) == 0) return fd;
    // errno is saved across close, which could change it, so the caller sees why bind or listen
    // failed.
    int error = errno;
    close(fd);
    errno = error;
    return -1;
}

bool read_all(int fd, void* buffer, std::size_t length, std::optional<Clock::time_point> deadline) {
    char* at = static_cast<char*>(buffer);
    while (length > 0) {
        // The check comes before every recv, so a peer that sends part of the data and then stops
        // cannot hold the read past the deadline.
        if (deadline && !wait_readable(fd, *deadline)) return false;
        ssize_t got = recv(fd, at, length, 0);
        if (got < 0 && errno == EINTR) continue;
        // 0 is end of stream. Bytes read so far stay in the buffer, but the call reports false.
        if (got <= 0) return false;
        at += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

bool wait_readable(int fd, Clock::time_point deadline) {
    for (;;) {
        // The time left is worked out again on every pass, so retries after EINTR do not stretch
        // the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd entry{fd, POLLIN, 0};
        // A deadline already passed is clamped to 0 and not passed as a negative timeout, since
        // poll waits forever on a negative one.
        int ready = poll(&entry, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

int listen_on(int port, int backlog) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    // SO_REUSEADDR lets a port still held in TIME_WAIT by an earlier test be bound again.
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return listen_at(fd, reinterpret_cast<sockaddr*>(&address), sizeof address, backlog);
}

int listen_on(const std::string& path, bool abstract, int backlog) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // For the abstract namespace, sun_path[0] is left zero (the address was zero-filled) and the
    // name follows it.
    const std::size_t skip = abstract ? 1 : 0;
    // Using >= leaves at least one zero byte after a path name. On Linux, sun_path holds 108
    // bytes, so a 107-byte path fits and a 108-byte one is refused.
    if (path.size() + skip >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path + skip, path.data(), path.size());
    // The length is exact and has no trailing NUL, because abstract names are not terminated and
    // every byte counted is part of the name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + skip);
    return listen_at(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0),
                     reinterpret_cast<sockaddr*>(&address), length, backlog);
}

bool read_exact(int fd, void* buffer, std::size_t length) { return read_all(fd, buffer, length, std::nullopt); }

bool read_exact(int fd, void* buffer, std::size_t length, Clock::time_point deadline) {
    return read_all(fd, buffer, length, deadline);
}

}  // namespace qortest

/*
 * Provides byte helpers and a deadline-bounded TCP client for a length-prefixed request and reply
 * protocol on loopback. request builds headers whose stated size need not match the body, so
 * malformed requests can be sent; attributes and nul_strings pick apart reply bodies. Client keeps
 * a nonblocking socket and one receive buffer: fill appends reads until enough unread bytes exist,
 * and read_reply calls it twice, once for the 4-byte header and once for the length it states,
 * then consumes the reply by advancing taken_.
 */
#include "tests/peers/udm_client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace udm {

namespace {

// Clamped at 0, so a passed deadline makes poll return at once instead of waiting.
int millisLeft(std::chrono::steady_clock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

Bytes request(uint8_t type, int16_t units, std::size_t body_bytes) {
    // units passes through uint16_t, so -1 is written as FF FF.
    Bytes bytes{type, 0, static_cast<uint8_t>(static_cast<uint16_t>(units) >> 8), static_cast<uint8_t>(units)};
    bytes.resize(4 + body_bytes, 0);
    return bytes;
}

// Attributes start after the 4-byte header; each is a 2-byte tag, a 2-byte length and data padded
// to 4, so length 5 advances 12 bytes. Any length running past the end yields nullopt.
std::optional<std::vector<Attribute>> attributes(const Bytes& reply) {
    std::vector<Attribute> list;
    std::size_t at = 4;
    while (at < reply.size()) {
        if (at + 4 > reply.size()) return std::nullopt;
        uint16_t tag = static_cast<uint16_t>(reply[at] << 8 | reply[at + 1]);
        std::size_t n = static_cast<std::size_t>(reply[at + 2] << 8 | reply[at + 3]);
        if (at + 4 + n > reply.size()) return std::nullopt;
        list.push_back({tag, std::string(reply.begin() + at + 4, reply.begin() + at + 4 + n)});
        at += 4 + ((n + 3) & ~std::size_t{3});
    }
    return list;
}

// "a\0b\0" gives {"a","b"}, "a\0\0b" gives {"a","","b"}, and a last string without a NUL is still
// included.
std::vector<std::string> nul_strings(const std::string& data) {
    std::vector<std::string> strings;
    std::size_t at = 0;
    while (at < data.size()) {
        std::size_t end = data.find('\0', at);
        if (end == std::string::npos) end = data.size();
        strings.push_back(data.substr(at, end - at));
        at = end + 1;
    }
    return strings;
}

std::unique_ptr<Client> Client::connect(uint16_t port, const std::string& source, int buffer_bytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (buffer_bytes > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer_bytes, sizeof buffer_bytes);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer_bytes, sizeof buffer_bytes);
    }
    // Binds only the address; port 0 lets the system pick the local port.
    if (!source.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, source.c_str(), &local.sin_addr) != 1 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            ::close(fd);
            return nullptr;
        }
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<Client>(new Client(fd));
}

Client::~Client() { ::close(fd_); }

bool Client::send(const Bytes& bytes, std::chrono::milliseconds deadline) {
    auto until = std::chrono::steady_clock::now() + deadline;
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        // A would-block or interrupted send, or a zero-byte one, waits for writability until the
        // deadline.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, millisLeft(until)) <= 0) return false;
    }
    return true;
}

// Reads until `want` bytes are pending, the connection ends or time runs out.
bool Client::fill(std::size_t want, std::chrono::steady_clock::time_point until) {
    // Drops the consumed prefix once it is at least half the buffer: with 100 bytes and 60 taken,
    // the 40 unread bytes move to the front.
    if (taken_ > 0 && taken_ >= pending_.size() / 2) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(taken_));
        taken_ = 0;
    }
    uint8_t chunk[65536];
    while (available() < want && !closed_) {
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0) {
            pending_.insert(pending_.end(), chunk, chunk + n);
            continue;
        }
        // End of file or a hard error marks the connection closed; bytes already buffered remain
        // readable.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            closed_ = true;
            break;
        }
        pollfd p{fd_, POLLIN, 0};
        // A timeout returns false even when some bytes did arrive; they stay buffered for the next
        // call.
        if (::poll(&p, 1, millisLeft(until)) <= 0) return false;
    }
    return available() >= want;
}

std::optional<Bytes> Client::read_reply(std::chrono::milliseconds deadline) {
    auto until = std::chrono::steady_clock::now() + deadline;
    if (!fill(4, until)) return std::nullopt;
    const uint8_t* header = pending_.data() + taken_;
    // The length counts 4-byte units including the header, so 0x0003 means 12 bytes; 0 is raised
    // to 4 so the header alone is consumed.
    std::size_t length = 4 * static_cast<std::size_t>(header[2] << 8 | header[3]);
    if (length < 4) length = 4;
    if (!fill(length, until)) return std::nullopt;
    // The iterator is taken after the second fill, which may have moved the buffer.
    auto begin = pending_.begin() + static_cast<std::ptrdiff_t>(taken_);
    Bytes reply(begin, begin + static_cast<std::ptrdiff_t>(length));
    taken_ += length;
    return reply;
}

bool Client::wait_closed(std::chrono::milliseconds deadline) {
    auto until = std::chrono::steady_clock::now() + deadline;
    while (!closed_) {
        // Unread bytes are dropped each round so the buffer never grows while waiting; fill(1)
        // returns as soon as anything arrives.
        pending_.clear();
        taken_ = 0;
        if (!fill(1, until) && !closed_) return false;
    }
    return true;
}

}  // namespace udm

/*
 * Client holds one blocking TCP socket to the file service on loopback, with 20-second send and
 * receive timeouts so that a silent service fails a receive instead of hanging a test. Each
 * request is a 12-byte header: version, op, two zero bytes, then the argument and handle as
 * little-endian words. Open and Write follow the header with a body. Each reply starts with an
 * 8-byte header whose second word is the result. Replies carry no other framing and are read in
 * the order they come, so a caller keeps one request outstanding at a time.
 */
#include "tests/peers/zqsh_file_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zqshfs {

// Bytes 01 02 00 00 give 0x0201, that is 513.
uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

namespace {
// Appends the low byte first: 513 becomes 01 02 00 00.
void PutLe32(Bytes& out, uint32_t v) {
    for (int shift : {0, 8, 16, 24}) out.push_back(static_cast<uint8_t>(v >> shift));
}
}  // namespace

std::optional<Client> Client::Connect(uint16_t port, const std::string& source, int rcvbuf) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    // A receive that outlasts this timeout fails with EAGAIN, which every reader here treats like
    // a broken stream.
    timeval timeout{20, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // Set before connect, so the smaller buffer is in force from the start of the connection.
    if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    // Binding picks the local address the service sees; the destination stays loopback either way.
    if (!source.empty()) {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            close(fd);
            return std::nullopt;
        }
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return std::nullopt;
    }
    return Client(fd);
}

// The moved-from client keeps -1, so its destructor closes nothing.
Client::Client(Client&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
Client& Client::operator=(Client&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}
Client::~Client() {
    if (fd_ >= 0) close(fd_);
}

// Loops because send may take only part of the buffer. MSG_NOSIGNAL turns a peer's close into a
// false return (EPIPE) instead of a SIGPIPE.
bool Client::SendRaw(const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t s = send(fd_, p, n, MSG_NOSIGNAL);
        if (s < 0 && errno == EINTR) continue;
        if (s <= 0) return false;
        p += s;
        n -= static_cast<std::size_t>(s);
    }
    return true;
}

// Op 3, argument 100, handle 7 and version 2 give 02 03 00 00 64 00 00 00 07 00 00 00.
bool Client::SendRequest(int8_t op, int32_t argument, uint32_t handle, int8_t version) {
    Bytes r{static_cast<uint8_t>(version), static_cast<uint8_t>(op), 0, 0};
    PutLe32(r, static_cast<uint32_t>(argument));
    PutLe32(r, handle);
    return SendRaw(r.data(), r.size());
}

// A close (recv returns 0), an error or a timeout before n bytes arrive gives nullopt. For n of 0
// the result is an empty vector without any receive.
std::optional<Bytes> Client::Receive(std::size_t n) {
    Bytes out(n);
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = recv(fd_, out.data() + got, n - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        got += static_cast<std::size_t>(r);
    }
    return out;
}

// Takes the whole 8-byte header but returns only its second word, as a signed value; the first
// word is ignored.
std::optional<int32_t> Client::Result() {
    auto r = Receive(8);
    if (!r) return std::nullopt;
    return static_cast<int32_t>(Le32(r->data() + 4));
}

// Blocks for up to the receive timeout. If a byte arrives instead, it is consumed and the result
// is false; a timeout is also false.
bool Client::Closed() {
    uint8_t byte;
    ssize_t r;
    do {
        r = recv(fd_, &byte, 1, 0);
    } while (r < 0 && errno == EINTR);
    return r == 0 || (r < 0 && errno == ECONNRESET);
}

// The remaining time is recomputed on each pass, so an EINTR does not lengthen the wait. Rounding
// up makes a remainder under 1 ms poll for 1 ms instead of 0.
bool Client::Readable(std::chrono::milliseconds deadline) {
    pollfd entry{fd_, POLLIN, 0};
    auto until = std::chrono::steady_clock::now() + deadline;
    while (true) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        int r = poll(&entry, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (r > 0) return true;
        if (r == 0 || errno != EINTR) return false;
    }
}

// The header's argument is the path length. The body is flags, a zero word, then the path bytes,
// so a 2-byte path sends a 10-byte body.
std::optional<OpenReply> Client::Open(const std::string& path, uint32_t flags) {
    if (!SendRequest(1, static_cast<int32_t>(path.size()))) return std::nullopt;
    Bytes body;
    PutLe32(body, flags);
    PutLe32(body, 0);
    body.insert(body.end(), path.begin(), path.end());
    if (!SendRaw(body.data(), body.size())) return std::nullopt;
    auto head = Receive(8);
    if (!head) return std::nullopt;
    OpenReply reply;
    int32_t second = static_cast<int32_t>(Le32(head->data() + 4));
    // An open reply has 12 bytes, a failure 8: a failure's result is
    // negative, while a handle never looks like one of the error results.
    if (second < 0) {
        reply.result = second;
        return reply;
    }
    // A success reply carries four more bytes, the file size; the result stays 0.
    auto size = Receive(4);
    if (!size) return std::nullopt;
    reply.handle = static_cast<uint32_t>(second);
    reply.size = Le32(size->data());
    return reply;
}

// Returns only the data, which starts after the 8-byte reply header.
std::optional<Bytes> Client::Read(uint32_t handle, int32_t count, int32_t* error) {
    Bytes reply;
    auto n = ReadInto(handle, count, reply, error);
    if (!n) return std::nullopt;
    return Bytes(reply.begin() + 8, reply.begin() + 8 + static_cast<std::ptrdiff_t>(*n));
}

std::optional<std::size_t> Client::ReadInto(uint32_t handle, int32_t count, Bytes& reply, int32_t* error) {
    if (!SendRequest(3, count, handle)) return std::nullopt;
    // One request is in flight, so the stream holds this reply and nothing
    // after it: the first receives may ask for the header and all the data
    // the count allows; once the header is in, exactly the rest is read.
    constexpr int32_t kFirstAsk = 1 << 20;
    // Count 100 asks for 108 bytes. Count 5,000,000 first asks for 8 + 1,048,576. A negative count
    // asks for just the header.
    std::size_t total = 8 + static_cast<std::size_t>(std::clamp(count, 0, kFirstAsk));
    if (reply.size() < total) reply.resize(total);
    std::size_t got = 0;
    bool sized = false;
    while (got < total) {
        ssize_t r = recv(fd_, reply.data() + got, total - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        got += static_cast<std::size_t>(r);
        if (!sized && got >= 8) {
            sized = true;
            int32_t n = static_cast<int32_t>(Le32(reply.data() + 4));
            // On an error result nothing past the header is read, and the result is passed out
            // through error.
            if (n < 0) {
                if (error) *error = n;
                return std::nullopt;
            }
            // From here on the reply's own length rules, and it may be larger or smaller than the
            // first ask.
            total = 8 + static_cast<std::size_t>(n);
            if (reply.size() < total) reply.resize(total);
        }
    }
    return total - 8;
}

// The argument is the data's size; the reply header's result is returned, for example a byte count
// or a negative error.
std::optional<int32_t> Client::Write(uint32_t handle, const Bytes& data) {
    if (!SendRequest(4, static_cast<int32_t>(data.size()), handle)) return std::nullopt;
    if (!SendRaw(data.data(), data.size())) return std::nullopt;
    return Result();
}

// Op 12 with argument 0 and handle 0. A nonzero result is an error. A result of 0 is followed by a
// 4-byte length and then the name; any negative length marks the end. A zero-length name also
// yields "".
std::optional<std::string> Client::NextEntry(int32_t* error) {
    if (!SendRequest(12, 0)) return std::nullopt;
    auto result = Result();
    if (!result) return std::nullopt;
    if (*result != 0) {
        if (error) *error = *result;
        return std::nullopt;
    }
    auto length = Receive(4);
    if (!length) return std::nullopt;
    int32_t n = static_cast<int32_t>(Le32(length->data()));
    if (n < 0) return std::string();
    auto name = Receive(static_cast<std::size_t>(n));
    if (!name) return std::nullopt;
    return std::string(name->begin(), name->end());
}

}  // namespace zqshfs

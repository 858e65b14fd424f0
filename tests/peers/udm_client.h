// The terminal's side of the user-information protocol: connects to the
// daemon, sends requests (well-formed or not) and reads whole replies.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace udm {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr uint8_t kVersion = 1;
constexpr uint8_t kUserInfo = 2;

// A request header of `type` stating `units` 4-byte units, followed by
// `body_bytes` zero bytes.
Bytes request(uint8_t type, int16_t units = 1, std::size_t body_bytes = 0);

// One attribute of a user-information reply.
struct Attribute {
    uint16_t tag;
    std::string data;
};

// The attributes behind a user-information reply's header; nullopt when
// the reply is malformed (lengths running past its end).
std::optional<std::vector<Attribute>> attributes(const Bytes& reply);

// The NUL-terminated strings of an NFS location attribute.
std::vector<std::string> nul_strings(const std::string& data);

class Client {
public:
    // Connects to 127.0.0.1:port, from `source` (an address on the loopback
    // net) when given, with socket buffers of `buffer_bytes` when not 0.
    // Null when the connection is refused.
    static std::unique_ptr<Client> connect(uint16_t port, const std::string& source = "", int buffer_bytes = 0);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    int fd() const { return fd_; }

    // Sends all bytes within the deadline; false on error or timeout.
    bool send(const Bytes& bytes, std::chrono::milliseconds deadline = 5s);

    // One whole reply (header plus the length it states), or nullopt when
    // the connection ends or the deadline passes first.
    std::optional<Bytes> read_reply(std::chrono::milliseconds deadline = 5s);

    // True once the daemon has closed the connection (end of file or reset)
    // within the deadline; replies that arrive meanwhile are discarded.
    bool wait_closed(std::chrono::milliseconds deadline = 5s);

private:
    explicit Client(int fd) : fd_(fd) {}
    bool fill(std::size_t want, std::chrono::steady_clock::time_point until);

    std::size_t available() const { return pending_.size() - taken_; }

    int fd_;
    Bytes pending_;  // received bytes; those before taken_ are consumed
    std::size_t taken_ = 0;
    bool closed_ = false;
};

}  // namespace udm

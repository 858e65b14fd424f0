// The terminal's side of zqsh's TCP file service: little-endian requests
// and replies, well-formed or not.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zqshfs {

using Bytes = std::vector<uint8_t>;

struct OpenReply {
    int32_t result = 0;  // 0 for an open reply; else the FileReply's result
    uint32_t handle = 0;
    uint32_t size = 0;
};

class Client {
public:
    // Connects to 127.0.0.1:port, from `source` when given; rcvbuf > 0 sets
    // a small receive buffer (so the service has to queue what it sends).
    static std::optional<Client> Connect(uint16_t port, const std::string& source = "", int rcvbuf = 0);
    Client(Client&& other) noexcept;
    Client& operator=(Client&& other) noexcept;
    ~Client();

    int fd() const { return fd_; }
    bool SendRequest(int8_t op, int32_t argument, uint32_t handle = 0, int8_t version = 2);
    bool SendRaw(const void* data, std::size_t n);
    // The next n bytes; nullopt when the stream ended first.
    std::optional<Bytes> Receive(std::size_t n);
    // A FileReply's result.
    std::optional<int32_t> Result();
    // True once the service has closed the connection (end of stream).
    bool Closed();
    // Whether something to receive (or the end of the stream) arrives
    // within `deadline`.
    bool Readable(std::chrono::milliseconds deadline);

    std::optional<OpenReply> Open(const std::string& path, uint32_t flags);
    // A read's data; nullopt on an error result (in *error) or a broken stream.
    std::optional<Bytes> Read(uint32_t handle, int32_t count, int32_t* error = nullptr);
    // The same into `reply`, kept by the caller from one read to the next:
    // the reply's header and data, taken with as few receives as the stream
    // allows. The data's size (it starts at reply[8]).
    std::optional<std::size_t> ReadInto(uint32_t handle, int32_t count, Bytes& reply, int32_t* error = nullptr);
    std::optional<int32_t> Write(uint32_t handle, const Bytes& data);
    // One entry's name, "" at the end (length -1), nullopt on an error.
    std::optional<std::string> NextEntry(int32_t* error = nullptr);

private:
    explicit Client(int fd) : fd_(fd) {}
    int fd_ = -1;
};

uint32_t Le32(const uint8_t* p);

}  // namespace zqshfs

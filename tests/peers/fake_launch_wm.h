// A fake window manager for the launcher peer: listens on the launcher port
// of a private network namespace's loopback, takes one peer's handshake and
// record stream as raw bytes, and sends it ids.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace qortest {

class FakeLaunchWm {
public:
    // Listens on 127.0.0.1:12345; throws std::runtime_error when it cannot.
    FakeLaunchWm();
    ~FakeLaunchWm();
    FakeLaunchWm(const FakeLaunchWm&) = delete;
    FakeLaunchWm& operator=(const FakeLaunchWm&) = delete;

    // Takes the next peer (an earlier one is closed); false past the deadline.
    bool accept(std::chrono::milliseconds deadline);
    // The peer's start byte and version (3 bytes), then `version` sent back.
    std::string handshake(uint16_t version, std::chrono::milliseconds deadline);
    // The restart id and every record up to and including the end record,
    // byte for byte; empty when the stream broke off.
    std::string records(std::chrono::milliseconds deadline);
    void send_id(uint16_t id);
    // True once the peer has closed its end.
    bool peer_closed(std::chrono::milliseconds deadline);
    void close_peer();

private:
    bool read_exact(std::string& out, size_t count);
    bool read_string(std::string& out);

    int listening_ = -1;
    int peer_ = -1;
    std::chrono::steady_clock::time_point deadline_{};
};

// A 16-bit value as the protocol sends it.
std::string u16_bytes(uint16_t value);

}  // namespace qortest

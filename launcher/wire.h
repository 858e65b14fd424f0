// The launcher protocol's byte conventions, shared by the window manager's
// listener and the peer program: bytes unsigned, 16-bit values big-endian,
// strings ended by a NUL byte; complete writes that never raise SIGPIPE and
// buffered reads that wait with poll, under an optional deadline and byte
// budget.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace launch_wire {

constexpr uint16_t kPort = 12345;
constexpr uint16_t kVersion = 2;
constexpr uint8_t kStart = 199;
constexpr uint8_t kEnd = 201;
// Record operations that are not items.
constexpr uint8_t kButtonRecord = 129;
constexpr uint8_t kKeyRecord = 130;
constexpr uint8_t kMenuRecord = 131;
constexpr uint8_t kNamedKeyRecord = 132;
// The longest string the window manager keeps; the rest is read and dropped.
constexpr size_t kStringMax = 255;

// Writes all of `data`: short writes are continued and a closed peer gives
// an error, not SIGPIPE. With a deadline (a non-blocking socket may be full)
// the write waits for room until then. false on any failure.
bool write_all(int fd, const void* data, size_t size,
               std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

// Appends the encodings to an outgoing buffer.
void put_u8(std::string& out, uint8_t value);
void put_u16(std::string& out, uint16_t value);
void put_string(std::string& out, const char* text);

// Reads a stream in blocks. Every wait is a poll bounded by the deadline,
// and no more than `budget` bytes are taken in all; past either, or at the
// end of the stream or an error, every read fails from then on.
class Reader {
public:
    explicit Reader(int fd,
                    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max(),
                    size_t budget = SIZE_MAX);
    bool u8(uint8_t& value);
    bool u16(uint16_t& value);
    // A NUL-ended string: the first kStringMax bytes are kept.
    bool string(std::string& value);

private:
    bool fill();

    int fd_;
    std::chrono::steady_clock::time_point deadline_;
    size_t budget_;
    size_t taken_ = 0;
    unsigned char buffer_[16384];
    size_t start_ = 0;
    size_t end_ = 0;
    bool failed_ = false;
};

}  // namespace launch_wire

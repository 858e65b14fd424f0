// The request service's frames: 20-byte ClientMessage payloads between the
// terminal and zqsh, and the property that carries long replies.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace rex {

using Frame = std::array<uint8_t, 20>;
using Bytes = std::vector<uint8_t>;

// Frame kinds zqsh sends.
constexpr uint8_t kFrameControl = 2;
constexpr uint8_t kFrameReply = 5;
constexpr uint8_t kFrameReplyFirst = 25;
constexpr uint8_t kFrameReplyNext = 9;
// Control words (byte 1 of a control frame).
constexpr uint8_t kControlHello = 1;
constexpr uint8_t kControlBye = 6;
constexpr uint8_t kControlLongReply = 7;

// Frame kinds the terminal sends (byte 0 with its two low bits cleared).
constexpr uint8_t kFrameRequest = 4;
constexpr uint8_t kFrameRequestFirst = 24;
constexpr uint8_t kFrameRequestNext = 8;
constexpr uint8_t kFrameRequestProperty = 32;

constexpr std::size_t kMaxFramedReply = 64;
constexpr std::size_t kMaxReply = 512;
constexpr std::size_t kReplyPropertySize = 520;
// The longest request a first frame's signed length byte can announce:
// 127 = 99 + 4 x 7 frames. It fits the request buffer, so every chunked
// request the frames can carry is taken.
constexpr std::size_t kMaxChunkedRequest = 99;
constexpr std::size_t kMaxRequest = 1024;

void PutBe32(uint8_t* at, uint32_t value);
uint32_t GetBe32(const uint8_t* at);

Frame ControlFrame(uint8_t word, uint8_t sequence, uint32_t window);
// The frames of a reply of at most 64 bytes: one kind-5 frame up to 16
// bytes, else a kind-25 frame and kind-9 frames.
std::vector<Frame> ReplyFrames(uint8_t id, uint8_t sequence, const Bytes& reply);
// The 520 bytes of the long-reply property for a reply of 65 to 512 bytes.
Bytes ReplyProperty(uint8_t id, uint8_t sequence, const Bytes& reply);

struct Request {
    uint8_t id = 0;
    uint8_t sequence = 0;
    Bytes bytes;  // the operation byte and its arguments
};

// Puts requests together from the terminal's frames. Frames of other kinds,
// and frames whose lengths or totals are out of range, are dropped (a
// request in progress that they belong to is forgotten).
class RequestAssembler {
public:
    std::optional<Request> TakeFrame(const uint8_t* frame);
    // The contents of the request property: a kind-32 frame head and the
    // request from byte 8 on.
    std::optional<Request> TakeProperty(const uint8_t* data, std::size_t size);

private:
    bool in_progress_ = false;
    std::size_t total_ = 0;
    Bytes partial_;
};

}  // namespace rex

/*
 * Packs and unpacks the 20-byte frames that carry requests and replies between the terminal and
 * zqsh, with 32-bit fields in big-endian order. Replies go out as frames, or as a property image
 * when they are longer. Requests come in through a RequestAssembler, which keeps one chunked
 * request in progress across calls to TakeFrame; long requests arrive whole through TakeProperty.
 * In a frame, byte 0 is the kind, byte 1 the id and byte 3 the sequence.
 */
#include "winshell/rex/rex_wire.h"

#include <algorithm>

namespace rex {

void PutBe32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

uint32_t GetBe32(const uint8_t* at) {
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) | at[3];
}

Frame ControlFrame(uint8_t word, uint8_t sequence, uint32_t window) {
    Frame f{};
    f[0] = kFrameControl;
    f[1] = word;
    f[3] = sequence;
    PutBe32(&f[4], window);
    return f;
}

std::vector<Frame> ReplyFrames(uint8_t id, uint8_t sequence, const Bytes& reply) {
    std::vector<Frame> frames;
    std::size_t length = std::min(reply.size(), kMaxFramedReply);
    // An empty reply still goes out as one frame with length 0.
    if (length <= 16) {
        Frame f{};
        f[0] = kFrameReply;
        f[1] = id;
        f[2] = static_cast<uint8_t>(length);
        f[3] = sequence;
        std::copy_n(reply.begin(), length, f.begin() + 4);
        frames.push_back(f);
        return frames;
    }
    std::size_t count = (length + 15) / 16;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t from = i * 16, n = std::min<std::size_t>(16, length - from);
        Frame f{};
        f[0] = i == 0 ? kFrameReplyFirst : kFrameReplyNext;
        f[1] = id;
        // The first frame's length byte counts the reply plus 4 for each frame. A 40-byte reply
        // takes frames of 16, 16 and 8 bytes and announces 52; the 64-byte cap gives at most 80.
        f[2] = static_cast<uint8_t>(i == 0 ? length + 4 * count : n);
        f[3] = sequence;
        std::copy_n(reply.begin() + static_cast<long>(from), n, f.begin() + 4);
        frames.push_back(f);
    }
    return frames;
}

Bytes ReplyProperty(uint8_t id, uint8_t sequence, const Bytes& reply) {
    Bytes data(kReplyPropertySize, 0);
    std::size_t length = std::min(reply.size(), kMaxReply);
    data[0] = 0x20;
    data[1] = id;
    data[2] = sequence;
    PutBe32(&data[4], static_cast<uint32_t>(length));
    std::copy_n(reply.begin(), length, data.begin() + 8);
    return data;
}

std::optional<Request> RequestAssembler::TakeFrame(const uint8_t* frame) {
    // The two low bits of byte 0 are not part of the kind, so 5, 6 and 7 all read as 4.
    uint8_t kind = frame[0] & ~3u;
    // The length byte is read as signed, so values from 128 up turn negative and fail every range
    // check below.
    int length = static_cast<int8_t>(frame[2]);
    switch (kind) {
    case kFrameRequest:
        in_progress_ = false;
        if (length < 1 || length > 16) return std::nullopt;
        return Request{frame[1], frame[3], Bytes(frame + 4, frame + 4 + length)};
    case kFrameRequestFirst: {
        in_progress_ = false;
        if (length <= 0) return std::nullopt;
        // Undoes the sender's length plus 4 per frame: 52 gives 52 - 4 x 3 = 40, and 127 gives 99.
        int total = length - 4 * ((length + 19) / 20);
        if (total <= 16 || total > static_cast<int>(kMaxChunkedRequest)) return std::nullopt;
        total_ = static_cast<std::size_t>(total);
        // The first frame always holds 16 request bytes, because the total is over 16.
        partial_.assign(frame + 4, frame + 20);
        in_progress_ = true;
        return std::nullopt;
    }
    case kFrameRequestNext: {
        if (!in_progress_) return std::nullopt;
        if (length < 1 || length > 16 || partial_.size() + static_cast<std::size_t>(length) > total_) {
            in_progress_ = false;
            return std::nullopt;
        }
        partial_.insert(partial_.end(), frame + 4, frame + 4 + length);
        if (partial_.size() < total_) return std::nullopt;
        in_progress_ = false;
        // The id and sequence are taken from the last frame.
        return Request{frame[1], frame[3], std::move(partial_)};
    }
    // A kind-32 frame carries its request in bytes 8 to 19, which is 12 bytes.
    case kFrameRequestProperty: return TakeProperty(frame, 20);
    default: return std::nullopt;
    }
}

std::optional<Request> RequestAssembler::TakeProperty(const uint8_t* data, std::size_t size) {
    // There must be at least one request byte after the 8-byte head, and at most 1024.
    if (size < 9 || (data[0] & ~3u) != kFrameRequestProperty || size - 8 > kMaxRequest) return std::nullopt;
    return Request{data[1], data[2], Bytes(data + 8, data + size)};
}

}  // namespace rex

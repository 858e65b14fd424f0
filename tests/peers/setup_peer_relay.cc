/*
 * Splits each direction of an X connection into whole units and queues them for the other side,
 * reading all lengths in the byte order named by the client's first byte. from_client and
 * from_server append raw bytes, then call a step function repeatedly; each call cuts off one
 * complete unit or returns false to wait for more. Client units go through handle_request, which
 * numbers every request and queues a Pending entry for each reply to be replaced or rewritten.
 * server_step compares each reply's sequence number with the front of that queue and hands matches
 * to answer. The setup exchange is the first unit in each direction and passes through unchanged.
 */
#include "tests/peers/setup_peer_relay.h"

namespace setup_peer {

namespace {

constexpr std::uint8_t kReply = 1;
constexpr std::uint8_t kGenericEvent = 35;
constexpr std::uint8_t kQueryExtension = 98;
constexpr std::uint8_t kGetInputFocus = 43;
constexpr std::uint8_t kNoOperation = 127;

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8, 0 stays 0.
constexpr std::size_t pad4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

}  // namespace

// Reads in the client's byte order: bytes 01 02 give 0x0102 when big-endian and 0x0201 otherwise;
// big_endian_ is only meaningful once the client's setup byte has been seen.
unsigned Relay::get16(const std::string& s, std::size_t at) const {
    const auto b0 = static_cast<std::uint8_t>(s[at]), b1 = static_cast<std::uint8_t>(s[at + 1]);
    return big_endian_ ? (b0 << 8 | b1) : (b1 << 8 | b0);
}

std::uint32_t Relay::get32(const std::string& s, std::size_t at) const {
    // Composes two 16-bit halves; in little-endian order the half at at+2 is the high one.
    const std::uint32_t first = get16(s, at), second = get16(s, at + 2);
    return big_endian_ ? (first << 16 | second) : (second << 16 | first);
}

// Inverse of get16; only the low 16 bits of value are written.
void Relay::put16(char* at, unsigned value) const {
    const auto high = static_cast<char>(value >> 8 & 0xff), low = static_cast<char>(value & 0xff);
    at[0] = big_endian_ ? high : low;
    at[1] = big_endian_ ? low : high;
}

bool Relay::from_client(const char* data, std::size_t n) {
    from_client_.append(data, n);
    // Cuts as many whole units as are buffered; a partial unit stays in from_client_ until later
    // bytes complete it.
    while (!broken_ && client_step()) {
    }
    return !broken_;
}

bool Relay::from_server(const char* data, std::size_t n) {
    from_server_.append(data, n);
    while (!broken_ && server_step()) {
    }
    return !broken_;
}

bool Relay::client_step() {
    std::size_t size;
    if (!client_setup_done_) {
        // Byte order, protocol version, then the authorization name and data.
        if (from_client_.size() < 12) return false;
        // Assigning broken_ inside the return marks the stream malformed and returns false in one
        // step, which also ends the caller's loop.
        if (from_client_[0] != 'l' && from_client_[0] != 'B') return !(broken_ = true);
        big_endian_ = from_client_[0] == 'B';
        // The two lengths are each padded to 4; e.g. lengths 18 and 16 give 12 + 20 + 16 = 48
        // bytes.
        size = 12 + pad4(get16(from_client_, 6)) + pad4(get16(from_client_, 8));
    } else {
        if (from_client_.size() < 4) return false;
        // The length is in 4-byte units, so 3 means a 12-byte request.
        size = std::size_t{get16(from_client_, 2)} * 4;
        if (size == 0) {  // a big request gives its length in the next word
            if (from_client_.size() < 8) return false;
            size = std::size_t{get32(from_client_, 4)} * 4;
            // A big request must at least cover its own 8-byte header, or the stream could not be
            // framed further.
            if (size < 8) return !(broken_ = true);
        }
    }
    if (from_client_.size() < size) return false;
    // Copied out before the erase so the unit survives its removal from the buffer.
    std::string unit = from_client_.substr(0, size);
    from_client_.erase(0, size);
    if (client_setup_done_) {
        handle_request(unit);
    } else {
        client_setup_done_ = true;
        to_server_ += unit;
    }
    return true;
}

void Relay::handle_request(const std::string& request) {
    // Every request is counted, forwarded or not, and wrapped to 16 bits like the wire field: the
    // 65537th request gets 1.
    const unsigned sequence = ++sequence_ & 0xffff;
    const auto opcode = static_cast<std::uint8_t>(request[0]);
    if (opcode == kMajorOpcode) {
        logger_(Bytes(request.begin(), request.end()));
        // The minor code is byte 1 of the request.
        std::vector<Bytes> messages = answers_(static_cast<std::uint8_t>(request[1]));
        // One request upstream for each of the client's keeps the numbers equal.
        char stand_in[4] = {static_cast<char>(messages.empty() ? kNoOperation : kGetInputFocus), 0};
        put16(stand_in + 2, 1);
        to_server_.append(stand_in, 4);
        // Nothing is queued when there are no messages, since NoOperation produces no reply to
        // match.
        if (!messages.empty()) pending_.push_back({sequence, false, std::move(messages)});
        return;
    }
    if (opcode == kQueryExtension && request.size() >= 8) {
        // The name's length sits at bytes 4-5 and the name itself starts at byte 8; only an exact
        // match of the whole name marks the reply for rewriting.
        const std::size_t length = get16(request, 4);
        if (request.size() >= 8 + length && request.compare(8, length, kExtensionName) == 0 &&
            length == std::char_traits<char>::length(kExtensionName))
            pending_.push_back({sequence, true, {}});
    }
    // A matched QueryExtension is still forwarded, so the real server's reply supplies the frame
    // that answer rewrites.
    to_server_ += request;
}

bool Relay::server_step() {
    std::size_t size;
    if (!server_setup_done_) {
        if (from_server_.size() < 8) return false;
        // The server's setup reply is an 8-byte header plus a word count at bytes 6-7.
        size = 8 + std::size_t{get16(from_server_, 6)} * 4;
    } else {
        if (from_server_.size() < 32) return false;
        const auto type = static_cast<std::uint8_t>(from_server_[0]);
        size = 32;
        // Only replies and generic events carry extra words at bytes 4-7; every other event and
        // each error is exactly 32 bytes.
        if (type == kReply || type == kGenericEvent) size += std::size_t{get32(from_server_, 4)} * 4;
    }
    if (from_server_.size() < size) return false;
    std::string unit = from_server_.substr(0, size);
    from_server_.erase(0, size);
    if (!server_setup_done_) {
        server_setup_done_ = true;
        to_client_ += unit;
    } else if (unit[0] == kReply && !pending_.empty() && get16(unit, 2) == pending_.front().sequence) {
        answer(unit);
    } else {
        to_client_ += unit;
    }
    return true;
}

void Relay::answer(std::string& reply) {
    Pending pending = std::move(pending_.front());
    pending_.pop_front();
    // Bytes 8 to 11 of the QueryExtension reply become present, major opcode, first event and
    // first error.
    if (pending.rewrite_query) {
        reply[8] = 1;  // present
        reply[9] = static_cast<char>(kMajorOpcode);
        reply[10] = static_cast<char>(kFirstEvent);
        reply[11] = static_cast<char>(kFirstError);
        to_client_ += reply;
        return;
    }
    // The stand-in's own reply is dropped; the script's messages carry the
    // request's number.
    for (Bytes& message : pending.messages) {
        std::string out(message.begin(), message.end());
        // Messages shorter than 4 bytes have no sequence field and are sent unchanged.
        if (out.size() >= 4) put16(out.data() + 2, pending.sequence);
        to_client_ += out;
    }
}

}  // namespace setup_peer

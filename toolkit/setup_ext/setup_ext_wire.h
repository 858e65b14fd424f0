// Building the setup extension's requests and reading its replies, inside
// the toolkit. Requests and replies are in the client's own byte order,
// which is the connection's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include <X11/Xlibint.h>
#include <X11/Xproto.h>
// The extension utility header has no C++ linkage guards of its own.
extern "C" {
#include <X11/extensions/Xext.h>
#include <X11/extensions/extutil.h>
}

#include "toolkit/setup_ext/setup_ext.h"

namespace setup_wire {

enum Minor : int {
    kQueryVersion = 0,
    kChangeXAttributes = 1,
    kGetXAttributes = 2,
    kChangeSetupAttributes = 3,
    kPushGrab = 5,
    kPopGrab = 6,
    kDestroyClient = 7,
    kSetLEDs = 8,
    kGetLEDs = 9,
    kChangeAccess = 10,
    kListClients = 11,
    kQueryClient = 12,
    kListAuthorizationProtocols = 13,
    kGetXDMCPInfo = 14,
    kListConnectionAddresses = 15,
    kResetServer = 16,
    kChangeMagicWindows = 17,
    kGetMagicWindows = 18,
    kAddXAuthorization = 19,
    kClickKeyboard = 20,
    kRingBell = 21,
    kChangeKeyRepeat = 22,
    kGetWindowBackground = 23,
    kSendConfigData = 24,
};

constexpr std::size_t pad4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

inline void put16(std::uint8_t* at, unsigned long value) {
    auto v = static_cast<std::uint16_t>(value);
    std::memcpy(at, &v, 2);
}
inline void put32(std::uint8_t* at, unsigned long value) {
    auto v = static_cast<std::uint32_t>(value);
    std::memcpy(at, &v, 4);
}
inline unsigned get16(const std::uint8_t* at) {
    std::uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}
inline long get32(const std::uint8_t* at) {
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    return static_cast<long>(v);
}

// The display's extension codes; null, after Xlib has reported the
// extension missing, when the server lacks it.
XExtCodes* codes_or_report(Display* display);

// Holds the display lock for one request; on release runs the display's
// synchronisation handler, as after Xlib's own requests.
class DisplayLock {
public:
    explicit DisplayLock(Display* display) : display_(display) { LockDisplay(display_); }
    ~DisplayLock() {
        UnlockDisplay(display_);
        if (display_->synchandler) (*display_->synchandler)(display_);
    }
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;

private:
    Display* display_;
};

// Reserves a request of `fixed_bytes` (header included, a multiple of 4)
// in the output buffer, zeroed, with its header filled for a whole request
// of `total_bytes`; the caller fills the fields, then sends the rest with
// send_padded/send_words. Null, with nothing sent, when the request would
// be longer than the connection takes.
std::uint8_t* begin_request(Display* display, const XExtCodes* codes, int minor, std::size_t fixed_bytes,
                            std::size_t total_bytes);

// Starts a request of the given words after the header, followed by
// `count` words from `more`; false, with nothing sent, when it would be too
// long. The caller holds the display lock.
bool send_word_request(Display* display, const XExtCodes* codes, int minor, std::initializer_list<long> fields,
                       const long* more = nullptr, std::size_t count = 0);

// Which mask bits carry a word, lowest first: bits 0 to `bits` - 1, except
// `skipped` (-1 for none).
struct MaskLayout {
    int bits;
    int skipped;
};
constexpr MaskLayout kXAttributeBits{13, -1};
constexpr MaskLayout kSetupAttributeBits{14, 4};
constexpr MaskLayout kMagicWindowBits{3, -1};

// The word slots of the bits set in `mask`, in bit order; returns how many.
std::size_t mask_slots(const MaskLayout& layout, unsigned long mask, int* slots);

// Sends `n` bytes, then zero bytes up to a multiple of 4.
void send_padded(Display* display, const void* data, std::size_t n);
// Sends `count` words.
void send_words(Display* display, const long* words, std::size_t count);

// One request with a reply, under the display lock, which the reader holds
// from construction to destruction. The reply is its 32 bytes, then the
// data its length field announces, read only within that bound; whatever
// is left unread is discarded when the reader goes, so the connection stays
// in step.
class Reply {
public:
    explicit Reply(Display* display) : lock_(display), display_(display) {}
    ~Reply() { discard_rest(); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    // Sends a request of words (see send_word_request) and waits for its
    // reply; false when it could not be sent or the reply failed.
    bool exchange(const XExtCodes* codes, int minor, std::initializer_list<long> fields, const long* more = nullptr,
                  std::size_t count = 0) {
        return send_word_request(display_, codes, minor, fields, more, count) && wait();
    }

    // Waits for the reply to the last request; false when it failed.
    bool wait();

    unsigned byte(std::size_t offset) const { return bytes()[offset]; }
    unsigned card16(std::size_t offset) const { return get16(bytes() + offset); }
    long card32(std::size_t offset) const { return get32(bytes() + offset); }

    std::size_t remaining() const { return remaining_; }
    // Reads `n` bytes; false, reading nothing, when the reply holds fewer.
    bool read(void* to, std::size_t n);
    // Reads `n` bytes and skips their padding to a multiple of 4.
    bool read_padded(void* to, std::size_t n);
    // Reads `count` words into longs.
    bool read_words(long* to, std::size_t count);
    void discard_rest();

private:
    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(&reply_); }

    DisplayLock lock_;
    Display* display_;
    xReply reply_{};
    std::size_t remaining_ = 0;
};

}  // namespace setup_wire

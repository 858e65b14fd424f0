// Request framing and bounded reply reading for the setup extension.
#include "toolkit/setup_ext/setup_ext_wire.h"

namespace setup_wire {

XExtCodes* codes_or_report(Display* display) {
    XExtDisplayInfo* info = setup_find_display(display);
    // XMissingExtension reports the lack through Xlib, and callers treat null as failure.
    if (!XextHasExtension(info)) {
        XMissingExtension(display, XQORSetupExtensionName);
        return nullptr;
    }
    return info->codes;
}

std::uint8_t* begin_request(Display* display, const XExtCodes* codes, int minor, std::size_t fixed_bytes,
                            std::size_t total_bytes) {
    // A length that does not fit the header would put the stream out of step.
    if (total_bytes / 4 > static_cast<std::size_t>(XMaxRequestSize(display))) return nullptr;
    // _XGetRequest sets byte 0 to the major opcode and a length from fixed_bytes; the header is
    // rewritten below with the whole length, so the trailing data counts.
    auto* req = static_cast<std::uint8_t*>(_XGetRequest(display, static_cast<CARD8>(codes->major_opcode), fixed_bytes));
    // Byte 0 holds the opcode, so zeroing starts at byte 1.
    std::memset(req + 1, 0, fixed_bytes - 1);
    req[1] = static_cast<std::uint8_t>(minor);
    put16(req + 2, total_bytes / 4);
    return req;
}

bool send_word_request(Display* display, const XExtCodes* codes, int minor, std::initializer_list<long> fields,
                       const long* more, std::size_t count) {
    // E.g. two fields and three more words: fixed 12, total 24 bytes.
    const std::size_t fixed = 4 + 4 * fields.size();
    if (count > static_cast<std::size_t>(XMaxRequestSize(display))) return false;  // keeps the size below from wrapping
    std::uint8_t* req = begin_request(display, codes, minor, fixed, fixed + 4 * count);
    if (!req) return false;
    std::uint8_t* at = req + 4;
    for (long field : fields) {
        put32(at, static_cast<unsigned long>(field));
        at += 4;
    }
    send_words(display, more, count);
    return true;
}

std::size_t mask_slots(const MaskLayout& layout, unsigned long mask, int* slots) {
    std::size_t n = 0;
    int slot = 0;
    for (int bit = 0; bit < layout.bits; ++bit) {
        // A skipped bit takes no slot, so the slots after it stay dense.
        if (bit == layout.skipped) continue;
        if (mask & (1UL << bit)) slots[n++] = slot;
        ++slot;
    }
    return n;
}

namespace {

// Appends whole words to the output buffer, or sends them with what the
// buffer holds when they do not fit.
void append_words(Display* display, const char* data, std::size_t n) {
    // _XSend writes out the buffered bytes before `data`, keeping the order.
    if (static_cast<std::size_t>(display->bufmax - display->bufptr) >= n) {
        std::memcpy(display->bufptr, data, n);
        display->bufptr += n;
    } else {
        _XSend(display, data, static_cast<long>(n));
    }
}

}  // namespace

void send_padded(Display* display, const void* data, std::size_t n) {
    // Xlib's own padding leaves stale buffer bytes; the tail is sent zeroed.
    const auto* bytes = static_cast<const char*>(data);
    // E.g. n 7: whole 4, then one 4-byte tail of three data bytes and a zero.
    const std::size_t whole = n & ~std::size_t{3};
    if (whole) append_words(display, bytes, whole);
    if (n > whole) {
        char tail[4] = {};
        std::memcpy(tail, bytes + whole, n - whole);
        append_words(display, tail, 4);
    }
}

void send_words(Display* display, const long* words, std::size_t count) {
    // Data32 sends each long as a 32-bit word.
    if (count) Data32(display, words, count * 4);
}

bool Reply::wait() {
    remaining_ = 0;
    // Reads only the 32-byte reply; extra data stays on the connection for read.
    if (!_XReply(display_, reinterpret_cast<xReply*>(&reply_), 0, xFalse)) return false;
    // The length field counts 4-byte units beyond the header.
    remaining_ = static_cast<std::size_t>(reply_.generic.length) * 4;
    return true;
}

bool Reply::read(void* to, std::size_t n) {
    if (n > remaining_) return false;
    // Zero-length reads skip Xlib entirely.
    if (n) _XRead(display_, static_cast<char*>(to), static_cast<long>(n));
    remaining_ -= n;
    return true;
}

bool Reply::read_padded(void* to, std::size_t n) {
    if (pad4(n) > remaining_) return false;
    // The bound was checked for the padded size, so both reads here succeed; the padding bytes
    // land in scratch and are dropped.
    read(to, n);
    char pad[4];
    read(pad, pad4(n) - n);
    return true;
}

bool Reply::read_words(long* to, std::size_t count) {
    if (count > remaining_ / 4) return false;
    // Converts through a fixed stack chunk, 256 words at a time.
    std::uint8_t chunk[256 * 4];
    while (count) {
        const std::size_t n = count < 256 ? count : 256;
        read(chunk, n * 4);
        for (std::size_t i = 0; i < n; ++i) *to++ = get32(chunk + i * 4);
        count -= n;
    }
    return true;
}

void Reply::discard_rest() {
    // _XEatData skips what no one read, so the next reply starts in step.
    if (remaining_) _XEatData(display_, remaining_);
    remaining_ = 0;
}

}  // namespace setup_wire

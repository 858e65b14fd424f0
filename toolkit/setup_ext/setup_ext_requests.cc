// Setup extension requests that have no reply: they are only queued.
#include "toolkit/setup_ext/setup_ext_wire.h"

using namespace setup_wire;

namespace {

// Queues a request of word fields followed by `count` words.
int queue_words(Display* display, int minor, std::initializer_list<long> fields, const long* more = nullptr,
                std::size_t count = 0) {
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return 0;
    // Held only while the request is placed in the output buffer; nothing waits for the server.
    DisplayLock lock(display);
    // False from send_word_request means the request was too long and nothing was queued.
    return send_word_request(display, codes, minor, fields, more, count) ? 1 : 0;
}

// Queues the mask, then the words of its set bits in bit order.
int queue_masked(Display* display, int minor, const MaskLayout& layout, unsigned long mask, const long* words) {
    int slots[32];
    long selected[32];
    const std::size_t n = mask_slots(layout, mask, slots);
    // Null words send zeros for the selected bits.
    for (std::size_t i = 0; i < n; ++i) selected[i] = words ? words[slots[i]] : 0;
    // E.g. mask 0b101 queues the mask word, then the words of slots 0 and 2.
    return queue_words(display, minor, {static_cast<long>(mask)}, selected, n);
}

}  // namespace

int XQORSetupChangeXAttributes(Display* display, unsigned long mask, const XQORSetupXAttributes* attributes) {
    return queue_masked(display, kChangeXAttributes, kXAttributeBits, mask, attributes ? attributes->words : nullptr);
}

// A bare header, one word long.
int XQORSetupPushGrab(Display* display) { return queue_words(display, kPushGrab, {}); }

int XQORSetupPopGrab(Display* display) { return queue_words(display, kPopGrab, {}); }

int XQORSetupDestroyClient(Display* display, long client) { return queue_words(display, kDestroyClient, {client}); }

int XQORSetupSetLEDs(Display* display, int count, const long* words) {
    // A negative count or missing words refuse the call before anything is queued.
    if (count < 0 || (count > 0 && !words)) return 0;
    // The count goes out as the first field, with the words after it.
    return queue_words(display, kSetLEDs, {count}, words, static_cast<std::size_t>(count));
}

int XQORSetupChangeAccess(Display* display, int value) {
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return 0;
    DisplayLock lock(display);
    // begin_request zeroes the fields, so only byte 4 needs a value.
    std::uint8_t* req = begin_request(display, codes, kChangeAccess, 8, 8);
    if (!req) return 0;
    req[4] = static_cast<std::uint8_t>(value);
    return 1;
}

int XQORSetupResetServer(Display* display, long value) { return queue_words(display, kResetServer, {value}); }

int XQORSetupChangeMagicWindows(Display* display, unsigned long mask, long first, long second, long third) {
    const long words[3] = {first, second, third};
    // The mask picks which of the three go out: mask 0b101 sends first and third.
    return queue_masked(display, kChangeMagicWindows, kMagicWindowBits, mask, words);
}

int XQORSetupClickKeyboard(Display* display, long value) { return queue_words(display, kClickKeyboard, {value}); }

int XQORSetupRingBell(Display* display, long first, long second, long third) {
    return queue_words(display, kRingBell, {first, second, third});
}

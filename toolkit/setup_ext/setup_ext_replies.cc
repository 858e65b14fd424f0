// Setup extension requests whose replies carry fixed fields or a few words
// for the caller's own storage.
#include "toolkit/setup_ext/setup_ext_wire.h"

using namespace setup_wire;

namespace {

// Reads the `n` words a reply announces (its byte 1) into the caller's
// slots; refused, with nothing stored, when the reply holds fewer words or
// there are fewer slots.
bool store_counted_words(Reply& reply, const int* slots, std::size_t slot_count, long* words) {
    // One byte announces at most 255 words, so `got` holds any count.
    const std::size_t n = reply.byte(1);
    long got[256];
    // Both checks come before any store, so a refused reply leaves the caller's words as they
    // were.
    if (n > slot_count || !reply.read_words(got, n)) return false;
    // Slot i places the i-th returned word at the caller's index for that bit.
    for (std::size_t i = 0; i < n; ++i) words[slots[i]] = got[i];
    return true;
}

}  // namespace

int XQORSetupQueryVersion(Display* display, int* major, int* minor) {
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return 0;
    Reply reply(display);
    std::uint8_t* req = begin_request(display, codes, kQueryVersion, 8, 8);
    if (!req) return 0;
    put16(req + 4, 1);
    put16(req + 6, 0);
    // The reader holds the lock, so this waits for the reply to the request just queued.
    if (!reply.wait()) return 0;
    if (major) *major = static_cast<int>(reply.card16(8));
    if (minor) *minor = static_cast<int>(reply.card16(10));
    return 1;
}

int XQORSetupGetXAttributes(Display* display, unsigned long mask, XQORSetupXAttributes* attributes) {
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return 0;
    Reply reply(display);
    if (!reply.exchange(codes, kGetXAttributes, {static_cast<long>(mask)})) return 0;
    // Scratch storage, so the reply is still read and checked when the caller passes no
    // attributes.
    XQORSetupXAttributes unwanted;
    int slots[32];
    // E.g. mask 0b101 gives slots 0 and 2, and at most two announced words are accepted.
    const std::size_t n = mask_slots(kXAttributeBits, mask, slots);
    return store_counted_words(reply, slots, n, (attributes ? attributes : &unwanted)->words) ? 1 : 0;
}

long XQORSetupChangeSetupAttributes(Display* display, long value, unsigned long mask,
                                    const XQORSetupAttributes* attributes) {
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return 0;
    int slots[32];
    long selected[32];
    // Bit 4 carries no word: with mask bits 3 and 5 set, the slots are 3 and 4.
    const std::size_t n = mask_slots(kSetupAttributeBits, mask, slots);
    // Without attributes, zeros go out for each selected bit.
    for (std::size_t i = 0; i < n; ++i) selected[i] = attributes ? attributes->words[slots[i]] : 0;
    Reply reply(display);
    // A failed exchange gives -1, while a missing extension gives 0 above.
    if (!reply.exchange(codes, kChangeSetupAttributes, {value, static_cast<long>(mask)}, selected, n)) return -1;
    return reply.card32(8);
}

int XQORSetupGetLEDs(Display* display, int* count, long* buffer, int capacity) {
    if (count) *count = 0;
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return 0;
    Reply reply(display);
    if (!reply.exchange(codes, kGetLEDs, {})) return 0;
    int slots[256];
    // E.g. capacity 300 gives room 256; no buffer or capacity 0 gives 0, so only a reply
    // announcing no words is accepted.
    const std::size_t room = !buffer || capacity <= 0 ? 0 : capacity < 256 ? static_cast<std::size_t>(capacity) : 256;
    for (std::size_t i = 0; i < room; ++i) slots[i] = static_cast<int>(i);
    if (!store_counted_words(reply, slots, room, buffer)) return 0;
    // Read only after the store succeeded, so it never exceeds room.
    if (count) *count = static_cast<int>(reply.byte(1));
    return 1;
}

int XQORSetupGetMagicWindows(Display* display, unsigned long mask, long* first, long* second) {
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return 0;
    Reply reply(display);
    if (!reply.exchange(codes, kGetMagicWindows, {static_cast<long>(mask)})) return 0;
    // Only the first two magic-window words come back.
    long words[2] = {first ? *first : 0, second ? *second : 0};
    int slots[2];
    // Masking to bits 0 and 1: mask 0b110 becomes 0b10, slot 1 only, so only *second can change.
    const std::size_t n = mask_slots(kMagicWindowBits, mask & 0x3, slots);
    if (!store_counted_words(reply, slots, n, words)) return 0;
    if (first) *first = words[0];
    if (second) *second = words[1];
    return 1;
}

long XQORSetupAddXAuthorization(Display* display, int value, int name_length, const char* name, int data_length,
                                const char* data) {
    // Both lengths go into 16-bit header fields.
    if (name_length < 0 || name_length > 0xffff || data_length < 0 || data_length > 0xffff) return 0;
    if ((name_length && !name) || (data_length && !data)) return 0;
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return 0;
    const std::size_t name_bytes = static_cast<std::size_t>(name_length);
    const std::size_t data_bytes = static_cast<std::size_t>(data_length);
    Reply reply(display);
    // E.g. name 5 and data 3 bytes: 12 + 8 + 4 = 24 bytes, 6 words.
    std::uint8_t* req = begin_request(display, codes, kAddXAuthorization, 12, 12 + pad4(name_bytes) + pad4(data_bytes));
    if (!req) return 0;
    req[4] = static_cast<std::uint8_t>(value);
    put16(req + 8, name_bytes);
    put16(req + 10, data_bytes);
    send_padded(display, name, name_bytes);
    send_padded(display, data, data_bytes);
    if (!reply.wait()) return 0;
    return reply.card32(8);
}

int XQORSetupChangeKeyRepeat(Display* display, unsigned short* first, unsigned short* second, long word) {
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return 0;
    Reply reply(display);
    std::uint8_t* req = begin_request(display, codes, kChangeKeyRepeat, 12, 12);
    if (!req) return 0;
    // The current values go out, and the reply's values replace them.
    put16(req + 4, first ? *first : 0);
    put16(req + 6, second ? *second : 0);
    put32(req + 8, static_cast<unsigned long>(word));
    if (!reply.wait()) return 0;
    if (first) *first = static_cast<unsigned short>(reply.card16(8));
    if (second) *second = static_cast<unsigned short>(reply.card16(10));
    return 1;
}

int XQORSetupGetWindowBackground(Display* display, long value, long* first, long* second, long* third) {
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return 0;
    Reply reply(display);
    if (!reply.exchange(codes, kGetWindowBackground, {value})) return 0;
    if (first) *first = reply.card32(8);
    if (second) *second = reply.card32(12);
    if (third) *third = reply.card32(16);
    return 1;
}

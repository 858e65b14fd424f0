// Setup extension requests whose replies carry variable data: decoded into
// new allocations the caller owns, within the reply's own length.
#include <climits>
#include <cstdlib>

#include "toolkit/setup_ext/setup_ext_decode.h"
#include "toolkit/setup_ext/setup_ext_wire.h"

using namespace setup_wire;

namespace {

// Reads `bytes` of address entries into one block: the array of `count`
// records, then the raw data they point into. Null when the entries do not
// fit the data, the reply holds less, or there is no memory.
XQORSetupAddress* read_address_block(Reply& reply, std::size_t count, std::size_t bytes) {
    // Each entry takes at least its 4-byte header, so more than bytes / 4 entries cannot fit; with
    // bytes within the reply, the allocation size stays bounded by the reply's length.
    if (bytes > reply.remaining() || count > bytes / 4) return nullptr;
    auto* block = static_cast<XQORSetupAddress*>(std::malloc(count * sizeof(XQORSetupAddress) + bytes));
    if (!block) return nullptr;
    // The raw bytes sit just past the last record, so one free releases both the records and the
    // data they point to.
    char* raw = reinterpret_cast<char*>(block + count);
    reply.read(raw, bytes);
    if (!setup_decode::addresses(raw, bytes, count, block)) {
        std::free(block);
        return nullptr;
    }
    return block;
}

// A heap copy of `text`; null when there is no memory.
char* copy_string(const char* text) {
    const std::size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(n));
    if (copy) std::memcpy(copy, text, n);
    return copy;
}

// Reads the XDMCP strings area, `bytes` long and padded to 4, into the two
// strings of `info`.
bool read_xdmcp_strings(Reply& reply, std::size_t bytes, XQORSetupXDMCPInfo* info) {
    // Checked before allocating, so an announced length larger than the reply never reaches
    // malloc.
    if (pad4(bytes) > reply.remaining()) return false;
    // An empty area still gets one byte, so a null result means only that memory ran out;
    // counted_names then fails on it, since two names need at least two bytes.
    char* area = static_cast<char*>(std::malloc(bytes ? bytes : 1));
    if (!area) return false;
    char* names[2];
    bool ok = reply.read_padded(area, bytes) && setup_decode::counted_names(area, bytes, 2, names);
    if (ok) {
        info->first = copy_string(names[0]);
        info->second = copy_string(names[1]);
        // A copy made before a failed one stays in `info`, and the caller passes `info` to
        // XQORFreeXDMCPInfo on failure.
        ok = info->first && info->second;
    }
    std::free(area);
    return ok;
}

}  // namespace

int XQORSetupListClients(Display* display, long value, int* count, long** clients) {
    if (count) *count = 0;
    if (clients) *clients = nullptr;
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return 0;
    Reply reply(display);
    if (!reply.exchange(codes, kListClients, {value})) return 0;
    const auto n = static_cast<std::size_t>(reply.card32(8));
    // Bounded by the reply's words, so a large announced count is refused before any allocation.
    if (n > reply.remaining() / 4) return 0;
    if (n == 0) return 1;
    // Without `clients`, the words stay unread and the reader's destructor discards them.
    if (clients) {
        auto* array = static_cast<long*>(std::malloc(n * sizeof(long)));
        if (!array) return 0;
        reply.read_words(array, n);
        *clients = array;
    }
    if (count) *count = static_cast<int>(n);
    return 1;
}

int XQORSetupQueryClient(Display* display, long client, int what, XQORSetupClientData* data) {
    XQORSetupClientData decoded{};
    // The caller's record is cleared first, so every failure path leaves it empty.
    if (data) *data = decoded;
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return 0;
    Reply reply(display);
    if (!reply.exchange(codes, kQueryClient, {client, what})) return 0;
    long words[7];
    // Seven words of data follow the 32-byte header and are read before the address and name.
    if (!reply.read_words(words, 7)) return 0;
    // The 16-bit field at offset 8 gives the address area in 4-byte units, the one at offset 10
    // the name in bytes; e.g. 3 at offset 8 means 12 address bytes.
    const std::size_t address_bytes = std::size_t{reply.card16(8)} * 4;
    const std::size_t name_bytes = reply.card16(10);
    if ((what & XQORSetupClientAddress) && address_bytes) {
        decoded.address = read_address_block(reply, 1, address_bytes);
        if (!decoded.address) return 0;
    }
    if ((what & XQORSetupClientName) && name_bytes) {
        char* name = static_cast<char*>(std::malloc(name_bytes + 1));
        if (!name || !reply.read_padded(name, name_bytes)) {
            std::free(name);
            // Frees the address block already decoded.
            XQORFreeClientData(&decoded);
            return 0;
        }
        name[name_bytes] = '\0';
        decoded.name = name;
    }
    // These come from the fixed header bytes 12 to 31; the fields named word_32 to word_56 take
    // the seven data words.
    decoded.word_12 = reply.card32(12);
    decoded.word_16 = reply.card32(16);
    decoded.word_20 = reply.card32(20);
    decoded.word_24 = reply.card32(24);
    decoded.word_28 = reply.card32(28);
    decoded.word_32 = words[0];
    decoded.client_id = words[1];
    decoded.resource_mask = words[2];
    decoded.word_44 = words[3];
    decoded.word_48 = words[4];
    decoded.word_52 = words[5];
    decoded.word_56 = words[6];
    decoded.detail = static_cast<int>(reply.byte(1));
    if (data)
        *data = decoded;
    else
        XQORFreeClientData(&decoded);
    return 1;
}

char** XQORSetupListAuthorizationProtocols(Display* display, int* count) {
    if (count) *count = 0;
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return nullptr;
    Reply reply(display);
    if (!reply.exchange(codes, kListAuthorizationProtocols, {})) return nullptr;
    const auto n = static_cast<std::size_t>(reply.card32(8));
    const std::size_t bytes = reply.remaining();
    // Every name takes at least its length byte.
    if (n == 0 || n > bytes || n > INT_MAX) return nullptr;
    // n is at least 1 and at most bytes, so bytes is never 0 here.
    char* buffer = static_cast<char*>(std::malloc(bytes));
    auto** names = static_cast<char**>(std::malloc(n * sizeof(char*)));
    // On success the buffer is kept: names[0] points at its start, and every name points into it.
    if (buffer && names && reply.read(buffer, bytes) && setup_decode::counted_names(buffer, bytes, n, names)) {
        if (count) *count = static_cast<int>(n);
        return names;
    }
    std::free(buffer);
    std::free(names);
    return nullptr;
}

int XQORSetupGetXDMCPInfo(Display* display, XQORSetupXDMCPInfo* info) {
    XQORSetupXDMCPInfo decoded{};
    if (info) *info = decoded;
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return 0;
    Reply reply(display);
    if (!reply.exchange(codes, kGetXDMCPInfo, {})) return 0;
    const auto count = static_cast<std::size_t>(reply.card32(8));
    const auto string_bytes = static_cast<std::size_t>(reply.card32(12));
    // The strings area precedes the addresses, so it is read first.
    bool ok = read_xdmcp_strings(reply, string_bytes, &decoded) && count <= INT_MAX;
    if (ok && count) {
        // The addresses take every byte left in the reply.
        decoded.addresses = read_address_block(reply, count, reply.remaining());
        decoded.address_count = static_cast<int>(count);
        ok = decoded.addresses != nullptr;
    }
    // On failure, or without `info`, everything decoded is freed; only the second case still
    // returns 1.
    if (!ok || !info) {
        XQORFreeXDMCPInfo(&decoded);
        return ok ? 1 : 0;
    }
    *info = decoded;
    return 1;
}

XQORSetupAddress* XQORSetupListConnectionAddresses(Display* display, int* count) {
    if (count) *count = 0;
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return nullptr;
    Reply reply(display);
    if (!reply.exchange(codes, kListConnectionAddresses, {})) return nullptr;
    const auto n = static_cast<std::size_t>(reply.card32(8));
    // No addresses yields null, the same as failure, with *count left at 0.
    if (n == 0 || n > INT_MAX) return nullptr;
    XQORSetupAddress* addresses = read_address_block(reply, n, reply.remaining());
    if (addresses && count) *count = static_cast<int>(n);
    return addresses;
}

int XQORSetupSendConfigData(Display* display, const char* data, int length, unsigned char** reply_data,
                            int* reply_length) {
    if (reply_data) *reply_data = nullptr;
    if (reply_length) *reply_length = 0;
    if (length < 0 || (length && !data)) return 0;
    XExtCodes* codes = codes_or_report(display);
    if (!codes) return 0;
    const auto bytes = static_cast<std::size_t>(length);
    // The reader takes the display lock before the request is built, so request and reply stay
    // under one lock.
    Reply reply(display);
    // E.g. length 5: total 8 + 8 = 16 bytes, a 4-word request.
    std::uint8_t* req = begin_request(display, codes, kSendConfigData, 8, 8 + pad4(bytes));
    if (!req) return 0;
    put32(req + 4, bytes);
    send_padded(display, data, bytes);
    if (!reply.wait()) return 0;
    const std::size_t returned = reply.remaining();
    // Data the caller does not want is discarded when the reader goes.
    if (returned == 0 || !reply_data) return 1;
    if (returned > INT_MAX) return 0;
    auto* copy = static_cast<unsigned char*>(std::malloc(returned));
    if (!copy) return 0;
    reply.read(copy, returned);
    *reply_data = copy;
    if (reply_length) *reply_length = static_cast<int>(returned);
    return 1;
}

/*
 * Parses address entries and length-prefixed names out of a buffer of reply data, checking each
 * entry against the buffer's size before reading it; addresses leave the buffer untouched and
 * point into it, while counted_names rewrites it in place.
 */
#include "toolkit/setup_ext/setup_ext_decode.h"

#include <cstring>

#include "toolkit/setup_ext/setup_ext_wire.h"

namespace setup_decode {

bool addresses(char* data, std::size_t bytes, std::size_t count, XQORSetupAddress* out) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Checks that a 4-byte header fits; padding may have carried `at` past `bytes`, and this
        // check catches it.
        if (bytes < 4 || at > bytes - 4) return false;
        const auto* entry = reinterpret_cast<const std::uint8_t*>(data + at);
        const std::size_t length = setup_wire::get16(entry + 2);
        if (length > bytes - at - 4) return false;
        out[i].family = entry[0];
        out[i].length = static_cast<int>(length);
        out[i].address = data + at + 4;
        // E.g. length 6 advances `at` by 4 + 8 = 12.
        at += 4 + setup_wire::pad4(length);
    }
    return true;
}

bool counted_names(char* data, std::size_t bytes, std::size_t count, char** out) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (at >= bytes) return false;
        const std::size_t length = static_cast<std::uint8_t>(data[at]);
        if (length > bytes - at - 1) return false;
        // The characters take the length byte's place and the terminator
        // takes the last character's, so the next length byte stays intact.
        std::memmove(data + at, data + at + 1, length);
        data[at + length] = '\0';
        out[i] = data + at;
        at += length + 1;
    }
    return true;
}

}  // namespace setup_decode

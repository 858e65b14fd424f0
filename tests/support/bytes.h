#pragma once

// Byte strings as the terminals' protocols write them: 32-bit values most
// significant byte first, and a fixed pseudo-random pattern for data that a
// relay or sender must pass on unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

namespace qortest {

// Appends `value` to `out` (a string or a byte vector), most significant byte first.
template <class Bytes>
void append_be32(Bytes& out, std::uint32_t value) {
    for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<typename Bytes::value_type>(value >> shift));
}

inline std::string be32(std::uint32_t value) {
    std::string bytes;
    append_be32(bytes, value);
    return bytes;
}

// The value of the four bytes at `at`, most significant first.
inline std::uint32_t be32_at(const unsigned char* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

// The same, bounds-checked, in a string or byte vector.
template <class Bytes>
std::uint32_t be32_at(const Bytes& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes.at(i));
    return value;
}

// `size` bytes of a fixed pseudo-random pattern: every byte value occurs and
// no short period repeats, so a lost, doubled or reordered block shows.
inline std::string byte_pattern(std::size_t size) {
    std::string data(size, '\0');
    std::uint32_t state = 0x12345678u;
    for (auto& byte : data) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<char>(state >> 24);
    }
    return data;
}

}  // namespace qortest

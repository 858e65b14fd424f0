// The TCP file service's wire records, little-endian as the service's byte
// order request reports.
#pragma once

#include <cstdint>

namespace rex {

constexpr std::size_t kFileRequestSize = 12;  // version, op, 2 unused, argument, handle
constexpr std::size_t kFileReplySize = 8;     // 2, 3 undefined, result
constexpr std::size_t kOpenReplySize = 12;    // 4 undefined, handle, size
constexpr std::size_t kStatRecordSize = 52;   // thirteen 32-bit numbers
constexpr int kFileVersion = 2;

enum FileOp : int8_t {
    kFileOpen = 1,
    kFileClose = 2,
    kFileRead = 3,
    kFileWrite = 4,
    kFileSeek = 5,
    kFileByteOrder = 6,
    kFileTruncate = 7,
    kFileFlush = 8,
    kFileNop9 = 9,
    kFileNop10 = 10,
    kFileStat = 11,
    kFileNextEntry = 12,
    kFileRewind = 13,
};

// Open flags.
constexpr uint32_t kOpenAccessMask = 3;
constexpr uint32_t kOpenCreate = 0x200;
constexpr uint32_t kOpenTruncate = 0x400;
constexpr uint32_t kOpenListing = 0x1000;
constexpr uint32_t kOpenDirectory = 0x2000;

// Results with a meaning of their own.
constexpr int32_t kResultFailure = -1;
constexpr int32_t kResultNoListing = -9;  // also an unknown handle
constexpr int32_t kResultIsDirectory = -21;
constexpr int32_t kResultIncomplete = -4849673;
constexpr int32_t kResultBadVersion = -4849674;

inline void PutLe32(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
    at[2] = static_cast<uint8_t>(v >> 16);
    at[3] = static_cast<uint8_t>(v >> 24);
}

inline uint32_t GetLe32(const uint8_t* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

}  // namespace rex

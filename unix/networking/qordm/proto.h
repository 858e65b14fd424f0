// The request and reply messages of the user-information protocol.  All
// integers on the wire are big-endian; every message begins with a 4-byte
// header (type, status, length in 4-byte units) and is a whole number of
// 4-byte units long.
#pragma once

#include <cstdint>

namespace qordm {

struct ClientRec;
struct ClientBuffer;
struct UserInfoRec;

constexpr int kHeaderSize = 4;
constexpr int kMaxMessageLength = 2048;  // longer requests are logged

constexpr uint8_t kTypeVersion = 1;
constexpr uint8_t kTypeUserInfo = 2;
constexpr uint8_t kProtocolVersion = 1;

constexpr uint8_t kStatusSuccess = 0;
constexpr uint8_t kStatusLookupFailed = 1;
constexpr uint8_t kStatusNoInfo = 2;

enum AttrTag : uint16_t {
    kTagName = 1,
    kTagHome = 2,
    kTagUid = 4,
    kTagGid = 5,
    kTagNfs = 6,
};

// Bytes of the one message answered (> 0), 0 when no complete message is
// buffered, -1 when the client must be dropped.
int ProcessRequest(ClientRec* client);

// n zeroed bytes reserved behind the queued output, or null.
unsigned char* allocOutbufSpace(ClientBuffer* output, uint32_t n);
int outputVersion(ClientBuffer* output);
int outputFailure(ClientBuffer* output, int type, int status);
int outputUserInfo(ClientBuffer* output, const UserInfoRec& info);
uint32_t computeUserInfoLen(const UserInfoRec& info);

}  // namespace qordm

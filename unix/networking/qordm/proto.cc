/*
 * Parses requests from a client's input buffer and builds replies in its output buffer.
 * ProcessRequest reads the header of the first buffered message. If the message is incomplete, it
 * waits, growing the buffer to fit it. Otherwise it answers by type and returns the bytes used,
 * and the caller advances the input by that amount. A user-info reply comes from uinfo_tbl, where
 * each row gives one attribute's length and encoder. computeUserInfoLen and outputUserInfo walk
 * the table in the same order, so the length summed beforehand matches the bytes written.
 * allocOutbufSpace hands out zeroed space, and those zeros supply every padding byte.
 */
#include "unix/networking/qordm/proto.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "unix/networking/qordm/clients.h"
#include "unix/networking/qordm/config.h"
#include "unix/networking/qordm/error.h"
#include "unix/networking/qordm/userinfo.h"

namespace qordm {

namespace {

// Writes the low 16 bits most significant first: 0x1234 becomes bytes 0x12, 0x34.
void put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

void put32(unsigned char* p, uint32_t v) {
    put16(p, v >> 16);
    put16(p + 2, v);
}

// The header is type, status, and the whole message length in 4-byte units, the header included.
void putHeader(unsigned char* p, int type, int status, uint32_t units) {
    p[0] = static_cast<unsigned char>(type);
    p[1] = static_cast<unsigned char>(status);
    put16(p + 2, units);
}

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8, 0 stays 0.
uint32_t padded(uint32_t n) { return (n + 3) & ~3u; }

// The NFS location: server, server path, home, then the optional options.
struct NfsStrings {
    // Holds at most six strings: the three location strings and up to three options. The option
    // entries point into the arrays below, so text is valid only while this object lives.
    const char* text[6];
    char rsize[32], wsize[32], transport[32];
    int count = 0;

    // An option appears only when set: an rsize of 8192 adds "rsize=8192". The order is always
    // rsize, wsize, transport.
    explicit NfsStrings(const UserInfoRec& info) {
        text[count++] = info.mount_host;
        text[count++] = info.mount_path;
        text[count++] = info.mount_home;
        if (info.rsize != 0) {
            std::snprintf(rsize, sizeof rsize, "%s=%d", "rsize", info.rsize);
            text[count++] = rsize;
        }
        if (info.wsize != 0) {
            std::snprintf(wsize, sizeof wsize, "%s=%d", "wsize", info.wsize);
            text[count++] = wsize;
        }
        if (use_tcpnfs) {
            std::snprintf(transport, sizeof transport, "%s=%s", "transport", "tcp");
            text[count++] = transport;
        }
    }
};

// A null string counts as length 0, and outputUserInfo leaves out any attribute of length 0.
uint32_t strLength(const UserInfoRec& info, int field) {
    const char* s = field == kTagName ? info.name : info.home;
    return s ? static_cast<uint32_t>(std::strlen(s)) : 0;
}

void strEncode(const UserInfoRec& info, int field, unsigned char* p) {
    const char* s = field == kTagName ? info.name : info.home;
    // Copies without the NUL; the zeroed space behind it serves as padding. It is called only when
    // strLength is nonzero, so s is never null here.
    std::memcpy(p, s, std::strlen(s));
}

uint32_t numLength(const UserInfoRec&, int) { return 4; }

void numEncode(const UserInfoRec& info, int field, unsigned char* p) {
    put32(p, field == kTagUid ? info.uid : info.gid);
}

uint32_t nfsLength(const UserInfoRec& info, int) {
    if (!info.mount_host) return 0;
    NfsStrings nfs(info);
    uint32_t n = 0;
    for (int i = 0; i < nfs.count; ++i) n += static_cast<uint32_t>(std::strlen(nfs.text[i])) + 1;
    return n;
}

void nfsEncode(const UserInfoRec& info, int, unsigned char* p) {
    NfsStrings nfs(info);
    for (int i = 0; i < nfs.count; ++i) {
        size_t n = std::strlen(nfs.text[i]) + 1;
        std::memcpy(p, nfs.text[i], n);
        p += n;
    }
}

// The length and encode functions receive the tag, so one pair can serve two attributes, such as
// name and home.
struct AttrRow {
    AttrTag tag;
    uint32_t (*length)(const UserInfoRec&, int);
    void (*encode)(const UserInfoRec&, int, unsigned char*);
};

const AttrRow uinfo_tbl[] = {
    {kTagName, strLength, strEncode}, {kTagHome, strLength, strEncode}, {kTagUid, numLength, numEncode},
    {kTagGid, numLength, numEncode},  {kTagNfs, nfsLength, nfsEncode},
};

// The length field is a signed 16-bit count of 4-byte units.
constexpr uint32_t kMaxReplyBytes = 32767u * 4;

// An attribute states its data length in 16 bits.
constexpr uint32_t kMaxAttributeBytes = 0xFFFF;

// False, with a log line, when the record cannot be sent as it is: a
// length that does not fit its field would put every later attribute out
// of step.
bool userInfoFits(const UserInfoRec& info, uint32_t len) {
    // Each attribute must fit its 16-bit length, and the whole reply must fit kMaxReplyBytes,
    // which is 131068 bytes.
    for (const AttrRow& row : uinfo_tbl) {
        uint32_t n = row.length(info, row.tag);
        if (n > kMaxAttributeBytes) {
            LogError("user information of %s: attribute %d of %u bytes is too long to send\n", info.name,
                     static_cast<int>(row.tag), n);
            return false;
        }
    }
    if (len + 4 > kMaxReplyBytes) {
        LogError("user information of %s: reply of %u bytes is too long to send\n", info.name, len + 4);
        return false;
    }
    return true;
}

}  // namespace

// The free room behind the queued bytes is capacity - start - length. For example, with capacity
// 100, start 60, length 30 and n 20, only 10 bytes are free. Moving the 30 bytes to the front
// leaves 70 free, so no realloc is needed. When growth is needed, the block becomes exactly length
// + n bytes.
unsigned char* allocOutbufSpace(ClientBuffer* output, uint32_t n) {
    if (output->capacity - output->start - output->length < n) {
        // Move what still waits to the front before growing the block, so
        // a client that reads slowly does not make it creep ever larger.
        if (output->start > 0) {
            std::memmove(output->data, output->data + output->start, output->length);
            output->start = 0;
        }
        if (output->capacity - output->length < n) {
            uint32_t size = output->length + n;
            auto* data = static_cast<unsigned char*>(std::realloc(output->data, size));
            if (!data) {
                LogError("Unable to extend output buffer\n");
                return nullptr;
            }
            output->data = data;
            output->capacity = size;
        }
    }
    unsigned char* space = output->data + output->start + output->length;
    // Zeroing supplies the padding and the unused bytes of headers.
    std::memset(space, 0, n);
    output->length += n;
    return space;
}

int outputVersion(ClientBuffer* output) {
    // The version reply is 2 units: the header, the version byte, and three zero bytes.
    unsigned char* p = allocOutbufSpace(output, 8);
    if (!p) return -1;
    putHeader(p, kTypeVersion, kStatusSuccess, 2);
    p[4] = kProtocolVersion;
    return 0;
}

// A failure reply is only the header, 1 unit long.
int outputFailure(ClientBuffer* output, int type, int status) {
    Debug("failure for request %d\n", type);
    unsigned char* p = allocOutbufSpace(output, 4);
    if (!p) return -1;
    putHeader(p, type, status, 1);
    return 0;
}

// Each present attribute costs 4 bytes of tag and length plus its padded data: a 3-character name
// takes 4 + 4 = 8 bytes, and uid takes 4 + 4 = 8.
uint32_t computeUserInfoLen(const UserInfoRec& info) {
    uint32_t len = 0;
    for (const AttrRow& row : uinfo_tbl) {
        uint32_t n = row.length(info, row.tag);
        if (n != 0) len += 4 + padded(n);
    }
    return len;
}

int outputUserInfo(ClientBuffer* output, const UserInfoRec& info) {
    uint32_t len = computeUserInfoLen(info);
    Debug("user info length = %d\n", static_cast<int>(len));
    // A record too long to send gets a lookup-failed reply, and the connection stays open.
    if (!userInfoFits(info, len)) return outputFailure(output, kTypeUserInfo, kStatusLookupFailed);
    unsigned char* p = allocOutbufSpace(output, len + 4);
    if (!p) return -1;
    // Every attribute is padded to a multiple of 4, so this division is exact.
    putHeader(p, kTypeUserInfo, kStatusSuccess, (len + 4) / 4);
    p += 4;
    for (const AttrRow& row : uinfo_tbl) {
        uint32_t n = row.length(info, row.tag);
        if (n == 0) continue;
        // Each attribute is its tag, its unpadded length, its data, and then padding up to the
        // next 4-byte boundary.
        put16(p, row.tag);
        put16(p + 2, n);
        row.encode(info, row.tag, p + 4);
        p += 4 + padded(n);
    }
    return 0;
}

int ProcessRequest(ClientRec* client) {
    ClientBuffer& in = client->input;
    // Fewer than 4 bytes do not yet make a header, so it waits for more input.
    if (in.length < kHeaderSize) return 0;
    const unsigned char* message = in.data + in.start;
    // The unit count is read as signed 16 bits, so values of 0x8000 and above are negative and
    // fail the check below.
    int16_t units = static_cast<int16_t>((message[2] << 8) | message[3]);
    int length = 4 * units;
    // A length below the header's own size could never be consumed.
    if (static_cast<unsigned>(length) > kMaxMessageLength || length < kHeaderSize)
        LogError("Invalid message length %d\n", length);
    if (length < kHeaderSize) return -1;
    // The incomplete message moves to the front, and the buffer grows to its full length, so later
    // reads can complete it in place.
    if (in.length < static_cast<uint32_t>(length)) {
        if (in.start > 0) {  // the message moves to the front to be completed
            std::memmove(in.data, message, in.length);
            in.start = 0;
        }
        if (in.capacity < static_cast<uint32_t>(length)) {
            auto* data = static_cast<unsigned char*>(std::realloc(in.data, length));
            if (!data) {
                LogError("Unable to extend input buffer");
                return -1;
            }
            in.data = data;
            in.capacity = static_cast<uint32_t>(length);
        }
        return 0;
    }
    int type = static_cast<signed char>(message[0]);
    int queued;
    if (type == kTypeVersion) {
        Debug("Got version request\n");
        queued = outputVersion(&client->output);
    } else if (type == kTypeUserInfo) {
        Debug("Got userinfo request\n");
        UserInfoRec info;
        // -1 means the lookup failed and 0 means no per-terminal file; each is answered with its
        // own status.
        int found = GetUserInfo(client->host, &info);
        if (found < 0)
            queued = outputFailure(&client->output, kTypeUserInfo, kStatusLookupFailed);
        else if (found == 0)
            queued = outputFailure(&client->output, kTypeUserInfo, kStatusNoInfo);
        else
            queued = outputUserInfo(&client->output, info);
    } else {
        LogError("Unknown message type %d received\n", type);
        return -1;
    }
    // Returns the whole message length, so any bytes past the header are consumed along with it.
    return queued < 0 ? -1 : length;
}

}  // namespace qordm

// Commands and statistics on the control connection, and the movie-open
// message on either connection.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shared/lib/video/video.h"
#include "shared/lib/video/video_io.h"
#include "shared/lib/io/write_parts.h"

namespace qorvideo {

namespace {

// Every message starts with an 8-byte header, and statistics replies are a fixed 32 bytes. The
// movie-open body length is sent in 16 bits, which limits it to kMaxBody.
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kOpenInfoSize = 12;
constexpr std::size_t kStatsSize = 32;
constexpr std::size_t kMaxBody = 0xFFFF;
constexpr std::size_t kMaxVersion = 9;

// Class is header byte 0; for the command class, Op is header byte 1.
enum Class : unsigned char { kCommand = 1, kMovieStats = 3, kDecoderStats = 4 };
enum Op : unsigned char {
    kPlay = 0,
    kQuit = 1,
    kPause = 2,
    kSeek = 3,
    kMovieOpen = 4,
    kMovieClose = 5,
    kLoopMode = 6,
    kSetAudio = 7,
    kSetVideo = 8,
    kStep = 9,
};
// Bits of the first word of a movie-open message; videoGetMovieStats reads them back to recover
// the open type.
enum OpenFlag : std::uint32_t {
    kFromStdin = 1,
    kStreamed = 2,
    kFileName = 4,
    kVolumeMovie = 8,
    kOpenType4 = 0x10,
};

const char kGone[] = "Connection to videodecoder is gone.";
const char kWriteGone[] = "Write failed, connection to videodecoder is gone.";

// Header layout: class in byte 0, op in byte 1, bytes 2 and 3 zero, and the payload length written
// by put32 at byte 4.
void header(unsigned char* out, unsigned char kind, unsigned char op, std::uint32_t length) {
    std::memset(out, 0, kHeaderSize);
    out[0] = kind;
    out[1] = op;
    put32(out + 4, length);
}

// One message on the control connection, header and payload in one
// gathered write: 0, or -2 when the connection is missing or failed.
int send_message(unsigned char kind, unsigned char op, const unsigned char* payload = nullptr, std::size_t length = 0) {
    // With no control connection, nothing is written and -2 is returned.
    if (comm_sock < 0) {
        set_error(kGone);
        return -2;
    }
    unsigned char head[kHeaderSize];
    header(head, kind, op, static_cast<std::uint32_t>(length));
    iovec parts[] = {{head, sizeof head}, {const_cast<unsigned char*>(payload), length}};
    // An empty payload is left out of the write, so a null payload pointer never reaches the
    // kernel.
    if (!qorio::write_all(comm_sock, parts, length ? 2 : 1, qorio::Via::send)) {
        set_error(kWriteGone);
        close_socket(&comm_sock);
        return -2;
    }
    return 0;
}

// One command and its result.
int command(unsigned char op, const unsigned char* payload = nullptr, std::size_t length = 0) {
    // A send failure returns its -2 without waiting for a result.
    if (int failed = send_message(kCommand, op, payload, length)) return failed;
    return check_result_code();
}

// The payload is the value's low byte followed by three zero bytes, so 257 sends 01 00 00 00.
int byte_and_zeros(unsigned char op, int value) {
    unsigned char payload[4] = {static_cast<unsigned char>(value), 0, 0, 0};
    return command(op, payload, sizeof payload);
}

// A statistics request and its fixed 32-byte reply: 1, -1 on timeout
// (connection kept), -2 when the connection is gone.
int stats_request(unsigned char kind, unsigned char* reply, const char* read_failed) {
    // Sends a payload-less message of the given statistics class with op 0.
    if (int failed = send_message(kind, 0)) return failed;
    int ready = wait_readable(comm_sock, stats_time_out * 1000);
    if (ready < 0) {
        set_error(
            "Waiting for reply, Select failed on socket connection to videodecoder, rc=%d, "
            "errno=%d.\n",
            ready, errno);
        close_socket(&comm_sock);
        return -2;
    }
    // Unlike result_on, a timeout here keeps the connection open, so the caller can ask again.
    if (ready == 0) {
        set_error("Waiting for reply from decoder, Select timed out after %d seconds.", stats_time_out);
        return -1;
    }
    // The read uses stats_time_out, not TIME_OUT.
    if (read_exact(comm_sock, reply, kStatsSize, stats_time_out * 1000) != kReadDone) {
        set_error("%s", read_failed);
        close_socket(&comm_sock);
        return -2;
    }
    return 1;
}

// Reads a text of `length` bytes that follows a statistics reply; an
// empty text counts as a failed read, as a read of nothing would.
bool read_text(char* out, std::size_t length) {
    return length > 0 && read_exact(comm_sock, out, length, stats_time_out * 1000) == kReadDone;
}

}  // namespace

// Only reports whether the control connection is open: 0 if it is, -2 otherwise.
int videoCando() {
    if (comm_sock >= 0) return 0;
    set_error(kGone);
    return -2;
}

// Sends nothing; it only awaits a result on the control connection.
int videoSetTrigger() {
    if (comm_sock < 0) {
        set_error(kGone);
        return -2;
    }
    return check_result_code();
}

// Two 32-bit words: a at byte 0 and b at byte 4.
int videoPlay(int a, int b) {
    unsigned char payload[8];
    put32(payload, static_cast<std::uint32_t>(a));
    put32(payload + 4, static_cast<std::uint32_t>(b));
    return command(kPlay, payload, sizeof payload);
}

int videoQuit() { return command(kQuit); }
int videoPause(int value) { return byte_and_zeros(kPause, value); }
int videoMovieClose() { return command(kMovieClose); }
int videoLoopMode(int value) { return byte_and_zeros(kLoopMode, value); }

// Kind goes in byte 0, bytes 1 to 3 are zero, and the position goes as 32 bits at byte 4.
int videoSeek(int kind, int position) {
    unsigned char payload[8] = {static_cast<unsigned char>(kind), 0, 0, 0};
    put32(payload + 4, static_cast<std::uint32_t>(position));
    return command(kSeek, payload, sizeof payload);
}

// Setting goes in byte 0 and the value as 16 bits at byte 2.
int videoSetAudio(int setting, int value) {
    unsigned char payload[4] = {static_cast<unsigned char>(setting), 0, 0, 0};
    put16(payload + 2, static_cast<std::uint32_t>(value));
    return command(kSetAudio, payload, sizeof payload);
}

// The setting's low byte decides what goes from byte 4 on. Settings 0 to 4 send a as 16 bits, 5
// sends a as 32 bits, and 6 sends a and b as two 16-bit values. Any other setting sends only the
// setting byte followed by zeros.
int videoSetVideo(int setting, int a, int b) {
    unsigned char payload[8] = {static_cast<unsigned char>(setting), 0, 0, 0, 0, 0, 0, 0};
    // The cast to unsigned char makes a negative setting compare as its low byte, so -1 is 255 and
    // falls in none of the cases.
    const unsigned s = static_cast<unsigned char>(setting);
    if (s <= 4) {
        put16(payload + 4, static_cast<std::uint32_t>(a));
    } else if (s == 5) {
        put32(payload + 4, static_cast<std::uint32_t>(a));
    } else if (s == 6) {
        put16(payload + 4, static_cast<std::uint32_t>(a));
        put16(payload + 6, static_cast<std::uint32_t>(b));
    }
    return command(kSetVideo, payload, sizeof payload);
}

int videoStep(int count) {
    unsigned char payload[4];
    put32(payload, static_cast<std::uint32_t>(count));
    return command(kStep, payload, sizeof payload);
}

// Type 2 streams a movie, so its open message goes on the data connection and returns 1 without
// awaiting a result. The other types use the control connection and return the decoder's result.
int videoMovieOpen(int type, const char* name, const char* volume, const char* extra) {
    const bool data = type == 2;
    if (!data && comm_sock < 0) {
        set_error(kGone);
        return -2;
    }
    if (data && sendvideo_sock < 0) {
        set_error("Connection to sendvideo decoder is gone.");
        return -2;
    }
    std::string body;
    std::uint32_t flags = 0;
    std::uint64_t size = 0;
    switch (type) {
    case 0:
        if (!name) {
            set_error("Must specify a movie name.");
            return 0;
        }
        flags = kFileName;
        body = name;
        break;
    case 1:
        if (!volume || !name) {
            set_error("Must specify both volume and movie.");
            return 0;
        }
        flags = kVolumeMovie;
        // The body is the volume, name and extra separated by zero bytes, and a missing extra is
        // sent as one blank. Volume "v" and name "m" give "v\0m\0 ".
        body = std::string(volume) + '\0' + name + '\0' + (extra ? extra : " ");
        break;
    case 2: {
        flags = kStreamed;
        // Without a name the movie is read from standard input.
        FILE* stream = stdin;
        if (!name) {
            flags |= kFromStdin;
            body = "stdin";
        } else {
            body = name;
            // "e" opens the file close-on-exec. A directory is closed again and rejected, because
            // it has no movie bytes to stream.
            stream = std::fopen(name, "re");
            struct stat st;
            if (stream && ::fstat(fileno(stream), &st) == 0 && S_ISDIR(st.st_mode)) {
                std::fclose(stream);
                stream = nullptr;
            }
            if (!stream) {
                set_error("Can't open file \"%s\" to read\n", name);
                return 0;
            }
        }
        // Closes a movie left over from an earlier open before the new stream replaces it in
        // sendvideo_fp. Standard input is never closed here.
        if (sendvideo_fp && sendvideo_fp != stdin && sendvideo_fp != stream) std::fclose(sendvideo_fp);
        sendvideo_fp = stream;
        struct stat st;
        // Only a positive st_size is announced; otherwise the size field stays 0.
        if (::fstat(fileno(stream), &st) == 0 && st.st_size > 0) size = static_cast<std::uint64_t>(st.st_size);
        break;
    }
    case 4:
        flags = kOpenType4 | kFromStdin;
        body = name ? name : "stdin";
        break;
    // An unknown type sends nothing and only awaits a result on the control connection.
    default: return check_result_code();
    }
    if (body.size() > kMaxBody) {
        set_error("Movie name too long: %zu bytes (at most %zu).", body.size(), kMaxBody);
        return 0;
    }
    if (size > UINT32_MAX) {
        // The size field has 32 bits: a larger movie is announced at its maximum.
        set_error("Warning: movie size %llu announced as %u.", static_cast<unsigned long long>(size), UINT32_MAX);
        size = UINT32_MAX;
    }

    unsigned char head[kHeaderSize], info[kOpenInfoSize] = {};
    // The header's length covers the 12-byte info block and the body. The info block holds the
    // flags, the size and the body length.
    header(head, kCommand, kMovieOpen, static_cast<std::uint32_t>(kOpenInfoSize + body.size()));
    put32(info, flags);
    put32(info + 4, static_cast<std::uint32_t>(size));
    put16(info + 8, static_cast<std::uint32_t>(body.size()));
    iovec parts[] = {{head, sizeof head}, {info, sizeof info}, {body.data(), body.size()}};
    // fd points at the shared descriptor, so close_socket can mark that connection as gone.
    int* fd = data ? &sendvideo_sock : &comm_sock;
    // An empty body, which only a type 0 empty name can give, is left out of the write.
    std::size_t sent = qorio::write_parts(*fd, parts, body.empty() ? 2 : 3, qorio::Via::send);
    // Any short write closes the connection; the error text depends on how far the write got.
    if (sent != kHeaderSize + kOpenInfoSize + body.size()) {
        if (!data)
            set_error(kWriteGone);
        else if (sent >= kHeaderSize && sent < kHeaderSize + kOpenInfoSize)
            set_error("Write failed, connection to sendideodecoder is gone.");
        else
            set_error("Write failed, connection to sendvideodecoder is gone.");
        close_socket(fd);
        return -2;
    }
    return data ? 1 : check_result_code();
}

// Reply layout: six 32-bit values at bytes 0 to 23, single bytes at 24 to 27, and the version
// length at 28. The version text then follows in a separate read.
int videoGetDecoderStats(VideoDecoderStats* record) {
    if (comm_sock < 0) {
        set_error(kGone);
        return -2;
    }
    if (!record) return 0;
    const char failed[] = "Waiting for decoder stats, read failed, connection to videodecoder is gone.";
    unsigned char reply[kStatsSize];
    int result = stats_request(kDecoderStats, reply, failed);
    if (result != 1) return result;
    record->s1 = get32(reply);
    record->s2 = get32(reply + 4);
    record->s3 = get32(reply + 8);
    record->s4 = get32(reply + 12);
    record->s5 = get32(reply + 16);
    record->s6 = get32(reply + 20);
    record->b1 = reply[24];
    record->b2 = reply[25];
    record->b3 = reply[26];
    record->b4 = reply[27];
    std::size_t length = reply[28];
    // At most 9 characters are allowed, so the text and its terminating zero fit the 10-byte
    // version field.
    if (length > kMaxVersion) {
        set_error("Internal error, version string len: %d.", static_cast<int>(length));
        close_socket(&comm_sock);
        return -2;
    }
    char version[kMaxVersion + 1];
    // A zero length fails here too and closes the connection.
    if (!read_text(version, length)) {
        set_error("%s", failed);
        close_socket(&comm_sock);
        return -2;
    }
    version[length] = '\0';
    std::memcpy(record->version, version, length + 1);
    return 1;
}

// Fills the record from the 32-byte reply, then reads the name, whose 16-bit length is at byte 28,
// into a malloc buffer the caller must free. The open type is recovered from the flag word at byte
// 24, checking streamed first: flags 3 give type 2 and not_stdin 0.
int videoGetMovieStats(VideoMovieStats* record) {
    if (comm_sock < 0) {
        set_error(kGone);
        return -2;
    }
    if (!record) return 0;
    unsigned char reply[kStatsSize];
    int result =
        stats_request(kMovieStats, reply, "Waiting for movie stats, read failed, connection to videodecoder is gone.");
    if (result != 1) return result;
    record->w1 = get16(reply);
    record->w2 = get16(reply + 2);
    record->w3 = get16(reply + 4);
    record->c1 = reply[6];
    record->c2 = reply[7];
    record->d1 = get32(reply + 8);
    record->d2 = get32(reply + 12);
    record->d3 = get32(reply + 16);
    record->d4 = get32(reply + 20);
    const std::uint32_t flags = get32(reply + 24);
    record->not_stdin = (flags & kFromStdin) ? 0 : 1;
    std::size_t length = get16(reply + 28);
    // length + 1 cannot overflow because length is at most 0xFFFF.
    char* name = static_cast<char*>(std::malloc(length + 1));
    if (!name || !read_text(name, length)) {
        std::free(name);
        set_error("Waiting for movie stats(name), read failed, connection to videodecoder is gone.");
        close_socket(&comm_sock);
        return -2;
    }
    name[length] = '\0';
    record->name = name;
    if (flags & kStreamed)
        record->type = 2;
    else if (flags & kFileName)
        record->type = 0;
    else if (flags & kVolumeMovie)
        record->type = 1;
    else if (flags & kOpenType4)
        record->type = 4;
    else {
        // On this 0 result the name is already stored in record->name, so the caller still owns
        // it.
        set_error("GetMovieStats, unknown movie type, default DISK_FILE.");
        return 0;
    }
    return 1;
}

}  // namespace qorvideo

// Streaming a movie over the data connection while obeying the decoder's
// events.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/lib/video/video.h"
#include "shared/lib/video/video_io.h"
#include "shared/lib/io/write_parts.h"

namespace qorvideo {

namespace {

// Byte 0 holds the chunk type and bytes 4 to 7 the big-endian byte count. Bytes 1 to 3 are zero.
constexpr std::size_t kHeaderSize = 8;
// An event is a big-endian 32-bit code followed by a 32-bit argument.
constexpr std::size_t kEventSize = 8;
constexpr std::size_t kStatsSize = 32;
constexpr unsigned char kDataChunk = 2;

enum Event : std::int32_t { kPlayEvent = 0, kQuitEvent = 1, kPauseEvent = 2, kSeekEvent = 3 };

// One chunk with its header in front, so that each goes out in one send.
// Bytes of the chunk that the socket has not taken yet stay here; the
// stream goes on (and events are read) while they wait.
struct ChunkBuffer {
    unsigned char* bytes = nullptr;
    std::size_t capacity = 0;  // chunk bytes, header not counted
    std::size_t start = 0;     // first byte not yet sent
    // This is one past the last byte of the header and chunk together.
    std::size_t end = 0;
    bool pending() const { return start < end; }
} chunk_buffer;

// Sends what the socket takes now: 1, or -1 when the connection failed.
// A short send means the socket is full: the rest waits for its POLLOUT.
int send_pending(int socket) {
    if (!chunk_buffer.pending()) return 1;
    // MSG_DONTWAIT keeps a full socket from blocking the loop. MSG_NOSIGNAL turns a closed peer
    // into an error instead of SIGPIPE.
    ssize_t n = ::send(socket, chunk_buffer.bytes + chunk_buffer.start, chunk_buffer.end - chunk_buffer.start,
                       MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
        chunk_buffer.start += static_cast<std::size_t>(n);
        return 1;
    }
    // Nothing was taken, so the bytes stay pending for the next POLLOUT.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 1;
    return -1;
}

bool ensure_buffer(std::size_t size) {
    // The buffer is kept only at exactly this size. Any other size frees it, and the bytes still
    // pending are dropped with it.
    if (chunk_buffer.bytes && chunk_buffer.capacity == size) return true;
    std::free(chunk_buffer.bytes);
    // The reset clears start and end, so a failed malloc leaves nothing pending.
    chunk_buffer = {};
    chunk_buffer.bytes = static_cast<unsigned char*>(std::malloc(kHeaderSize + size));
    if (!chunk_buffer.bytes) return false;
    chunk_buffer.capacity = size;
    return true;
}

}  // namespace

int sendvideo_data_chunk(int socket, const char* bytes, int count) {
    if (socket < 0) {
        set_error("Connection to videodecoder is gone.");
        return -2;
    }
    // The buffer grows but never shrinks here. With capacity 4096, a count of 100 keeps 4096 and a
    // count of 8192 reallocates.
    if (count < 0 ||
        !ensure_buffer(chunk_buffer.capacity > static_cast<std::size_t>(count) ? chunk_buffer.capacity
                                                                               : static_cast<std::size_t>(count))) {
        set_error("Error sending sendvideo header chunk.");
        return -1;
    }
    unsigned char* head = chunk_buffer.bytes;
    std::memset(head, 0, kHeaderSize);
    head[0] = kDataChunk;
    put32(head + 4, static_cast<std::uint32_t>(count));
    // sendvideoWrite reads straight into the space after the header, and then the copy is skipped.
    if (count > 0 && bytes != reinterpret_cast<const char*>(head + kHeaderSize))
        std::memmove(head + kHeaderSize, bytes, static_cast<std::size_t>(count));
    chunk_buffer.start = 0;
    chunk_buffer.end = kHeaderSize + static_cast<std::size_t>(count);
    if (send_pending(socket) < 0) {
        // The message depends on whether all 8 header bytes were taken.
        set_error(chunk_buffer.start < kHeaderSize ? "Error sending sendvideo header chunk."
                                                   : "Error sending sendvideo data chunk.");
        // The failed chunk is dropped so that nothing stays pending.
        chunk_buffer.start = chunk_buffer.end = 0;
        return -1;
    }
    // A partly sent chunk still returns 1. sendvideoProcess sends the rest when the socket has
    // room.
    return 1;
}

int sendvideoWrite(int socket, int chunk) {
    if (pause_flag) return 1;
    if (chunk <= 0 || !ensure_buffer(static_cast<std::size_t>(chunk))) {
        set_error("allocating buffer");
        return 0;
    }
    char* data = reinterpret_cast<char*>(chunk_buffer.bytes + kHeaderSize);
    // Without a file, got is 0 and is handled as the end of the movie.
    std::size_t got = sendvideo_fp ? std::fread(data, 1, static_cast<std::size_t>(chunk), sendvideo_fp) : 0;
    // When fread returns 0 without ferror, the file has reached its end.
    if (got == 0 && sendvideo_fp && std::ferror(sendvideo_fp)) {
        // A read error is not the end of the movie.
        set_error("ERROR: reading movie file.");
        return 0;
    }
    // An empty read still goes out as a header with length 0.
    if (sendvideo_data_chunk(socket, data, static_cast<int>(got)) != 1) return 0;
    if (got == 0) {
        // No more reads happen until a Play or Seek event clears pause_flag.
        pause_flag = 1;
        set_error("End of file.");
        return 3;
    }
    return 1;
}

int sendvideoEvent(int socket) {
    unsigned char event[kEventSize];
    // An event, once begun, must arrive whole within the result time.
    ReadResult first = read_exact(socket, event, 1, -1);
    // With TIME_OUT at 15, the other 7 bytes must arrive within 15000 ms.
    if (first != kReadDone || read_exact(socket, event + 1, kEventSize - 1, TIME_OUT * 1000) != kReadDone) {
        // The peer counts as closed only when the first byte met end of file (errno 0). A timeout
        // or a cut-off event does not count.
        sendvideo_closed = first == kReadFailed && errno == 0;
        set_error("ERROR: reading sendvideo event");
        close_socket(&sendvideo_sock);
        return 0;
    }
    // The code is signed, so %d prints an unknown negative code as negative.
    const std::int32_t code = static_cast<std::int32_t>(get32(event));
    const std::uint32_t argument = get32(event + 4);
    switch (code) {
    case kPlayEvent:
        set_error("Play.");
        pause_flag = 0;
        return 5;
    case kQuitEvent: set_error("Quit."); return 2;
    case kPauseEvent:
        set_error("Pause.");
        pause_flag = 1;
        return 4;
    case kSeekEvent:
        set_error("Seek.");
        if (sendvideo_fp) {
            std::clearerr(sendvideo_fp);
            // The argument is an absolute byte offset. clearerr drops the end-of-file flag so that
            // reads start again.
            std::fseek(sendvideo_fp, static_cast<long>(argument), SEEK_SET);
        }
        pause_flag = 0;
        return 6;
    // Returning 0 ends sendvideoProcess.
    default: set_error("Unknown event code: %d.", code); return 0;
    }
}

int send_stats_request(int socket) {
    unsigned char request[kStatsSize] = {}, reply[kStatsSize];
    if (socket < 0 || !qorio::write_all(socket, request, sizeof request, qorio::Via::send) ||
        read_exact(socket, reply, sizeof reply, TIME_OUT * 1000) != kReadDone) {
        set_error("Connection to videodecoder is gone.");
        return -2;
    }
    if (print_stats) print_stats(reply, static_cast<int>(sizeof reply));
    return 1;
}

int sendvideoProcess(const char*) {
    if (sendvideo_sock < 0 || sendvideo_chunk <= 0) {
        set_error("One or more parameters is invalid.");
        return 0;
    }
    bool stats_due = false;
    for (;;) {
        const int socket = sendvideo_sock;
        // POLLOUT is asked for while a chunk is pending, or while playing with no stats request
        // due. When paused with nothing pending, only events are awaited.
        const bool sending = chunk_buffer.pending() || (!pause_flag && !stats_due);
        pollfd p{socket, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
        // The request waits until the pending chunk is fully out so that its bytes never land
        // inside a chunk.
        if (stats_due && !chunk_buffer.pending()) {
            stats_due = false;
            // The result is ignored: a failed request sets the error text but the loop goes on.
            send_stats_request(socket);
            continue;
        }
        if (::poll(&p, 1, -1) < 0) {
            if (errno == EINTR) continue;
            std::perror("select");
            return 0;
        }
        // A hangup or error also goes to sendvideoEvent, whose read then fails and returns 0.
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            int event = sendvideoEvent(socket);
            if (event == 0) return 0;
            // Play, Pause and Seek (5, 4 and 6) keep the loop running.
            if (event == 2) return 2;
        }
        if ((p.revents & POLLOUT) && sendvideo_sock >= 0) {
            if (chunk_buffer.pending()) {
                if (send_pending(socket) < 0) {
                    set_error("Error sending sendvideo data chunk.");
                    return 0;
                }
                // No new data is read until the current chunk is fully sent.
                continue;
            }
            // A Pause read in this same round stops new reads, while pending bytes still drain.
            if (pause_flag) continue;
            int wrote = sendvideoWrite(socket, sendvideo_chunk);
            if (wrote == 0) return 0;
            // End of file has already set pause_flag, so after the single stats request the loop
            // only waits for events.
            if (wrote == 3 && report_stats) stats_due = true;
        }
    }
}

}  // namespace qorvideo

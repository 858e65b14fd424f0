// Opening the decoder's three connections and awaiting results.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shared/lib/video/video.h"
#include "shared/lib/video/video_io.h"
#include "shared/lib/io/write_parts.h"

namespace qorvideo {

// -1 marks a missing connection. The control commands check comm_sock before sending.
int comm_sock = -1;
int sendvideo_sock = -1;
int sendvideo_chunk = 0;
int pause_flag = 0;
FILE* sendvideo_fp = nullptr;
int report_stats = 0;
char VID_ERR[kVidErrSize];
int sendvideo_closed = 0;
void (*print_stats)(const unsigned char* reply, int length) = nullptr;

namespace {

constexpr std::size_t kHandshakeSize = 12;
constexpr std::size_t kHandshakeReplySize = 8;
constexpr std::size_t kResultSize = 4;
constexpr int kMaxArguments = 255;

// A null host is the host part of DISPLAY, cut in the environment's own
// string so that later look-ups see only the host.
char* settle_host(char* host) {
    if (host) return host;
    char* display = std::getenv("DISPLAY");
    if (!display) {
        set_error("No hostname specified, no connection possible.");
        return nullptr;
    }
    // This writes into the environment's own DISPLAY string, so "box:0.0" becomes "box" for later
    // reads of the variable too.
    if (char* colon = std::strchr(display, ':')) *colon = '\0';
    return display;
}

int open_or_report(char* host, int port) {
    int fd = make_connection(host, port);
    if (fd < 0) set_error("Can't get connection to \"%s\" on port %d -- exiting\n", host, port);
    return fd;
}

// Awaits a 4-byte result, first waiting up to TIME_OUT seconds for it to become readable and then
// reading with the same limit. A timeout returns -1 and a failed wait or read returns -2; both
// close the descriptor through the pointer. On success it returns get16 of bytes 2 and 3, ignoring
// bytes 0 and 1.
int result_on(int* fd) {
    const int timeout_ms = TIME_OUT * 1000;
    int ready = wait_readable(*fd, timeout_ms);
    if (ready < 0) {
        set_error(
            "Waiting for reply, Select failed on socket connection to videodecoder, rc=%d, "
            "errno=%d.\n",
            ready, errno);
        close_socket(fd);
        return -2;
    }
    unsigned char reply[kResultSize];
    ssize_t last = 0;
    // A wait that returns 0 counts as a timeout and no read is made.
    ReadResult got = ready == 0 ? kReadTimedOut : read_exact(*fd, reply, sizeof reply, timeout_ms, &last);
    if (got == kReadTimedOut) {
        set_error("Waiting for reply from decoder, Select timed out after %d seconds.", TIME_OUT);
        close_socket(fd);
        return -1;
    }
    if (got == kReadFailed) {
        set_error("Waiting for reply, read failed rc=%d, errno=%d.\n", static_cast<int>(last), errno);
        close_socket(fd);
        return -2;
    }
    return get16(reply + 2);
}

}  // namespace

// Resolves the host with getaddrinfo, falling back to a dotted address. Only a refused connection
// is retried: up to connect_attempts tries, connect_pause_ms apart, each on a new socket. Any
// other connect failure is reported and ends the attempt with -1.
int make_connection(const char* host, int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    addrinfo hints{}, *found = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    if (::getaddrinfo(host, nullptr, &hints, &found) == 0 && found) {
        address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
    } else if (::inet_aton(host, &address.sin_addr) == 0) {
        std::fprintf(stderr, "QORlibvideo: Unable to resolve hostname \"%s\"\n", host);
        return -1;
    }
    for (int attempt = 1; attempt <= connect_attempts; ++attempt) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            std::perror("QORlibvideo: Socket() call");
            return -1;
        }
        int rc;
        do rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        while (rc < 0 && errno == EINTR);
        if (rc == 0) return fd;
        int error = errno;
        ::close(fd);
        if (error != ECONNREFUSED) {
            errno = error;
            std::perror("QORlibvideo: Connect() call");
            return -1;
        }
        if (attempt < connect_attempts) ::usleep(static_cast<useconds_t>(connect_pause_ms) * 1000);
    }
    // If every attempt was refused, it returns -1 without a message.
    return -1;
}

// Sends the argument block: a 5-byte head holding the count byte and the total length written by
// put32, then each argument with its terminating zero. For arguments "-a" and "x", the count is 2
// and the total is 5 (3 + 2).
int send_init_args(int socket, int argc, char** argv) {
    // The count must fit the single head byte.
    if (argc < 0 || argc > kMaxArguments) {
        set_error("Too many player arguments: %d (at most %d).", argc, kMaxArguments);
        return 0;
    }
    unsigned long long total = 0;
    for (int i = 0; i < argc; ++i) total += std::strlen(argv[i]) + 1;
    if (total > UINT32_MAX) {
        set_error("Player arguments too long: %llu bytes.", total);
        return 0;
    }
    unsigned char head[5];
    head[0] = static_cast<unsigned char>(argc);
    put32(head + 1, static_cast<std::uint32_t>(total));
    std::vector<iovec> parts{{head, sizeof head}};
    for (int i = 0; i < argc; ++i) parts.push_back({argv[i], std::strlen(argv[i]) + 1});
    // Sent in batches the kernel takes in one gathered call.
    std::size_t at = 0;
    while (at < parts.size()) {
        // IOV_MAX caps how many parts one sendmsg accepts, so a long argument list goes out in
        // several calls.
        int count = static_cast<int>(std::min<std::size_t>(parts.size() - at, IOV_MAX));
        qorio::write_all(socket, parts.data() + at, count, qorio::Via::send);
        at += static_cast<std::size_t>(count);
    }
    return 1;
}

int check_result_code() { return result_on(&comm_sock); }
int check_sendvideo_result_code() { return result_on(&sendvideo_sock); }

// If a control connection is open, it first sends an 8-byte command-class message with op 10,
// awaits its result and closes the connection. It then opens the player port, sends the arguments,
// and closes the player connection after taking its single result.
int playerConnect(char* host, int argc, char** argv) {
    if (!(host = settle_host(host))) return -2;
    if (comm_sock >= 0) {
        unsigned char header[8] = {1, 10, 0, 0, 0, 0, 0, 0};
        if (!qorio::write_all(comm_sock, header, sizeof header, qorio::Via::send))
            set_error("Write failed, connection to videodecoder is gone.");
        check_result_code();
        close_socket(&comm_sock);
    }
    if ((comm_sock = open_or_report(host, kPlayerPort)) < 0) return -2;
    if (!send_init_args(comm_sock, argc, argv)) {
        close_socket(&comm_sock);
        return 0;
    }
    int result = check_result_code();
    close_socket(&comm_sock);
    return result;
}

// Unlike playerConnect, this keeps the control connection open in comm_sock after the result, for
// later commands.
int videoConnect(char* host, int argc, char** argv) {
    if (!(host = settle_host(host))) return -2;
    if ((comm_sock = open_or_report(host, kControlPort)) < 0) return -2;
    if (!send_init_args(comm_sock, argc, argv)) {
        close_socket(&comm_sock);
        return 0;
    }
    return check_result_code();
}

// Handshake: 12 zero bytes go out, and an 8-byte reply must come back within TIME_OUT seconds.
// Reply byte 0 must be 0; a nonzero byte 1 only records a warning; bytes 4 to 7 hold the granted
// chunk size. A grant of 4 MiB is cut to kMaxChunk (1 MiB).
int sendvideo_init_packet(int socket, int* chunk) {
    unsigned char hello[kHandshakeSize] = {};
    if (!qorio::write_all(socket, hello, sizeof hello, qorio::Via::send)) {
        set_error("ERROR: sending initial sendvideo header.");
        return 0;
    }
    unsigned char reply[kHandshakeReplySize];
    if (read_exact(socket, reply, sizeof reply, TIME_OUT * 1000) != kReadDone) {
        set_error("ERROR: reading initial sendvideo header reply.");
        return 0;
    }
    if (reply[0] != 0) {
        set_error("ERROR: setting up sendvideo connection");
        return 0;
    }
    if (reply[1] != 0) set_error("Warning: protocol version mismatch: %d %d\n", 0, reply[1]);
    // The grant is a signed size: one not above 0 is handed out as it is, so
    // that streaming refuses it. A large grant is an upper bound: chunks stay
    // within what we allocate.
    const auto granted = static_cast<std::int32_t>(get32(reply + 4));
    *chunk = granted > kMaxChunk ? kMaxChunk : granted;
    return 1;
}

// On success the descriptor and grant go both to the caller's pointers and to the shared
// sendvideo_sock and sendvideo_chunk, and pause is cleared. On failure the caller gets socket -1
// and chunk 0, because the handshake sets the grant only when it succeeds.
int sendvideoConnect(char* host, int* socket, int* chunk) {
    if (!(host = settle_host(host))) return -2;
    int fd = open_or_report(host, kDataPort);
    if (fd < 0) {
        *socket = -1;
        *chunk = 0;
        return -2;
    }
    int granted = 0;
    if (!sendvideo_init_packet(fd, &granted)) {
        close_socket(&fd);
        *socket = -1;
        *chunk = granted;
        return -2;
    }
    *socket = fd;
    *chunk = granted;
    pause_flag = 0;
    sendvideo_sock = fd;
    sendvideo_chunk = granted;
    return 1;
}

}  // namespace qorvideo

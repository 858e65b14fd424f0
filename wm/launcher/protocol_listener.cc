// The launcher listener of the window manager: the listening socket, the
// accepted peer whose stream fills the store, the watch on its connection
// that rebuilds the store from the rc file when it ends, and the reports of
// the functions run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "launcher/menus.h"
#include "launcher/screens.h"
#include "launcher/wire.h"
#include "toolkit/events/events.h"
#include "toolkit/runtime/messages.h"
#include "toolkit/runtime/runtime.h"
#include "wm/launcher/launcher.h"
#include "wm/launcher/protocol.h"

#ifndef QOR_LAUNCHER_LISTEN_ADDRESS
// A build may define this to change the default. ll_listen parses it with inet_pton, so it must be
// a dotted IPv4 literal, not a host name.
#define QOR_LAUNCHER_LISTEN_ADDRESS "127.0.0.1"
#endif

// The defaults give the whole stream 30000 ms and a budget of 16 << 20 bytes, which is 16,777,216.
LaunchListenSettings ll_listen_settings = {QOR_LAUNCHER_LISTEN_ADDRESS, 30000, 16u << 20};
// Set by ll_read_user_config once a peer is accepted. ll_listen resets it to -1, and close_peer
// resets it when it closes this same descriptor.
int ll_sockfd = -1;

namespace {

// There is a one-second sleep between failed binds, so ll_listen waits about 19 seconds for the
// port before it gives up.
constexpr int kBindAttempts = 20;
constexpr int kBacklog = 5;

// Holds the socket from ll_listen, or the one handed to ll_read_user_config, so that accept and
// ll_fd_cleanup can reach it.
int listening_fd = -1;
// The connection from the last ll_read_user_config call; ll_fd_cleanup removes the listening
// socket's input from it.
MLConnection* watched_conn = nullptr;

// Every write gets a fresh deadline, deadline_ms from now, so a single report blocks for at most
// that long.
std::chrono::steady_clock::time_point write_deadline() {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(ll_listen_settings.deadline_ms);
}

// ll_sockfd is cleared only when it names this descriptor, so later reports and restarts never
// write to a closed or reused fd.
void close_peer(int fd) {
    close(fd);
    if (fd == ll_sockfd) ll_sockfd = -1;
}

}  // namespace

// A negative fd returns false without writing, which makes a report with no peer a no-op. The
// value is cut to 16 bits: 70000 goes out as 4464.
bool dump_short(int fd, int value) {
    if (fd < 0) return false;
    std::string bytes;
    launch_wire::put_u16(bytes, static_cast<uint16_t>(value));
    return launch_wire::write_all(fd, bytes.data(), bytes.size(), write_deadline());
}

void ll_report_id(int item_id) { dump_short(ll_sockfd, item_id); }

// Either out-pointer may be null. On every failure path the socket is closed and -1 lands in both
// listening_fd and *listening.
int ll_listen(int* listening, int* peer) {
    ll_sockfd = -1;
    if (peer) *peer = -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        perror("Creating socket");
        if (listening) *listening = fd;
        return fd;
    }
    int on = 1;
    // Lets a restarted manager rebind the port while earlier connections on it are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(launch_wire::kPort);
    // A bad address sets fd to -1, which skips the bind loop because that loop runs only while fd
    // >= 0.
    if (inet_pton(AF_INET, ll_listen_settings.address, &address.sin_addr) != 1) {
        std::fprintf(stderr, "Binding to socket: bad listen address \"%s\"\n", ll_listen_settings.address);
        close(fd);
        fd = -1;
    }
    // After a failed bind, attempts 1 to 19 sleep one second. When attempt 20 fails, it is
    // reported and the socket is closed.
    for (int attempt = 1; fd >= 0; ++attempt) {
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
        if (attempt == kBindAttempts) {
            perror("Binding to socket");
            close(fd);
            fd = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (fd >= 0) {
        linger no_linger{0, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &no_linger, sizeof no_linger);
        if (listen(fd, kBacklog) < 0) {
            perror("Listening");
            close(fd);
            fd = -1;
        }
    }
    // This is stored even when it is -1, so after a failed listen every accept fails at once.
    listening_fd = fd;
    if (listening) *listening = fd;
    return fd;
}

int ll_accept_connection() {
    int fd;
    // Only EINTR is retried. Any other error returns -1 and leaves errno set for the caller's
    // perror.
    do fd = accept4(listening_fd, nullptr, nullptr, SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    // Ids are reported one by one: each goes out at once.
    int on = 1;
    if (fd >= 0) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// A negative listening argument keeps the socket from ll_listen. The order is: read the stream,
// convert the keys, register the watch. Any failure closes the peer and clears ll_sockfd.
int ll_read_user_config(MLConnection* conn, int listening) {
    watched_conn = conn;
    if (listening >= 0) listening_fd = listening;
    int fd = ll_accept_connection();
    if (fd < 0) {
        perror("accepting launcher connection");
        msg_print(msg_WM, MSG_NO_PROGRAM, MSG_WM_BADCONNECTION, "could not be accepted");
        return -1;
    }
    ll_sockfd = fd;
    if (ll_read_stream(fd) != 1) {
        close_peer(fd);
        return -1;
    }
    ll_convert_keys(conn);
    // Watching for readable and exceptional events sends the peer's later bytes, and its hang-up,
    // to ll_got_unexpected_data.
    if (!MLAddInput(conn, nullptr, fd, MLInputReadable | MLInputExceptional, &ll_got_unexpected_data)) {
        close_peer(fd);
        return -1;
    }
    return 1;
}

int ll_got_unexpected_data(MLConnection* conn, MLInputRec* input) {
    char discard[512];
    // MSG_DONTWAIT keeps a spurious wake-up from blocking the loop. Data, EINTR or EAGAIN keep the
    // watch. A return of 0 (the peer closed) or any other error tears the store down.
    ssize_t got = recv(input->fd, discard, sizeof discard, MSG_DONTWAIT);
    if (got > 0 || (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))) return 0;
    int fd = input->fd;
    // The input is removed before the close, so the loop never watches a closed descriptor. The
    // store is then freed and ll_init builds it again.
    MLRemoveInput(conn, input);
    close_peer(fd);
    ll_cleanup();
    ll_init(conn);
    return 0;
}

int ll_fd_cleanup() {
    if (listening_fd >= 0) {
        // Once the fd is closed and reset to -1, a second call does nothing.
        if (watched_conn) MLRemoveInput(watched_conn, MLInputOfFD(watched_conn, listening_fd));
        close(listening_fd);
        listening_fd = -1;
    }
    return 1;
}

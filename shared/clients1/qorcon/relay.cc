#include "shared/clients1/qorcon/relay.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "shared/clients1/qorcon/connect.h"
#include "shared/clients1/qorcon/logger.h"
#include "shared/clients1/qorcon/settings.h"
#include "shared/clients1/qorcon/signals.h"
#include "shared/clients1/qorcon/terminate.h"

namespace qorcon {

int daemon_mode = 0;

namespace {

// Reads into an empty pending buffer; the read's result.
ssize_t fill(Pending& pending, ssize_t n) {
    pending.start = 0;
    pending.length = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n;
}

void consume(Pending& pending, ssize_t n) {
    pending.start += static_cast<std::size_t>(n);
    pending.length -= static_cast<std::size_t>(n);
}

// The terminal closed the connection or it failed: interactive mode
// reconnects within its budget and otherwise ends; a daemon waits for data.
void connection_lost(con_node* node) {
    close_connection(node);
    node->state = kNotConnected;
    if (daemon_mode) return;
    if (makecon(node) < 0) terminate(-1);
    if (node->state == kNotConnected) terminate(0);
}

void read_terminal(con_node* node) {
    Pending& in = node->to_pty;
    ssize_t n = fill(in, ::recv(node->socket, in.bytes.data(), in.bytes.size(), MSG_DONTWAIT));
    if (n > 0) {
        logger(TO_LOGS, kLevelDebug, "%s -> %s (%d bytes)", node->rhost, node->pty, static_cast<int>(n));
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n == 0)
        logger(TO_LOGS, 6, "Read EOF from %s", node->rhost);
    else
        logger(TO_LOGS, 3, "Read error from %s: %m", node->rhost);
    connection_lost(node);
}

// Writes what the pty takes now; a slave that nobody reads keeps the rest
// pending, and the terminal is not read until it drains.
// A short write means the pty is full: the rest waits for its POLLOUT.
void flush_to_pty(con_node* node) {
    Pending& out = node->to_pty;
    if (out.empty()) return;
    ssize_t n = ::write(node->pty_fd, out.bytes.data() + out.start, out.length);
    if (n > 0) {
        consume(out, n);
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    logger(TO_LOGS, 3, "Write error on %s: %m", node->pty);
    out.length = 0;
}

// Likewise a short send means the socket is full.
void flush_to_terminal(con_node* node) {
    Pending& out = node->to_terminal;
    if (out.empty()) return;
    if (node->socket < 0) {
        errno = ENOTCONN;
    } else {
        ssize_t n = ::send(node->socket, out.bytes.data() + out.start, out.length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            consume(out, n);
            return;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    }
    logger(TO_LOGS, 3, "Write error on %s: %m", node->rhost);
    if (!daemon_mode || node->state != kConnected) terminate(-1);
    // A daemon keeps the bytes and connects again for them.
    close_connection(node);
    node->state = kNotConnected;
}

void read_pty(con_node* node) {
    Pending& in = node->to_terminal;
    ssize_t n = fill(in, ::read(node->pty_fd, in.bytes.data(), in.bytes.size()));
    if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) return;
        logger(TO_LOGS, 2, "Read error from %s: %m", node->pty);
    }
    if (n == 0) {
        logger(TO_LOGS, 6, "Read EOF from %s", node->pty);
        if (!daemon_mode) terminate(0);
        return;
    }
    logger(TO_LOGS, kLevelDebug, "Read from %s (%d bytes)", node->pty, static_cast<int>(n));
}

void send_pending(con_node* node) {
    if (node->to_terminal.empty()) return;
    if (node->state != kConnected && makecon(node) < 0) terminate(-1);
    const int count = static_cast<int>(node->to_terminal.length);
    flush_to_terminal(node);
    if (node->to_terminal.empty()) logger(TO_LOGS, kLevelDebug, "%s <- %s (%d bytes)", node->rhost, node->pty, count);
}

}  // namespace

void doit(con_node* node) {
    long long last_activity = now_ms();
    // An end that has hung up is reported by every poll; while its bytes
    // wait for the other end it is left out, so the wait does not spin.
    bool socket_hung = false, pty_hung = false;
    for (;;) {
        const bool connected = node->state == kConnected && node->socket >= 0;
        if (node->to_pty.empty()) socket_hung = false;
        if (node->to_terminal.empty()) pty_hung = false;
        pollfd fds[2];
        fds[0] = {pty_hung ? -1 : node->pty_fd,
                  static_cast<short>((node->to_terminal.empty() ? POLLIN : 0) | (node->to_pty.empty() ? 0 : POLLOUT)),
                  0};
        fds[1] = {connected && !socket_hung ? node->socket : -1,
                  static_cast<short>((node->to_pty.empty() ? POLLIN : 0) | (node->to_terminal.empty() ? 0 : POLLOUT)),
                  0};
        int timeout = -1;
        const bool idle = node->to_terminal.empty() && node->to_pty.empty();
        if (daemon_mode && connected && idle) {
            long long left = last_activity + kIdleSeconds * 1000LL - now_ms();
            timeout = left > 0 ? static_cast<int>(left) : 0;
        }
        int ready = sig_poll(fds, 2, timeout);
        if (ready < 0) logger(TO_LOGS, 2, "Select failed: %m");
        if (ready == 0) {
            if (timeout >= 0) {
                close_connection(node);
                node->state = kNotConnected;
                logger(TO_LOGS, kLevelDebug, "Time out, close socket to %s ", node->rhost);
            }
            continue;
        }
        last_activity = now_ms();

        const short socket_events = fds[1].revents;
        const short pty_events = fds[0].revents;
        if ((socket_events & (POLLERR | POLLHUP)) && !node->to_pty.empty()) socket_hung = true;
        if ((pty_events & (POLLERR | POLLHUP)) && !node->to_terminal.empty()) pty_hung = true;
        if (connected && (socket_events & (POLLOUT | POLLERR | POLLHUP)) && !node->to_terminal.empty())
            send_pending(node);
        if (connected && node->socket >= 0 && (socket_events & (POLLIN | POLLERR | POLLHUP)) && node->to_pty.empty())
            read_terminal(node);
        if (!node->to_pty.empty()) flush_to_pty(node);
        // Older bytes for the terminal went out above when the socket was
        // writable; here go bytes just read, bytes waiting for a connection,
        // and bytes behind a hung-up socket that the poll leaves out.
        bool fresh = false;
        if ((pty_events & (POLLIN | POLLHUP | POLLERR)) && node->to_terminal.empty()) {
            read_pty(node);
            fresh = true;
        }
        if (fresh || node->state != kConnected || socket_hung) send_pending(node);
    }
}

}  // namespace qorcon

/*
 * A loopback TCP peer whose serving thread alone touches the sockets after construction. Callers
 * on other threads only change fields under mutex_ and write to the eventfd, and the thread acts
 * on the change at the top of its loop and notifies changed_. The wait_ methods block on changed_
 * with a predicate over the counters and byte log, so a test waits for an effect instead of
 * sleeping.
 */
#include "tests/peers/console_sink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace qorpeer {

// The eventfd and listener exist before the thread starts, so serve() never sees them unset.
ConsoleSink::ConsoleSink(std::uint16_t port, bool echo) : port_(port), echo_(echo) {
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) throw std::runtime_error("ConsoleSink: eventfd failed");
    open_listener();
    thread_ = std::thread([this] { serve(); });
}

// stopping_ is set under the lock and then the eventfd is written, so serve() returns even while
// blocked in poll; descriptors close only after join, once nothing else uses them.
ConsoleSink::~ConsoleSink() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    if (conn_fd_ >= 0) ::close(conn_fd_);
    if (listen_fd_ >= 0) ::close(listen_fd_);
    ::close(wake_fd_);
}

void ConsoleSink::open_listener() {
    // With port_ zero the kernel picks a free port and getsockname writes it back into port_, so
    // listen_again later binds that same number; SO_REUSEADDR lets that rebind succeed.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 8) != 0) {
        std::string error = std::strerror(errno);
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("ConsoleSink: cannot listen: " + error);
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    listen_fd_ = fd;
}

// Adds one to the eventfd counter, making wake_fd_ readable in serve()'s poll; a failed write is
// ignored because it can only fail when the counter is already high and readable.
void ConsoleSink::wake() {
    std::uint64_t one = 1;
    ssize_t ignored = ::write(wake_fd_, &one, sizeof one);
    (void)ignored;
}

void ConsoleSink::serve() {
    char buffer[65536];
    std::string pending;  // outgoing bytes taken from the queue
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            pending += outgoing_;
            outgoing_.clear();
            if (listen_change_) {
                listen_change_ = false;
                if (!want_listening_ && listen_fd_ >= 0) {
                    ::close(listen_fd_);
                    listen_fd_ = -1;
                } else if (want_listening_ && listen_fd_ < 0) {
                    open_listener();
                }
                changed_.notify_all();
            }
            // The close waits until pending is empty, so bytes queued by send() before
            // close_connection() go out first.
            if (close_requested_ && pending.empty()) {
                close_requested_ = false;
                if (conn_fd_ >= 0) ::close(conn_fd_);
                conn_fd_ = -1;
                changed_.notify_all();
            }
        }
        // poll skips negative descriptors, so without a connection the third entry is inert;
        // POLLOUT is asked for only when something waits to be sent, which keeps poll from
        // spinning.
        pollfd fds[3] = {{wake_fd_, POLLIN, 0},
                         {listen_fd_, POLLIN, 0},
                         {conn_fd_, static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0}};
        if (conn_fd_ >= 0) fds[1].fd = -1;  // one connection at a time
        if (::poll(fds, 3, -1) < 0 && errno != EINTR) return;
        // Reading the eventfd resets its counter, so several wakes between two polls cost one
        // loop.
        if (fds[0].revents) {
            std::uint64_t count;
            ssize_t ignored = ::read(wake_fd_, &count, sizeof count);
            (void)ignored;
        }
        // Only possible with no connection open; meanwhile a second client waits in the listen
        // backlog.
        if (fds[1].revents & POLLIN) {
            int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0) {
                std::lock_guard lock(mutex_);
                conn_fd_ = fd;
                ++connections_;
                changed_.notify_all();
            }
        }
        if (conn_fd_ >= 0 && (fds[2].revents & POLLOUT) && !pending.empty()) {
            ssize_t n = ::send(conn_fd_, pending.data(), pending.size(), MSG_NOSIGNAL);
            // A partial send leaves the rest at the front of pending for the next POLLOUT.
            if (n > 0) pending.erase(0, static_cast<std::size_t>(n));
        }
        if (conn_fd_ >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = ::recv(conn_fd_, buffer, sizeof buffer, 0);
            std::lock_guard lock(mutex_);
            // EAGAIN or EINTR is not an end; zero bytes or any other error closes the socket,
            // counts it as closed by the peer, and drops unsent bytes rather than delivering them
            // to the next connection.
            if (n > 0) {
                received_.append(buffer, static_cast<std::size_t>(n));
                if (echo_) pending.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                ::close(conn_fd_);
                conn_fd_ = -1;
                pending.clear();
                ++closed_by_peer_;
            }
            changed_.notify_all();
        }
    }
}

// Predicates run with mutex_ held, so they read shared fields directly; the result is false when
// the deadline passes first.
template <class Pred>
bool ConsoleSink::wait_for(Pred pred, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, pred);
}

std::string ConsoleSink::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::size_t ConsoleSink::received_size() const {
    std::lock_guard lock(mutex_);
    return received_.size();
}

int ConsoleSink::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

int ConsoleSink::closed_by_peer() const {
    std::lock_guard lock(mutex_);
    return closed_by_peer_;
}

bool ConsoleSink::wait_received(std::size_t bytes, std::chrono::milliseconds deadline) const {
    return wait_for([&] { return received_.size() >= bytes; }, deadline);
}

bool ConsoleSink::wait_received_text(std::string_view text, std::chrono::milliseconds deadline) const {
    return wait_for([&] { return received_.find(text) != std::string::npos; }, deadline);
}

bool ConsoleSink::wait_connections(int count, std::chrono::milliseconds deadline) const {
    return wait_for([&] { return connections_ >= count; }, deadline);
}

bool ConsoleSink::wait_closed_by_peer(int count, std::chrono::milliseconds deadline) const {
    return wait_for([&] { return closed_by_peer_ >= count; }, deadline);
}

void ConsoleSink::send(std::string_view bytes) {
    {
        std::lock_guard lock(mutex_);
        outgoing_.append(bytes);
    }
    wake();
}

void ConsoleSink::close_connection() {
    {
        std::lock_guard lock(mutex_);
        close_requested_ = true;
    }
    wake();
    // Returns once the thread has cleared the flag or after ten seconds, without reporting which.
    wait_for([&] { return !close_requested_; }, 10s);
}

void ConsoleSink::stop_listening() { set_listening(false); }

void ConsoleSink::listen_again() { set_listening(true); }

void ConsoleSink::set_listening(bool on) {
    {
        std::lock_guard lock(mutex_);
        want_listening_ = on;
        listen_change_ = true;
    }
    wake();
    wait_for([&] { return !listen_change_; }, 10s);
}

}  // namespace qorpeer

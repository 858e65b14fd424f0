/*
 * Plays a fake decoder on up to three TCP ports, with one thread per port answering as the
 * DecoderScript says and recording what arrives. The recorded state and the connection numbers
 * live under mutex_, and changed_ is notified on each update so the wait methods can block on a
 * predicate with a deadline. The destructor sets stopping_ and shuts down every socket under the
 * lock, waking blocked accept and read calls so the threads finish before join; accept_into checks
 * stopping_ under the same lock, so a connection accepted during shutdown is closed rather than
 * published. The player port accepts connections in a loop; data and control accept one each.
 */
#include "tests/peers/video_decoder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/support/bytes.h"
#include "tests/support/sockets.h"

namespace qorpeer {

namespace {

using qortest::be32;
using qortest::be32_at;
using qortest::read_exact;

int listen_or_throw(int port) {
    int fd = qortest::listen_on(port);
    if (fd < 0)
        throw std::runtime_error("VideoDecoder: cannot listen on " + std::to_string(port) + ": " +
                                 std::strerror(errno));
    return fd;
}

// Stops quietly on error or a closed peer; the caller learns nothing of a short write.
void send_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// An argument message (kind, 32-bit length, words) whole, or empty when
// the connection ended first.
std::string read_argument_message(int fd) {
    // A 1-byte kind and a 32-bit big-endian length: length 8 means 13 bytes in all. The result is
    // nonempty whenever the whole message arrived.
    unsigned char head[5];
    if (!read_exact(fd, head, sizeof head)) return "";
    std::string args(be32_at(head + 1), '\0');
    if (!read_exact(fd, args.data(), args.size())) return "";
    return std::string(reinterpret_cast<char*>(head), sizeof head) + args;
}

// Two zero bytes then the value big-endian: 0x0102 gives 00 00 01 02.
std::string result(std::uint16_t value) {
    return std::string{'\0', '\0', static_cast<char>(value >> 8), static_cast<char>(value)};
}

// Drains until the peer closes, an error occurs or the destructor's shutdown ends the read.
void hold_until_closed(int fd) {
    char sink[256];
    while (::recv(fd, sink, sizeof sink, 0) > 0) {
    }
}

}  // namespace

VideoDecoder::VideoDecoder(DecoderScript script) : script_(std::move(script)) {
    // Each service starts only when its answer is not Absent, and threads start only after every
    // listener exists.
    if (script_.player != Answer::Absent) player_fd_ = listen_or_throw(6746);
    if (script_.handshake != Answer::Absent) data_listen_fd_ = listen_or_throw(6747);
    if (script_.control != Answer::Absent) control_fd_ = listen_or_throw(6745);
    if (player_fd_ >= 0) threads_.emplace_back([this] { serve_player(); });
    if (data_listen_fd_ >= 0) threads_.emplace_back([this] { serve_data(); });
    if (control_fd_ >= 0) threads_.emplace_back([this] { serve_control(); });
}

VideoDecoder::~VideoDecoder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Only shutdown here: each thread still closes its own connection, and listening sockets
        // are closed after join.
        for (int fd : {player_fd_, data_listen_fd_, control_fd_, data_fd_, control_conn_fd_, player_conn_fd_})
            if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& thread : threads_) thread.join();
    for (int fd : {player_fd_, data_listen_fd_, control_fd_})
        if (fd >= 0) ::close(fd);
}

int VideoDecoder::accept_into(int listen_fd, int& connection) {
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return -1;
    std::lock_guard lock(mutex_);
    if (stopping_) {
        ::close(fd);
        return -1;
    }
    // Published under the lock so the destructor and send_data_bytes see it.
    return connection = fd;
}

void VideoDecoder::serve_player() {
    for (;;) {
        int fd = accept_into(player_fd_, player_conn_fd_);
        if (fd < 0) return;
        // Empty when the connection ended early; it is recorded either way.
        std::string message = read_argument_message(fd);
        {
            std::lock_guard lock(mutex_);
            player_message_ = message;
            changed_.notify_all();
        }
        // Reply sends the result and then holds; Close drops the connection after the read; any
        // other answer holds without replying.
        if (script_.player == Answer::Reply) send_all(fd, result(script_.player_result));
        if (script_.player != Answer::Close) hold_until_closed(fd);
        std::lock_guard lock(mutex_);
        // Cleared under the lock before close so the destructor cannot shut down a reused
        // descriptor number.
        player_conn_fd_ = -1;
        ::close(fd);
    }
}

// An 8-byte header of kind, op, two ignored bytes and a 32-bit big-endian length, followed by that
// many payload bytes.
bool VideoDecoder::read_message(int fd, DecoderMessage& message, bool data) {
    unsigned char head[8];
    if (!read_exact(fd, head, sizeof head)) return false;
    message.kind = head[0];
    message.op = head[1];
    message.length = be32_at(head + 4);
    // On the data connection a kind 0 header's length field is ignored and 24 more bytes are read,
    // 32 in all.
    if (data && message.kind == 0) {
        // The 32-byte statistics request of the data connection.
        message.length = 24;
    }
    message.payload.assign(message.length, '\0');
    return read_exact(fd, message.payload.data(), message.length);
}

void VideoDecoder::serve_data() {
    int fd = accept_into(data_listen_fd_, data_fd_);
    if (fd < 0) return;
    // The receive buffer is sized after accept, from read_buffer.
    int size = static_cast<int>(script_.read_buffer);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    char hello[12];
    bool ok = read_exact(fd, hello, sizeof hello);
    {
        std::lock_guard lock(mutex_);
        // handshake_ stays empty when the 12 bytes did not arrive; waiters are woken either way.
        handshake_.assign(hello, ok ? sizeof hello : 0);
        changed_.notify_all();
    }
    if (ok && script_.handshake == Answer::Reply) {
        std::string reply = script_.handshake_reply;
        // The default reply is four zero bytes then the chunk size big-endian, 8 bytes in all.
        if (reply.empty()) reply = std::string(4, '\0') + be32(script_.chunk);
        send_all(fd, reply);
        DecoderMessage message;
        while (read_message(fd, message, true)) {
            std::lock_guard lock(mutex_);
            if (message.kind == 1 && message.op == 4) {
                // The stored announcement rebuilds the header with the two ignored bytes set to
                // zero.
                announcement_ = std::string("\x01\x04\0\0", 4) + be32(message.length) + message.payload;
            } else if (message.kind == 2) {
                chunks_.push_back(message.length);
                if (script_.keep_movie) movie_ += message.payload;
                // A zero-length chunk counts as an end marker; with end_event set it is answered
                // with event code 1 and argument 0.
                if (message.length == 0) {
                    ++end_chunks_;
                    if (script_.end_event) send_all(fd, be32(1) + be32(0));
                }
            } else if (message.kind == 0) {
                ++stats_requests_;
                if (!script_.stats_reply.empty()) send_all(fd, script_.stats_reply);
            }
            changed_.notify_all();
        }
    } else if (ok && script_.handshake == Answer::Stall) {
        hold_until_closed(fd);
    }
    // Reached on every ending: a failed handshake, Stall, another answer, or a failed read.
    std::lock_guard lock(mutex_);
    data_closed_ = true;
    data_fd_ = -1;
    ::close(fd);
    changed_.notify_all();
}

void VideoDecoder::serve_control() {
    int fd = accept_into(control_fd_, control_conn_fd_);
    if (fd < 0) return;
    // The control loop runs only after a complete argument message and a Reply answer; otherwise
    // the connection is simply closed.
    if (!read_argument_message(fd).empty() && script_.control == Answer::Reply) {
        send_all(fd, result(script_.control_result));
        DecoderMessage message;
        while (read_message(fd, message, false)) {
            {
                std::lock_guard lock(mutex_);
                control_messages_.push_back(message);
                changed_.notify_all();
            }
            // Kinds 3 and 4 get stats_reply, or nothing when it is empty; every other kind gets
            // control_result.
            if (message.kind == 3 || message.kind == 4) {
                if (!script_.stats_reply.empty()) send_all(fd, script_.stats_reply);
            } else {
                send_all(fd, result(script_.control_result));
            }
        }
    }
    std::lock_guard lock(mutex_);
    control_conn_fd_ = -1;
    ::close(fd);
}

// The predicate is evaluated under mutex_ on each wakeup; the result is true when it holds at
// return.
template <class Pred>
bool VideoDecoder::wait_for(Pred pred, std::chrono::milliseconds deadline) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline, pred);
}

// Each accessor returns a copy taken under the lock.
std::string VideoDecoder::player_message() const {
    std::lock_guard l(mutex_);
    return player_message_;
}
std::string VideoDecoder::handshake() const {
    std::lock_guard l(mutex_);
    return handshake_;
}
std::string VideoDecoder::announcement() const {
    std::lock_guard l(mutex_);
    return announcement_;
}
std::string VideoDecoder::movie() const {
    std::lock_guard l(mutex_);
    return movie_;
}
std::vector<std::uint32_t> VideoDecoder::chunk_lengths() const {
    std::lock_guard l(mutex_);
    return chunks_;
}
int VideoDecoder::end_chunks() const {
    std::lock_guard l(mutex_);
    return end_chunks_;
}
int VideoDecoder::stats_requests() const {
    std::lock_guard l(mutex_);
    return stats_requests_;
}
bool VideoDecoder::data_closed() const {
    std::lock_guard l(mutex_);
    return data_closed_;
}
std::vector<DecoderMessage> VideoDecoder::control_messages() const {
    std::lock_guard l(mutex_);
    return control_messages_;
}

bool VideoDecoder::wait_movie(std::size_t bytes, std::chrono::milliseconds deadline) const {
    // movie_ grows only when keep_movie is set, so otherwise this waits for the full deadline.
    return wait_for([&] { return movie_.size() >= bytes; }, deadline);
}
bool VideoDecoder::wait_end_chunks(int count, std::chrono::milliseconds deadline) const {
    return wait_for([&] { return end_chunks_ >= count; }, deadline);
}
bool VideoDecoder::wait_announcement(std::chrono::milliseconds deadline) const {
    return wait_for([&] { return !announcement_.empty(); }, deadline);
}
bool VideoDecoder::wait_data_closed(std::chrono::milliseconds deadline) const {
    return wait_for([&] { return data_closed_; }, deadline);
}
bool VideoDecoder::wait_control_messages(std::size_t count, std::chrono::milliseconds deadline) const {
    return wait_for([&] { return control_messages_.size() >= count; }, deadline);
}

// The code goes out as unsigned big-endian: -1 becomes FF FF FF FF.
void VideoDecoder::send_event(std::int32_t code, std::uint32_t argument) {
    send_data_bytes(be32(static_cast<std::uint32_t>(code)) + be32(argument));
}

void VideoDecoder::send_data_bytes(const std::string& bytes) {
    // Under the lock, so the connection cannot close (and its number be
    // reused) meanwhile.
    std::lock_guard lock(mutex_);
    // Does nothing when no data connection is open.
    if (data_fd_ >= 0) send_all(data_fd_, bytes);
}

void VideoDecoder::close_data() {
    std::lock_guard lock(mutex_);
    // Only shuts down: serve_data's read then fails, and that thread closes the socket and sets
    // data_closed_.
    if (data_fd_ >= 0) ::shutdown(data_fd_, SHUT_RDWR);
}

}  // namespace qorpeer

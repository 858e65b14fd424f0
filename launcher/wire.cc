// Encoding, complete writes and bounded buffered reads of the launcher
// protocol.
#include "launcher/wire.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace launch_wire {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline for poll: -1 for none, 0 once passed.
int poll_timeout(Clock::time_point deadline) {
    if (deadline == Clock::time_point::max()) return -1;
    // Rounds up so that time left under a millisecond still waits 1 ms and does not spin; for
    // example, 1.2 ms left gives 2 ms. The clamp turns a passed deadline into 0 and keeps a
    // distant one within int.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Waits for the condition on fd; false when the deadline passed first.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd entry{fd, events, 0};
        // The timeout is worked out again on each pass, so a wait cut short by EINTR resumes with
        // only the time that is left.
        int timeout = poll_timeout(deadline);
        int ready = poll(&entry, 1, timeout);
        // Error or hangup bits also count as ready, and the caller's next send or recv then
        // reports the failure.
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

bool write_all(int fd, const void* data, size_t size, Clock::time_point deadline) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // MSG_DONTWAIT means that even a blocking socket never stalls inside send, so any waiting
        // happens in wait_for under the deadline.
        ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            bytes += sent;
            size -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(fd, POLLOUT, deadline)) continue;
        // Reached on a send of 0 bytes, on any other error, or when the deadline passes while the
        // socket stays full.
        return false;
    }
    return true;
}

void put_u8(std::string& out, uint8_t value) { out.push_back(static_cast<char>(value)); }

void put_u16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xff));
}

void put_string(std::string& out, const char* text) {
    if (text) out.append(text);
    out.push_back('\0');
}

Reader::Reader(int fd, Clock::time_point deadline, size_t budget) : fd_(fd), deadline_(deadline), budget_(budget) {}

bool Reader::fill() {
    if (failed_) return false;
    // Once the budget is used up, the next refill fails, and failed_ makes every later call fail
    // too.
    if (taken_ >= budget_) {
        failed_ = true;
        return false;
    }
    // Data that is already there is taken without a poll first; the
    // deadline holds for it all the same.
    for (;;) {
        // This check runs before every recv, so data that keeps arriving cannot keep the reader
        // going past the deadline.
        if (deadline_ != Clock::time_point::max() && Clock::now() >= deadline_) {
            failed_ = true;
            return false;
        }
        // Limits the read to what the budget still allows, so taken_ never goes over budget_. For
        // example, with a budget of 20000 and 16384 taken, at most 3616 bytes are read.
        size_t room = std::min(sizeof buffer_, budget_ - taken_);
        ssize_t got = recv(fd_, buffer_, room, MSG_DONTWAIT);
        if (got > 0) {
            start_ = 0;
            end_ = static_cast<size_t>(got);
            taken_ += end_;
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (wait_for(fd_, POLLIN, deadline_)) continue;
            failed_ = true;
            return false;
        }
        // recv returned 0, meaning the peer closed the stream, or it failed with an error other
        // than EINTR or EAGAIN.
        failed_ = true;
        return false;
    }
}

bool Reader::u8(uint8_t& value) {
    // A refill only happens once the buffer is used up, because fill overwrites the buffer from
    // the start.
    if (start_ == end_ && !fill()) return false;
    value = buffer_[start_++];
    return true;
}

bool Reader::u16(uint16_t& value) {
    uint8_t high, low;
    if (!u8(high) || !u8(low)) return false;
    // The high byte comes first: bytes 0x01 0x02 give 258.
    value = static_cast<uint16_t>(high << 8 | low);
    return true;
}

bool Reader::string(std::string& value) {
    // If the stream fails partway through, the caller is left with a partial string and false.
    value.clear();
    for (;;) {
        if (start_ == end_ && !fill()) return false;
        const unsigned char* from = buffer_ + start_;
        const auto* nul = static_cast<const unsigned char*>(std::memchr(from, '\0', end_ - start_));
        const unsigned char* stop = nul ? nul : buffer_ + end_;
        // Limits each chunk to the room left under kStringMax. For example, with 250 bytes kept
        // and 10 new ones, 5 are kept and 5 are dropped.
        size_t keep = std::min(static_cast<size_t>(stop - from), kStringMax - std::min(kStringMax, value.size()));
        value.append(reinterpret_cast<const char*>(from), keep);
        // Every byte that was scanned counts as consumed, kept or not.
        start_ = static_cast<size_t>(stop - buffer_);
        // start_ is below end_ only when the NUL was found. Otherwise the whole block was used and
        // the loop refills.
        if (start_ < end_) {
            ++start_;  // the NUL
            return true;
        }
    }
}

}  // namespace launch_wire

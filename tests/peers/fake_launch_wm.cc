/*
 * Serves one launcher peer at a time: accept() replaces the current peer, then handshake() and
 * records() each set one shared deadline that every read_exact() of the call must meet. records()
 * walks the stream record by record and keeps every byte read, so a test gets the exact wire bytes
 * or an empty string when a read falls short.
 */
#include "tests/peers/fake_launch_wm.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tests/support/sockets.h"

namespace qortest {

using Clock = std::chrono::steady_clock;

// High byte first: 0x1234 gives the bytes 0x12, 0x34.
std::string u16_bytes(uint16_t value) {
    return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xff)};
}

FakeLaunchWm::FakeLaunchWm() {
    listening_ = listen_on(12345, 5);
    if (listening_ < 0) throw std::runtime_error(std::string("fake window manager: ") + std::strerror(errno));
}

FakeLaunchWm::~FakeLaunchWm() {
    close_peer();
    if (listening_ >= 0) close(listening_);
}

bool FakeLaunchWm::accept(std::chrono::milliseconds deadline) {
    close_peer();
    if (!wait_readable(listening_, Clock::now() + deadline)) return false;
    peer_ = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    return peer_ >= 0;
}

// Appends exactly count bytes to out, or fails once deadline_ passes.
bool FakeLaunchWm::read_exact(std::string& out, size_t count) {
    const size_t had = out.size();
    out.resize(had + count);
    return qortest::read_exact(peer_, out.data() + had, count, deadline_);
}

// Reads one byte at a time until a NUL, which is kept in out.
bool FakeLaunchWm::read_string(std::string& out) {
    for (;;) {
        if (!read_exact(out, 1)) return false;
        if (out.back() == '\0') return true;
    }
}

std::string FakeLaunchWm::handshake(uint16_t version, std::chrono::milliseconds deadline) {
    deadline_ = Clock::now() + deadline;
    std::string bytes;
    if (!read_exact(bytes, 3)) return {};
    send_id(version);
    return bytes;
}

// Each record is an operation byte then two bytes, and operation 201 ends the stream. For 130 the
// reader takes 2 bytes and 1 byte; if that byte is 101, another 2 bytes and a NUL-ended string;
// then 2 bytes. 132 adds a string after the first 2 bytes.
std::string FakeLaunchWm::records(std::chrono::milliseconds deadline) {
    deadline_ = Clock::now() + deadline;
    std::string bytes;
    if (!read_exact(bytes, 2)) return {};  // the restart id
    for (;;) {
        if (!read_exact(bytes, 1)) return {};
        auto operation = static_cast<uint8_t>(bytes.back());
        if (operation == 201) return bytes;
        if (!read_exact(bytes, 2)) return {};
        bool ok = true;
        auto code_then = [&](bool named) {
            ok = ok && read_exact(bytes, 2) && (!named || read_string(bytes)) && read_exact(bytes, 1);
            bool menu = ok && static_cast<uint8_t>(bytes.back()) == 101;
            if (menu) ok = read_exact(bytes, 2) && read_string(bytes);
            ok = ok && read_exact(bytes, 2);
        };
        switch (operation) {
        case 129: ok = read_exact(bytes, 5) && read_string(bytes); break;
        case 130: code_then(false); break;
        case 132: code_then(true); break;
        case 131: ok = read_exact(bytes, 2) && read_string(bytes); break;
        case 3: break;
        case 101: ok = read_string(bytes) && read_exact(bytes, 2); break;
        default: ok = read_string(bytes); break;
        }
        if (!ok) return {};
    }
}

void FakeLaunchWm::send_id(uint16_t id) {
    std::string bytes = u16_bytes(id);
    (void)!send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// Discards whatever arrives until recv reports end of stream or an error; false when nothing
// becomes readable before the deadline.
bool FakeLaunchWm::peer_closed(std::chrono::milliseconds deadline) {
    auto until = Clock::now() + deadline;
    for (char buffer[256];;) {
        if (!wait_readable(peer_, until)) return false;
        ssize_t got = recv(peer_, buffer, sizeof buffer, 0);
        if (got <= 0) return true;
    }
}

void FakeLaunchWm::close_peer() {
    if (peer_ >= 0) close(peer_);
    peer_ = -1;
}

}  // namespace qortest

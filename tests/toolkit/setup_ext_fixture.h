// Shared by the setup extension client's tests: a private Xvfb with the fake
// terminal server in front of it, and builders of wire bytes in the
// connection's byte order (the host's).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/peers/setup_peer.h"
#include "tests/support/display.h"
#include "tests/support/xvfb.h"
#include "toolkit/setup_ext/setup_ext.h"

namespace setup_test {

using setup_peer::Bytes;

inline void append(Bytes& to, const void* data, std::size_t n) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    to.insert(to.end(), bytes, bytes + n);
}

// Words of 32 bits, in order.
inline Bytes words(std::initializer_list<std::uint32_t> values) {
    Bytes out;
    for (std::uint32_t v : values) append(out, &v, 4);
    return out;
}

// 16-bit values, in order.
inline Bytes shorts(std::initializer_list<std::uint16_t> values) {
    Bytes out;
    for (std::uint16_t v : values) append(out, &v, 2);
    return out;
}

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A request of the extension: header, then `body`.
inline Bytes request(int minor, const Bytes& body = {}) {
    Bytes out{static_cast<std::uint8_t>(setup_peer::kMajorOpcode), static_cast<std::uint8_t>(minor)};
    const auto length = static_cast<std::uint16_t>(1 + body.size() / 4);
    append(out, &length, 2);
    return out + body;
}

// A reply, event or error of 32 bytes, set field by field.
class Message {
public:
    static Message reply(unsigned detail = 0) { return Message(1, detail); }
    static Message event(int kind, bool sent = false) {
        return Message(static_cast<unsigned>(setup_peer::kFirstEvent + kind) | (sent ? 0x80 : 0), 0);
    }
    // An X error for a request of the extension.
    static Message error(unsigned code, unsigned minor) {
        Message m(0, code);
        return m.u16(8, minor).u8(10, static_cast<unsigned>(setup_peer::kMajorOpcode));
    }

    Message& u8(std::size_t at, unsigned v) {
        bytes_.at(at) = static_cast<std::uint8_t>(v);
        return *this;
    }
    Message& u16(std::size_t at, unsigned v) {
        const auto w = static_cast<std::uint16_t>(v);
        return put(at, &w, 2);
    }
    Message& u32(std::size_t at, std::uint32_t v) { return put(at, &v, 4); }
    // Appends data behind the 32 bytes, padded to whole words, and sets the
    // length field to cover it.
    Message& extra(const Bytes& data) {
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        const std::size_t words = (bytes_.size() - 32 + 3) / 4;
        bytes_.resize(32 + words * 4, 0);
        return u32(4, static_cast<std::uint32_t>(words));
    }
    // Sets the length field alone, true or not.
    Message& length(std::uint32_t words) { return u32(4, words); }

    operator Bytes() const { return bytes_; }

private:
    Message& put(std::size_t at, const void* value, std::size_t n) {
        if (at + n > bytes_.size()) throw std::out_of_range("message field past the end");
        std::memcpy(bytes_.data() + at, value, n);
        return *this;
    }
    Message(unsigned type, unsigned detail) : bytes_(32, 0) {
        bytes_[0] = static_cast<std::uint8_t>(type);
        bytes_[1] = static_cast<std::uint8_t>(detail);
    }
    Bytes bytes_;
};

// A fresh Xvfb with the fake terminal server in front and one connection
// through it.
class PeerTest : public ::testing::Test {
protected:
    void SetUp() override {
        xvfb_ = std::make_unique<qortest::Xvfb>();
        peer_ = std::make_unique<qortest::SetupPeer>(*xvfb_);
        display_ = peer_->open();
    }
    Display* display() const { return display_.get(); }
    qortest::SetupPeer& peer() const { return *peer_; }
    const qortest::Xvfb& xvfb() const { return *xvfb_; }

    // The requests the peer logged after the first `seen`.
    std::vector<Bytes> requests_since(std::size_t seen) {
        XSync(display(), False);
        std::vector<Bytes> all = peer_->requests();
        return all.size() > seen ? std::vector<Bytes>(all.begin() + static_cast<long>(seen), all.end())
                                 : std::vector<Bytes>{};
    }

    // The connection is still in step: a scripted reply and a core round
    // trip both come back right.
    void expect_in_step() {
        peer().answer(0, {Message::reply().u16(8, 7).u16(10, 3)});
        int major = 0, minor = 0;
        EXPECT_EQ(XQORSetupQueryVersion(display(), &major, &minor), 1);
        EXPECT_EQ(major, 7);
        EXPECT_EQ(minor, 3);
        Atom atom = XInternAtom(display(), "QOR_SETUP_IN_STEP", False);
        char* name = XGetAtomName(display(), atom);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, "QOR_SETUP_IN_STEP");
        XFree(name);
    }

private:
    std::unique_ptr<qortest::Xvfb> xvfb_;
    std::unique_ptr<qortest::SetupPeer> peer_;
    qortest::DisplayPtr display_;
};

}  // namespace setup_test

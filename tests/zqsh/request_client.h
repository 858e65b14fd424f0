// A zqsh session with the request service on: the fake daemon's requests and
// their wire replies.
#pragma once

#include <string>

#include "tests/support/bytes.h"
#include "tests/zqsh/zqsh_fixture.h"

namespace zqshtest {

// Builds a request as the op byte followed by each string with a NUL after it; for example Op(3,
// {"ab", ""}) gives 3, 'a', 'b', 0, 0.
inline zqshd::Bytes Op(uint8_t op, std::initializer_list<std::string> strings = {}) {
    zqshd::Bytes out{op};
    for (const auto& s : strings) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }
    return out;
}

// An error reply is byte 255 and then the wire number in four big-endian bytes, the same shape
// RexErrorReply produces in the core tests.
inline zqshd::Bytes Error(uint32_t wire) {
    zqshd::Bytes out{255};
    qortest::append_be32(out, wire);
    return out;
}

// zqsh running with the service on, after its hello.
class RequestSession {
public:
    // PATH is always appended to the environment; zqsh runs sleep 100 so the session stays open
    // while requests are made.
    RequestSession(ZqshFixture& fx, std::vector<std::string> env = {}, std::string cwd = {}) : fx_(fx) {
        env.push_back("PATH=/usr/bin:/bin");
        zqsh = fx.Start(ZqshOptions{{"sleep", "100"}, env, cwd, {}});
        auto s = fx.daemon().WaitForSession();
        // Construction fails with zqsh's stderr when there is no session or no control frame 1, so
        // a test never runs against a half-started shell.
        if (!s) throw std::runtime_error("no session: " + zqsh->stderr_text());
        session = *s;
        hello = fx.daemon().WaitForControl(1);
        if (!hello) throw std::runtime_error("no hello: " + zqsh->stderr_text());
    }
    ~RequestSession() {
        // Sending exit to the session window ends zqsh; the wait is bounded at 10 seconds.
        fx_.daemon().SendExit(session.window, 0);
        zqsh->wait_exit(10s);
    }

    std::optional<zqshd::Reply> Call(const zqshd::Bytes& request, uint8_t id = 1,
                                     zqshd::Framing framing = zqshd::Framing::BySize) {
        return fx_.daemon().Call(session.window, id, request, framing);
    }
    zqshd::Bytes Data(const zqshd::Bytes& request, zqshd::Framing framing = zqshd::Framing::BySize) {
        auto reply = Call(request, 1, framing);
        // A missing reply and an empty reply both come back as empty bytes.
        return reply ? reply->data : zqshd::Bytes{};
    }

    std::unique_ptr<qortest::Process> zqsh;
    zqshd::Session session;
    std::optional<zqshd::Frame> hello;

private:
    // Held by reference, so the fixture must outlive the session.
    ZqshFixture& fx_;
};

}  // namespace zqshtest

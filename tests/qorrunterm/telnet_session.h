#pragma once
// Scripted TELNET sessions against telrund (fake login running a shell) and
// against the runner (the test itself playing the terminal's client).

#include <gtest/gtest.h>

#include <fstream>

#include "tests/qorrunterm/namespace_fixture.h"

namespace runtermtest {

using telnetpeer::DO;
using telnetpeer::DONT;
using telnetpeer::WILL;
using telnetpeer::WONT;

constexpr unsigned char kBinary = 0, kEcho = 1, kSga = 3, kStatus = 5, kTm = 6, kLogout = 18, kTtype = 24, kNaws = 31,
                        kTspeed = 32, kLflow = 33, kLinemode = 34, kXdisploc = 35, kOldEnviron = 36, kNewEnviron = 39;
constexpr unsigned char kAyt = 246, kIp = 244, kAo = 245, kDm = 242;

inline std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

// telrund on port 23 of the namespace, started by socat on the accepted
// connection; the namespace ends with it.
inline std::unique_ptr<telnetpeer::Client> start_daemon_session(Namespace& ns, std::vector<unsigned char> will,
                                                                std::vector<unsigned char> do_,
                                                                std::vector<std::string> options = {"-h"}) {
    ns.start_telrund(options);
    auto client = ns.connect(23);
    if (client) client->set_answers(std::move(will), std::move(do_));
    return client;
}

// The runner with the fake remote shell only recording; the test connects
// to the port of word 4 as the terminal's client.
inline std::unique_ptr<telnetpeer::Client> start_runner_session(Namespace& ns, std::vector<unsigned char> will,
                                                                std::vector<unsigned char> do_,
                                                                std::vector<std::string> extra = {}) {
    std::vector<std::string> command{QORRUNTERM_PATH, "-nofork", "-display", "term1:0"};
    for (const auto& w : extra) command.push_back(w);
    command.push_back("-e");
    command.push_back("/bin/sh");
    ns.start(command);
    auto words = ns.rsh_words();
    if (words.size() < 5) return nullptr;
    auto client = ns.connect(std::atoi(words[4].c_str()));
    if (client) client->set_answers(std::move(will), std::move(do_));
    return client;
}

// Every reply the server owes for what was sent before is in once the
// answer to an AYT sent after it has arrived.
inline bool barrier(telnetpeer::Client& client) {
    auto answers = [&] {
        static const std::string yes = "\r\n[Yes]\r\n";
        std::size_t count = 0;
        std::string data = client.data();
        for (std::size_t at = data.find(yes); at != std::string::npos; at = data.find(yes, at + 1)) ++count;
        return count;
    };
    std::size_t seen = answers();
    if (!client.send(bytes({255, kAyt}))) return false;
    return client.wait_for([&](const auto&) { return answers() > seen; });
}

// Options the server sent from event index `from` on.
inline std::vector<std::pair<unsigned char, unsigned char>> options_since(const telnetpeer::Client& client,
                                                                          std::size_t from) {
    std::vector<std::pair<unsigned char, unsigned char>> result;
    const auto& events = client.events();
    for (std::size_t i = from; i < events.size(); ++i)
        if (events[i].kind == telnetpeer::Event::Option) result.emplace_back(events[i].command, events[i].option);
    return result;
}

// The shell is up once a command typed through the session has run.
// Each call waits for a mark of its own, up to `deadline` (a session whose
// shell starts only after the runner gave up waiting for an answer needs more).
inline bool shell_ready(telnetpeer::Client& client, std::chrono::milliseconds deadline = 20s) {
    static int round = 0;
    int n = 100 + ++round;
    return client.send("echo READY$((" + std::to_string(n) + "*7))\r") &&
           client.wait_data("READY" + std::to_string(n * 7), deadline);
}

}  // namespace runtermtest

// Starts the real daemon for a test: a free port, a private per-terminal
// directory, and whatever fixtures the test binds over system paths.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/peers/udm_client.h"
#include "tests/support/bytes.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace qordmtest {

using namespace std::chrono_literals;

// A port nobody listens on right now.
inline uint16_t free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

inline std::string fixture(const std::string& name) {
    return std::string(QOR_SOURCE_DIR) + "/tests/qordm/data/" + name;
}

// Every daemon resolves names from the fixture hosts file only.
inline std::vector<std::pair<std::string, std::string>> name_fixtures() {
    return {{fixture("hosts"), "/etc/hosts"}, {fixture("nsswitch.conf"), "/etc/nsswitch.conf"}};
}

struct DaemonOptions {
    std::vector<std::string> args{"-nodaemon", "-debug", "1", "-nomount"};
    std::vector<std::pair<std::string, std::string>> bind_mounts = name_fixtures();
    std::vector<std::string> prefix{};  // wrapper words before the daemon
    uint16_t port = 0;                  // 0: any free port
};

struct Daemon {
    std::unique_ptr<qortest::Process> process;
    uint16_t port = 0;
    std::string log() const { return process->stderr_text(); }
    std::string trace() const { return process->stdout_text(); }
    std::unique_ptr<udm::Client> connect(const std::string& source = "") const {
        return udm::Client::connect(port, source);
    }
};

// Runs the daemon on the options' port, or a free one, with -logdir
// `logdir` and waits until it accepts connections.  A free port taken
// meanwhile by someone else is retried.
inline Daemon start_daemon(const std::string& logdir, const DaemonOptions& options = {}) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        Daemon daemon;
        daemon.port = options.port ? options.port : free_port();
        qortest::SpawnOptions spawn;
        spawn.argv = options.prefix;
        spawn.argv.push_back(QORDM_PATH);
        spawn.argv.insert(spawn.argv.end(), options.args.begin(), options.args.end());
        spawn.argv.insert(spawn.argv.end(), {"-port", std::to_string(daemon.port), "-logdir", logdir});
        spawn.bind_mounts = options.bind_mounts;
        daemon.process = qortest::Process::start(spawn);
        bool up = qortest::wait_until([&] { return !daemon.process->running() || daemon.connect() != nullptr; }, 10s);
        if (up && daemon.process->running()) return daemon;
        if (options.port || daemon.log().find("error binding socket address") == std::string::npos) break;
    }
    throw std::runtime_error("qordm did not start");
}

// The bytes of a user-information reply with these attributes, built
// straight from the wire format.
inline udm::Bytes user_info_reply(const std::vector<std::pair<uint16_t, std::string>>& attrs) {
    udm::Bytes body;
    for (const auto& [tag, data] : attrs) {
        body.push_back(static_cast<uint8_t>(tag >> 8));
        body.push_back(static_cast<uint8_t>(tag));
        body.push_back(static_cast<uint8_t>(data.size() >> 8));
        body.push_back(static_cast<uint8_t>(data.size()));
        body.insert(body.end(), data.begin(), data.end());
        while (body.size() % 4) body.push_back(0);
    }
    std::size_t units = (body.size() + 4) / 4;
    udm::Bytes reply(4 + body.size(), 0);
    reply[0] = 2;
    reply[2] = static_cast<uint8_t>(units >> 8);
    reply[3] = static_cast<uint8_t>(units);
    std::copy(body.begin(), body.end(), reply.begin() + 4);
    return reply;
}

inline std::size_t count_of(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

// True once the daemon's end of `client`'s connection holds no unread byte
// (the receive queue the kernel reports for it in /proc/net/tcp is empty).
inline bool daemon_has_read_all(const Daemon& daemon, const udm::Client& client) {
    sockaddr_in mine{};
    socklen_t length = sizeof mine;
    if (::getsockname(client.fd(), reinterpret_cast<sockaddr*>(&mine), &length) != 0) return false;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // column titles
    while (std::getline(table, line)) {
        unsigned local_addr, local_port, remote_addr, remote_port, state, tx, rx;
        if (std::sscanf(line.c_str(), " %*d: %8X:%4X %8X:%4X %2X %8X:%8X", &local_addr, &local_port, &remote_addr,
                        &remote_port, &state, &tx, &rx) != 7)
            continue;
        if (local_port == daemon.port && remote_port == ntohs(mine.sin_port) && remote_addr == mine.sin_addr.s_addr)
            return rx == 0;
    }
    return false;
}

using qortest::be32;

}  // namespace qordmtest

// A private X server that listens on TCP (zqsh reads its connection's
// network address), the fake remote-shell daemon on it, and the real zqsh
// started against them with a known environment.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/peers/zqshd_peer.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"

namespace zqshtest {

using namespace std::chrono_literals;

inline std::string Usage(const std::string& program = ZQSH_PATH) {
    return program + " : usage : " + program + " [-display \"name:0.0\"] " +
           "\n                    [-access \"tftp\"|\"nfs\"|\"nfs/tftp\"|\"dap\"|\"szq\"] " +
           "\n                    [-zqenv \"name=value [name=value]\"] " +
           "\n                    [-timeout minutes] command [arg...]\n";
}

struct ZqshOptions {
    std::vector<std::string> args;  // options and command
    std::vector<std::string> env;   // the whole environment (env -i)
    std::string cwd;
    std::vector<std::string> prefix;  // wrapper words before zqsh (prlimit ...)
};

class ZqshFixture {
public:
    // The server listens on IPv4 alone. Asked for IPv6 as well, it takes a
    // display number whose IPv4 port another program already holds on the
    // loopback (a zqsh file service draws its port from that range) as long
    // as the IPv6 port is free, and zqsh's connection to 127.0.0.1 reaches
    // that program instead. On IPv4 alone a taken port makes it pass that
    // number by.
    explicit ZqshFixture(zqshd::DaemonOptions daemon_options = {})
        : xvfb_(qortest::ScreenSpec{640, 480, 24}, {"-listen", "inet"}),
          daemon_(std::make_unique<zqshd::FakeDaemon>(xvfb_.display_name(), daemon_options)) {}

    // The display over TCP, as a terminal's would be.
    std::string tcp_display() const { return "127.0.0.1" + xvfb_.display_name(); }
    std::string display_number() const { return xvfb_.display_name().substr(1); }
    zqshd::FakeDaemon& daemon() { return *daemon_; }
    qortest::Xvfb& xvfb() { return xvfb_; }
    void drop_daemon() { daemon_.reset(); }

    // Starts zqsh with exactly `env` (plus DISPLAY when not given).
    std::unique_ptr<qortest::Process> Start(const ZqshOptions& options) {
        qortest::SpawnOptions spawn;
        spawn.argv = options.prefix;
        spawn.argv.insert(spawn.argv.end(), {"/usr/bin/env", "-i"});
        bool has_display = false;
        for (const auto& e : options.env) {
            spawn.argv.push_back(e);
            has_display |= e.rfind("DISPLAY=", 0) == 0;
        }
        if (!has_display) spawn.argv.push_back("DISPLAY=" + tcp_display());
        spawn.argv.push_back(ZQSH_PATH);
        spawn.argv.insert(spawn.argv.end(), options.args.begin(), options.args.end());
        spawn.cwd = options.cwd;
        return qortest::Process::start(spawn);
    }

    std::unique_ptr<qortest::Process> Start(std::vector<std::string> args, std::vector<std::string> env = {}) {
        return Start(ZqshOptions{std::move(args), std::move(env), {}, {}});
    }

private:
    qortest::Xvfb xvfb_;
    std::unique_ptr<zqshd::FakeDaemon> daemon_;
};

// The children of `pid` (running or zombie) and how many of them are zombies.
inline std::pair<int, int> ChildrenOf(pid_t pid) {
    int children = 0, zombies = 0;
    DIR* proc = opendir("/proc");
    if (!proc) return {0, 0};
    while (struct dirent* entry = readdir(proc)) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) != 2) continue;
        if (ppid != pid) continue;
        ++children;
        if (state == 'Z') ++zombies;
    }
    closedir(proc);
    return {children, zombies};
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zqshtest

// qorsendvideo streaming a file from /dev/shm to a fake decoder that
// grants 64 KiB chunks, beside `nc -N` and `socat -u` (64 KiB and 1 MiB
// buffers) sending the same file into a plain sink. Wall time, throughput,
// CPU and peak memory of each sender. Runs in a private network namespace
// (the decoder's ports are fixed).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/namespaces.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

std::size_t env_size(const char *name, std::size_t fallback) {
    const char *value = std::getenv(name);
    return value ? std::strtoull(value, nullptr, 10) : fallback;
}

const std::size_t kBytes = env_size("BENCH_BYTES", 1ull << 30);
// Every sender streams the file once per round, the senders taking turns,
// so that all of them see the same load; each figure is the median.
const std::size_t kRounds = std::max<std::size_t>(1, env_size("BENCH_ROUNDS", 3));

int listen_on(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0) {
        std::perror("listen");
        std::exit(1);
    }
    return fd;
}

bool read_exact(int fd, void *buffer, std::size_t n) {
    char *at = static_cast<char *>(buffer);
    while (n > 0) {
        ssize_t got = ::recv(fd, at, n, 0);
        if (got <= 0) return false;
        at += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// The player port: takes the argument list and answers 1.
void player(int listen_fd) {
    for (;;) {
        int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        unsigned char head[5];
        if (read_exact(fd, head, 5)) {
            std::vector<char> args(static_cast<std::size_t>(head[1]) << 24 | head[2] << 16 |
                                   head[3] << 8 | head[4]);
            read_exact(fd, args.data(), args.size());
            const char result[4] = {0, 0, 0, 1};
            ::send(fd, result, 4, MSG_NOSIGNAL);
        }
        ::close(fd);
    }
}

// The data port: grants 64 KiB chunks, follows the framing, and quits at
// the empty chunk that ends the movie.
void decoder(int listen_fd) {
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    char hello[12];
    read_exact(fd, hello, 12);
    const unsigned char grant[8] = {0, 0, 0, 0, 0, 1, 0, 0};
    ::send(fd, grant, 8, MSG_NOSIGNAL);
    std::vector<unsigned char> buffer(1 << 20);
    unsigned char header[8];
    std::size_t header_have = 0, payload_left = 0;
    bool quit = false;
    for (;;) {
        ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        std::size_t at = 0, end = static_cast<std::size_t>(n);
        while (at < end && !quit) {
            if (payload_left > 0) {
                std::size_t take = std::min(payload_left, end - at);
                payload_left -= take;
                at += take;
                continue;
            }
            header[header_have++] = buffer[at++];
            if (header_have < 8) continue;
            header_have = 0;
            payload_left = static_cast<std::size_t>(header[4]) << 24 | header[5] << 16 |
                           header[6] << 8 | header[7];
            if (header[0] == 2 && payload_left == 0) {
                const char event[8] = {0, 0, 0, 1, 0, 0, 0, 0};
                ::send(fd, event, 8, MSG_NOSIGNAL);
                quit = true;
            }
        }
    }
    ::close(fd);
}

// A plain sink: reads until the sender closes.
void plain_sink(int listen_fd) {
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::vector<char> buffer(1 << 20);
    while (::recv(fd, buffer.data(), buffer.size(), 0) > 0) {
    }
    ::close(fd);
}

struct Run {
    double seconds = 0;
    double cpu = 0;
    long peak_kb = 0;
    int status = -1;
};

Run measure(std::vector<std::string> argv, const std::string &stdin_file) {
    std::vector<char *> args;
    for (auto &a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdin_file.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    auto start = Clock::now();
    pid_t pid;
    Run r;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) return r;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.peak_kb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    posix_spawn_file_actions_destroy(&actions);
    return r;
}

// The run of median wall time; its CPU and memory go with it.
Run median(std::vector<Run> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const Run &a, const Run &b) { return a.seconds < b.seconds; });
    return runs[runs.size() / 2];
}

}  // namespace

int main() {
    qortest::enter_private_network();
    std::string file = "/dev/shm/qor_video_bench_" + std::to_string(::getpid());
    {
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        std::vector<char> block(1 << 20);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 13);
        for (std::size_t done = 0; done < kBytes; done += block.size())
            if (::write(fd, block.data(), std::min(block.size(), kBytes - done)) < 0) return 1;
        ::close(fd);
    }
    int player_fd = listen_on(6746), data_fd = listen_on(6747), plain_fd = listen_on(7000);
    std::thread players(player, player_fd);

    struct Contender {
        const char *name;
        std::vector<std::string> argv;
        bool decoder;
    } contenders[] = {
        {"qorsendvideo", {QORSENDVIDEO_PATH, "-h", "127.0.0.1", file}, true},
        {"nc -N", {"nc", "-N", "127.0.0.1", "7000"}, false},
        {"socat 64K", {"socat", "-u", "-b", "65536", "OPEN:" + file, "TCP:127.0.0.1:7000"}, false},
        {"socat 1M", {"socat", "-u", "-b", "1048576", "OPEN:" + file, "TCP:127.0.0.1:7000"}, false},
    };
    constexpr std::size_t kContenders = std::size(contenders);
    std::vector<Run> all[kContenders];
    for (std::size_t round = 0; round < kRounds; ++round) {
        for (std::size_t i = 0; i < kContenders; ++i) {
            auto &c = contenders[i];
            std::thread peer(c.decoder ? decoder : plain_sink, c.decoder ? data_fd : plain_fd);
            all[i].push_back(measure(c.argv, file));
            peer.join();
        }
    }
    std::vector<Run> runs;
    for (auto &each : all) runs.push_back(median(each));
    ::shutdown(player_fd, SHUT_RDWR);
    players.join();
    ::unlink(file.c_str());

    const double mib = static_cast<double>(kBytes) / (1 << 20);
    std::printf("%zu MiB from /dev/shm; qorsendvideo to a decoder granting 64 KiB chunks; "
                "medians of %zu rounds\n",
                kBytes >> 20, kRounds);
    std::printf("%-14s %8s %10s %10s %10s %7s\n", "", "seconds", "MiB/s", "CPU s", "peak KiB", "status");
    for (std::size_t i = 0; i < runs.size(); ++i)
        std::printf("%-14s %8.2f %10.1f %10.2f %10ld %7d\n", contenders[i].name, runs[i].seconds,
                    mib / runs[i].seconds, runs[i].cpu, runs[i].peak_kb, runs[i].status);
    const double vs_nc = runs[1].seconds / runs[0].seconds;
    const double vs_socat = runs[3].seconds / runs[0].seconds;
    std::printf("throughput ratios: to nc %.2f (goal >= 1.5), to socat 1 MiB %.2f (goal >= 0.8), "
                "to socat 64 KiB %.2f\n",
                vs_nc, vs_socat, runs[2].seconds / runs[0].seconds);
    std::printf("goals: %s\n", vs_nc >= 1.5 && vs_socat >= 0.8 ? "met" : "NOT met");
    return 0;
}

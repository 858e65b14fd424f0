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

#include "bench/lib/timing.h"
#include "tests/peers/video_decoder.h"
#include "tests/support/bytes.h"
#include "tests/support/namespaces.h"
#include "tests/support/sockets.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::size_t env_size(const char* name, std::size_t fallback) {
    const char* value = std::getenv(name);
    return value ? std::strtoull(value, nullptr, 10) : fallback;
}

const std::size_t kBytes = env_size("BENCH_BYTES", 1ull << 30);
// Every sender streams the file once per round, the senders taking turns,
// so that all of them see the same load; each figure is the median.
const std::size_t kRounds = std::max<std::size_t>(1, env_size("BENCH_ROUNDS", 3));

// The terminal's decoder granting 64 KiB chunks, keeping none of the movie,
// and ending the play at its last chunk.
const qorpeer::DecoderScript kDecoderScript = [] {
    qorpeer::DecoderScript script;
    script.keep_movie = false;
    script.end_event = true;
    return script;
}();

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

Run measure(std::vector<std::string> argv, const std::string& stdin_file) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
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

}  // namespace

int main() {
    qortest::enter_private_network();
    std::string file = "/dev/shm/qor_video_bench_" + std::to_string(::getpid());
    {
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        const std::string block = qortest::byte_pattern(1 << 20);
        for (std::size_t done = 0; done < kBytes; done += block.size())
            if (::write(fd, block.data(), std::min(block.size(), kBytes - done)) < 0) return 1;
        ::close(fd);
    }
    int plain_fd = qortest::listen_on(7000, 4);
    if (plain_fd < 0) {
        std::perror("listen");
        return 1;
    }

    struct Contender {
        const char* name;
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
            auto& c = contenders[i];
            if (c.decoder) {
                qorpeer::VideoDecoder decoder(kDecoderScript);
                all[i].push_back(measure(c.argv, file));
            } else {
                std::thread sink(plain_sink, plain_fd);
                all[i].push_back(measure(c.argv, file));
                sink.join();
            }
        }
    }
    std::vector<Run> runs;
    for (auto& each : all)  // the run of median wall time; its CPU and memory go with it
        runs.push_back(bench::median_by(each, [](const Run& r) { return r.seconds; }));
    ::close(plain_fd);
    ::unlink(file.c_str());

    const double mib = static_cast<double>(kBytes) / (1 << 20);
    std::printf(
        "%zu MiB from /dev/shm; qorsendvideo to a decoder granting 64 KiB chunks; "
        "medians of %zu rounds\n",
        kBytes >> 20, kRounds);
    std::printf("%-14s %8s %10s %10s %10s %7s\n", "", "seconds", "MiB/s", "CPU s", "peak KiB", "status");
    for (std::size_t i = 0; i < runs.size(); ++i)
        std::printf("%-14s %8.2f %10.1f %10.2f %10ld %7d\n", contenders[i].name, runs[i].seconds, mib / runs[i].seconds,
                    runs[i].cpu, runs[i].peak_kb, runs[i].status);
    const double vs_nc = runs[1].seconds / runs[0].seconds;
    const double vs_socat = runs[3].seconds / runs[0].seconds;
    std::printf(
        "throughput ratios: to nc %.2f (goal >= 1.5), to socat 1 MiB %.2f (goal >= 0.8), "
        "to socat 64 KiB %.2f\n",
        vs_nc, vs_socat, runs[2].seconds / runs[0].seconds);
    std::printf("goals: %s\n", vs_nc >= 1.5 && vs_socat >= 0.8 ? "met" : "NOT met");
    return 0;
}

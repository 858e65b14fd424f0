// qorcon beside `socat PTY,link=...,raw,echo=0 TCP:...,nodelay` on the same
// console sink: throughput of bytes written into the slave, one-byte round
// trips through an echoing port (p50, p99), CPU per GiB and peak memory of
// the relay, with a bare pseudo-terminal (no TCP) as the ceiling.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/lib/proc_figures.h"
#include "bench/lib/timing.h"
#include "tests/support/bytes.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Reads a decimal size from the environment. An unset variable gives `fallback`, while a value
// strtoull cannot parse gives 0.
std::size_t env_size(const char* name, std::size_t fallback) {
    const char* value = std::getenv(name);
    return value ? std::strtoull(value, nullptr, 10) : fallback;
}

// 512ull << 20 is 512 MiB, or 536870912 bytes, pushed through each relay per run.
const std::size_t kBytes = env_size("BENCH_BYTES", 512ull << 20);
const int kRoundTrips = static_cast<int>(env_size("BENCH_ROUND_TRIPS", 5000));
// The throughput runs: both relays once per round, taking turns at going
// first; each figure is the median over the rounds.
const std::size_t kRounds = std::max<std::size_t>(1, env_size("BENCH_ROUNDS", 3));

// The console port: counts what arrives, or echoes it.
class Sink {
public:
    // Binds to loopback with port 0 so the kernel picks a free port, which getsockname reads back.
    // The serving thread starts only after the socket listens.
    explicit Sink(bool echo) : echo_(echo) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listen_, 4);
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // Shutting down both sockets wakes a blocked accept or recv, so serve returns and the join can
    // finish.
    ~Sink() {
        ::shutdown(listen_, SHUT_RDWR);
        if (conn_ >= 0) ::shutdown(conn_, SHUT_RDWR);
        thread_.join();
        ::close(listen_);
    }
    int port() const { return port_; }
    std::size_t received() const { return received_.load(); }

private:
    // Serves one connection only: it reads until the peer closes or an error occurs, echoing each
    // chunk in echo mode before adding it to the count.
    void serve() {
        int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        conn_ = fd;
        std::vector<char> buffer(1 << 18);
        for (;;) {
            ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0) break;
            if (echo_ && ::send(fd, buffer.data(), static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
            received_ += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    bool echo_;
    int listen_ = -1, port_ = 0;
    // Atomic because the destructor reads it from the main thread while serve sets it.
    std::atomic<int> conn_{-1};
    std::atomic<std::size_t> received_{0};
    std::thread thread_;
};

// cfmakeraw turns off line editing, echo and output translation, so bytes cross the terminal
// unchanged.
void make_raw(int fd) {
    termios t;
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
}

// CPU seconds (user + system) and peak resident kilobytes of a process.
struct Usage {
    double cpu = 0;
    long peak_kb = 0;
};

// Both figures are read from /proc, so this is sampled while the relay is still running.
Usage usage_of(pid_t pid) { return {bench::cpu_seconds(pid), bench::peak_kb(pid)}; }

struct Result {
    double seconds = 0;
    double cpu_per_gib = 0;
    long peak_kb = 0;
    double p50_us = 0, p99_us = 0;
};

// Writes kBytes into `slave` while `done` reports how much has arrived.
template <class Arrived>
double push(int slave, Arrived arrived) {
    // A 64 KiB block is written again and again; the last write is cut down to whatever remains of
    // kBytes.
    const std::string block = qortest::byte_pattern(1 << 16);
    auto start = Clock::now();
    // Writing in a separate thread leaves the main thread free to poll `arrived`. A failed write
    // only ends the writer, so the wait below then ends by its 600 s limit.
    std::thread writer([&] {
        std::size_t sent = 0;
        while (sent < kBytes) {
            ssize_t n = ::write(slave, block.data(), std::min(block.size(), kBytes - sent));
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
    });
    qortest::wait_until([&] { return arrived() >= kBytes; }, 600s, 1ms);
    // The time is taken once the far end has everything, not when the writer finishes.
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    writer.join();
    return seconds;
}

// One-byte round trips through `slave`, appended to `us`.
void round_trips(int slave, int count, std::vector<double>& us) {
    char byte = 'x';
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        // A failed write, a 5 s poll timeout or a failed read ends the series early, so `us` may
        // get fewer than `count` samples.
        if (::write(slave, &byte, 1) != 1) return;
        pollfd p{slave, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0 || ::read(slave, &byte, 1) != 1) return;
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
}

// Nearest rank without interpolation: with 5000 values, the 99th percentile is sorted index 5000 *
// 99 / 100 = 4950. No values gives 0.
double percentile(std::vector<double> values, int percent) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() * static_cast<std::size_t>(percent) / 100];
}

// A relay name and its starter; run calls `start` and then opens the slave path it returns.
struct Contender {
    const char* name;
    // Starts the relay to `port`; returns the slave path to open.
    std::string (*start)(int port, const std::string& dir, std::unique_ptr<qortest::Process>& out);
};

// Waits for a first stderr line and takes the slave path that follows the marker text; an empty
// result means the marker was not there.
std::string start_qorcon(int port, const std::string&, std::unique_ptr<qortest::Process>& out) {
    out = qortest::Process::start(
        {.argv = {QORCON_PATH, "-l", "none", "127.0.0.1:" + std::to_string(port), "/dev/ptmx"}});
    const std::string marker = "pty opened. Listening at ";
    out->wait_output_contains("\n", qortest::Stream::Stderr, 10s);
    std::string err = out->stderr_text();
    std::size_t at = err.find(marker);
    if (at == std::string::npos) return "";
    at += marker.size();
    // If no newline follows, find gives npos, and npos - at makes substr take the rest of the
    // text.
    return err.substr(at, err.find('\n', at) - at);
}

std::string start_socat(int port, const std::string& dir, std::unique_ptr<qortest::Process>& out) {
    // The counter persists across calls, giving links pty1, pty2 and so on, so no link name
    // repeats within this process.
    static int runs = 0;
    std::string link = dir + "/pty" + std::to_string(++runs);
    out = qortest::Process::start(
        {.argv = {"socat", "PTY,link=" + link + ",raw,echo=0", "TCP:127.0.0.1:" + std::to_string(port) + ",nodelay"}});
    // The link's appearance is taken as the sign that socat is ready.
    qortest::wait_until([&] { return ::access(link.c_str(), F_OK) == 0; }, 10s);
    return link;
}

// Throughput, CPU and memory of one relay.
Result run(const Contender& c) {
    Result r;
    qortest::TempDir dir;
    Sink sink(false);
    std::unique_ptr<qortest::Process> relay;
    std::string slave_path = c.start(sink.port(), dir.path().string(), relay);
    // O_NOCTTY keeps the slave from becoming this process's controlling terminal.
    int slave = ::open(slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    make_raw(slave);
    // CPU is sampled before and after the push, so the relay's start-up stays out of cpu_per_gib.
    Usage before = usage_of(relay->pid());
    r.seconds = push(slave, [&] { return sink.received(); });
    Usage after = usage_of(relay->pid());
    // This is CPU seconds per GiB moved: with 512 MiB, a 0.25 s difference gives 0.25 / 0.5 = 0.5.
    r.cpu_per_gib = (after.cpu - before.cpu) / (static_cast<double>(kBytes) / (1 << 30));
    // VmHWM is a high-water mark, so the later sample alone covers the whole run.
    r.peak_kb = after.peak_kb;
    ::close(slave);
    return r;
}

// Round trips through both relays at once, in alternating batches, so that
// both see the same load on a shared machine.
void run_round_trips(Result& q, Result& s) {
    // Batches alternate between the relays. With 250 round trips, each relay runs batches of 100,
    // 100 and 50.
    constexpr int kBatch = 100;
    qortest::TempDir dir;
    Sink q_sink(true), s_sink(true);
    std::unique_ptr<qortest::Process> q_relay, s_relay;
    std::string q_path = start_qorcon(q_sink.port(), dir.path().string(), q_relay);
    std::string s_path = start_socat(s_sink.port(), dir.path().string(), s_relay);
    int q_slave = ::open(q_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    int s_slave = ::open(s_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    make_raw(q_slave);
    make_raw(s_slave);
    std::vector<double> q_us, s_us;
    for (int done = 0; done < kRoundTrips; done += kBatch) {
        const int count = std::min(kBatch, kRoundTrips - done);
        round_trips(q_slave, count, q_us);
        round_trips(s_slave, count, s_us);
    }
    q.p50_us = percentile(q_us, 50);
    q.p99_us = percentile(q_us, 99);
    s.p50_us = percentile(s_us, 50);
    s.p99_us = percentile(s_us, 99);
    ::close(q_slave);
    ::close(s_slave);
}

// Each figure's median over the rounds; the highest peak memory.
Result median(const std::vector<Result>& runs) {
    // `field` is a pointer to member, so one lambda gathers any double figure of Result.
    auto middle = [&](double Result::*field) {
        std::vector<double> values;
        for (const Result& r : runs) values.push_back(r.*field);
        return bench::median(values);
    };
    Result m;
    m.seconds = middle(&Result::seconds);
    m.cpu_per_gib = middle(&Result::cpu_per_gib);
    // Peak memory takes the largest value over the rounds, not the median. The percentiles stay 0
    // here until run_round_trips fills them in.
    for (const Result& r : runs) m.peak_kb = std::max(m.peak_kb, r.peak_kb);
    return m;
}

// Runs the same push through a bare pseudo-terminal, read straight off the master by a second
// thread, with no relay or TCP in between.
double bare_pty() {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::grantpt(master);
    ::unlockpt(master);
    int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    make_raw(slave);
    std::atomic<std::size_t> got{0};
    std::thread reader([&] {
        std::vector<char> buffer(1 << 16);
        while (got < kBytes) {
            ssize_t n = ::read(master, buffer.data(), buffer.size());
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
    });
    double seconds = push(slave, [&] { return got.load(); });
    reader.join();
    ::close(slave);
    ::close(master);
    return seconds;
}

}  // namespace

int main() {
    const double mib = static_cast<double>(kBytes) / (1 << 20);
    std::vector<Result> q_runs, s_runs;
    for (std::size_t round = 0; round < kRounds; ++round) {
        // Rounds alternate which relay goes first: round 0 runs qorcon then socat, and round 1
        // runs socat then qorcon.
        const bool qorcon_first = round % 2 == 0;
        if (qorcon_first) q_runs.push_back(run({"qorcon", start_qorcon}));
        s_runs.push_back(run({"socat", start_socat}));
        if (!qorcon_first) q_runs.push_back(run({"qorcon", start_qorcon}));
    }
    // The round trips run after all throughput rounds and set only the percentile fields of these
    // medians.
    Result q = median(q_runs), s = median(s_runs);
    run_round_trips(q, s);
    double ceiling = bare_pty();
    // kBytes >> 20 is the size in whole MiB, 512 by default.
    std::printf("%zu MiB into the slave (median of %zu rounds), %d one-byte round trips\n", kBytes >> 20, kRounds,
                kRoundTrips);
    std::printf("%-8s %10s %12s %10s %10s %10s\n", "", "MiB/s", "CPU s/GiB", "peak KiB", "p50 us", "p99 us");
    for (auto [name, r] : {std::pair{"qorcon", q}, std::pair{"socat", s}})
        std::printf("%-8s %10.1f %12.3f %10ld %10.1f %10.1f\n", name, mib / r.seconds, r.cpu_per_gib, r.peak_kb,
                    r.p50_us, r.p99_us);
    std::printf("%-8s %10.1f   (bare pty, no TCP: the ceiling)\n", "pty", mib / ceiling);
    // The throughput ratio is socat's time over qorcon's, so above 1 favours qorcon. The CPU and
    // latency ratios are qorcon over socat, so below 1 favours qorcon.
    const double throughput = s.seconds / q.seconds, cpu = q.cpu_per_gib / s.cpu_per_gib;
    const double p50 = q.p50_us / s.p50_us, p99 = q.p99_us / s.p99_us;
    std::printf(
        "ratios to socat: throughput %.2f (goal >= 1.0), CPU %.2f (goal <= 0.9), "
        "p50 %.2f (goal <= 1.0), p99 %.2f (goal <= 1.1)\n",
        throughput, cpu, p50, p99);
    // The result is "met" only when all four goals hold; the exit status is 0 either way.
    std::printf("goals: %s\n", throughput >= 1.0 && cpu <= 0.9 && p50 <= 1.0 && p99 <= 1.1 ? "met" : "NOT met");
    return 0;
}

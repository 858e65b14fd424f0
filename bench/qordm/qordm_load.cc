// Closed-loop load generator: `conns` connections to 127.0.0.1:port, each
// sending one request and waiting for its whole reply before the next.
// Prints requests per second, the 50th and 99th percentile round trip in
// microseconds and, with --pid, the server's resident memory while all
// connections are open.
//
//   qordm_load --port P --type 1|2 --conns N --seconds S [--threads T] [--pid PID]
//
// The reply length is read from its header, so an echo server answering
// the request itself counts as a one-unit reply.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/peers/udm_client.h"
#include "tests/support/proc_status.h"

namespace {

using Clock = std::chrono::steady_clock;

// Holds one connection's state: `have` reply bytes gathered so far in `buffer`, and when its
// outstanding request was sent.
struct Conn {
    int fd = -1;
    Clock::time_point sent_at;
    uint8_t buffer[4096];
    std::size_t have = 0;
};

// These are the defaults for options not given; pid 0 means no memory figure.
struct Options {
    int port = 0;
    int type = 1;
    int conns = 1;
    double seconds = 3;
    int threads = 4;
    int pid = 0;
};

// TCP_NODELAY sends each small request at once instead of holding it back. A failed connect ends
// the program with status 1.
int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    return fd;
}

// Runs the connections of one thread until `stop`; round trips completed
// after `measure_from` go into `samples` (microseconds).
void drive(std::vector<Conn>& conns, const udm::Bytes& request, std::atomic<bool>& stop, Clock::time_point measure_from,
           std::vector<uint32_t>& samples) {
    // Each connection is registered with its index as the epoll cookie and then sent its first
    // request, so each one starts with exactly one request in flight.
    int ep = ::epoll_create1(EPOLL_CLOEXEC);
    for (std::size_t i = 0; i < conns.size(); ++i) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u64 = i;
        ::epoll_ctl(ep, EPOLL_CTL_ADD, conns[i].fd, &ev);
        conns[i].sent_at = Clock::now();
        if (::send(conns[i].fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            std::perror("send");
            std::exit(1);
        }
    }
    std::vector<epoll_event> events(256);
    while (!stop.load(std::memory_order_relaxed)) {
        // The 100 ms timeout lets the loop notice `stop` even when no reply arrives.
        int n = ::epoll_wait(ep, events.data(), static_cast<int>(events.size()), 100);
        for (int e = 0; e < n; ++e) {
            Conn& c = conns[events[e].data.u64];
            ssize_t got = ::recv(c.fd, c.buffer + c.have, sizeof c.buffer - c.have, 0);
            if (got <= 0) {
                // EAGAIN is skipped; a closed connection or any other recv error aborts the whole
                // run.
                if (got < 0 && errno == EAGAIN) continue;
                std::fprintf(stderr, "connection closed by the server\n");
                std::exit(1);
            }
            c.have += static_cast<std::size_t>(got);
            if (c.have < 4) continue;
            // The big-endian length in bytes 2 and 3 counts 4-byte units: bytes 0x00 0x03 mean 12
            // bytes, and the reply is complete only once `have` reaches that.
            std::size_t length = 4 * static_cast<std::size_t>(c.buffer[2] << 8 | c.buffer[3]);
            if (c.have < length) continue;
            auto now = Clock::now();
            // Replies during the 300 ms warm-up still cycle the connection but yield no sample.
            if (now >= measure_from)
                samples.push_back(static_cast<uint32_t>(
                    std::chrono::duration_cast<std::chrono::microseconds>(now - c.sent_at).count()));
            // The next request goes out at once, stamped with this arrival time, which keeps the
            // loop closed.
            c.have = 0;
            c.sent_at = now;
            ::send(c.fd, request.data(), request.size(), MSG_NOSIGNAL);
        }
    }
    ::close(ep);
}

Options parse(int argc, char** argv) {
    Options o;
    // Options are read as name-value pairs; a trailing name with no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--port")
            o.port = std::atoi(value);
        else if (name == "--type")
            o.type = std::atoi(value);
        else if (name == "--conns")
            o.conns = std::atoi(value);
        else if (name == "--seconds")
            o.seconds = std::atof(value);
        else if (name == "--threads")
            o.threads = std::atoi(value);
        else if (name == "--pid")
            o.pid = std::atoi(value);
        else {
            std::fprintf(stderr, "qordm_load: unknown option %s\n", argv[i]);
            std::exit(2);
        }
    }
    if (o.port <= 0 || o.conns <= 0 || o.threads <= 0) {
        std::fprintf(stderr,
                     "usage: qordm_load --port P --type 1|2 --conns N --seconds S "
                     "[--threads T] [--pid PID]\n");
        std::exit(2);
    }
    // Threads are capped at the connection count so that no thread gets an empty group: 3
    // connections with 4 threads give 3 threads.
    o.threads = std::min(o.threads, o.conns);
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    rlimit limit;
    // Raises the open-file soft limit to the hard limit, since each connection holds a descriptor.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::vector<std::vector<Conn>> groups(o.threads);
    for (int i = 0; i < o.conns; ++i) {
        Conn c;
        c.fd = connect_to(o.port);
        // Connections are dealt round-robin: 10 connections over 4 threads give groups of 3, 3, 2
        // and 2.
        groups[i % o.threads].push_back(c);
    }
    // Resident memory is read once all connections are open and before any request is sent; it is
    // -1 without --pid, and a negative read is retried after the run.
    long rss = o.pid ? qortest::status_kb(o.pid, "VmRSS") : -1;

    udm::Bytes request = udm::request(static_cast<uint8_t>(o.type));
    std::atomic<bool> stop{false};
    auto start = Clock::now();
    auto measure_from = start + std::chrono::milliseconds(300);  // warm-up
    std::vector<std::vector<uint32_t>> samples(o.threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < o.threads; ++t)
        threads.emplace_back(drive, std::ref(groups[t]), std::cref(request), std::ref(stop), measure_from,
                             std::ref(samples[t]));
    // The run lasts `seconds` past the warm-up, so the whole run takes about 0.3 s longer.
    std::this_thread::sleep_until(measure_from + std::chrono::microseconds(static_cast<long>(o.seconds * 1e6)));
    stop = true;
    auto end = Clock::now();
    for (auto& t : threads) t.join();
    if (o.pid && rss < 0) rss = qortest::status_kb(o.pid, "VmRSS");

    std::vector<uint32_t> all;
    for (auto& s : samples) all.insert(all.end(), s.begin(), s.end());
    std::sort(all.begin(), all.end());
    // Elapsed time counts from the end of warm-up, matching the span in which samples were kept.
    double elapsed = std::chrono::duration<double>(end - measure_from).count();
    auto pct = [&](double p) {
        // Takes index p * count, capped at the last element: with 1000 samples, p = 0.99 gives
        // index 990. No samples gives 0.
        return all.empty() ? 0u : all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))];
    };
    // Requests per second counts only the sampled round trips over the measured span.
    std::printf("%.0f %u %u %ld\n", all.size() / elapsed, pct(0.50), pct(0.99), rss);
    for (auto& g : groups)
        for (Conn& c : g) ::close(c.fd);
    return 0;
}

// Benchmark client for TELNET servers, and the ceiling of a bare
// pseudo-terminal.
//   telnet_bench session PORT SERVER_PID LINES ROUNDS
//     logs in through the server's shell (a fake login runs /bin/sh),
//     has the shell print LINES lines of 80 bytes and reads them all, then
//     measures ROUNDS single-keystroke round trips through `cat` on a raw
//     terminal. Prints throughput, the server's CPU time, peak memory and
//     read/write system calls.
//   telnet_bench pty LINES
//     the same output read from a bare pseudo-terminal master.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/lib/proc_figures.h"
#include "tests/peers/telnet_script.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string output_command(long lines) { return "yes $(printf '%079d' 0) | head -n " + std::to_string(lines); }

struct ProcFigures {
    double cpu_s = 0;
    long hwm_kb = 0;
    long syscalls = 0;
};

ProcFigures proc_figures(pid_t pid) {
    ProcFigures f;
    f.cpu_s = bench::cpu_seconds(pid);
    f.hwm_kb = bench::peak_kb(pid);
    std::string line;
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    while (std::getline(io, line))
        if (line.rfind("syscr:", 0) == 0 || line.rfind("syscw:", 0) == 0) f.syscalls += std::stol(line.substr(6));
    return f;
}

// A lean TELNET client: refuses every option but the server's ECHO and
// SUPPRESS-GO-AHEAD, and hands data bytes to a sink.
class Session {
public:
    explicit Session(int fd) : fd_(fd) {}

    void send(const std::string& s) {
        std::size_t off = 0;
        while (off < s.size()) {
            ssize_t n = ::send(fd_, s.data() + off, s.size() - off, MSG_NOSIGNAL);
            if (n <= 0) {
                std::perror("send");
                std::exit(1);
            }
            off += static_cast<std::size_t>(n);
        }
    }

    // Reads until `done(data_tail)` holds; counts data bytes.
    template <typename Done>
    void read_until(Done done, int timeout_ms = 60000) {
        // The 64 KiB buffer takes one recv at a time; each chunk is decoded by feed before `done`
        // is tested again, so a marker split across two reads is still found once its last byte
        // arrives.
        unsigned char buffer[65536];
        // The deadline is checked only after a one-second poll sees no data, so a server that
        // keeps sending without ever satisfying `done` is never timed out.
        auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!done()) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) {
                if (Clock::now() > end) {
                    std::fprintf(stderr, "timed out\n");
                    std::exit(1);
                }
                continue;
            }
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                std::fprintf(stderr, "connection closed\n");
                std::exit(1);
            }
            feed(buffer, static_cast<std::size_t>(n));
        }
    }

    // Counts decoded data bytes only: a doubled 255 counts once and negotiation bytes are not
    // counted.
    long data_bytes = 0;
    std::string tail;  // the last bytes of data

private:
    // Answers 255 253 (DO) with WONT, and 255 251 (WILL) with DO for options 1 and 3 and DONT
    // otherwise; e.g. 255 251 1 gets 255 253 1. WONT and DONT get no answer, so negotiation cannot
    // loop.
    void reply(unsigned char command, unsigned char option) {
        unsigned char answer;
        if (command == 253)
            answer = 252;  // DO -> WONT
        else if (command == 251)
            answer = (option == 1 || option == 3) ? 253 : 254;  // WILL -> DO/DONT
        else
            return;
        const char bytes[3] = {static_cast<char>(255), static_cast<char>(answer), static_cast<char>(option)};
        send(std::string(bytes, 3));
    }

    void data(unsigned char c) {
        ++data_bytes;
        tail.push_back(static_cast<char>(c));
        // Past 4096 bytes only the last 256 are kept, which is enough for the short markers the
        // callers search for and keeps erasing rare.
        if (tail.size() > 4096) tail.erase(0, tail.size() - 256);
    }

    void feed(const unsigned char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char c = p[i];
            // States: 0 plain data, 1 after 255, 2 awaiting the option byte of WILL/WONT/DO/DONT,
            // 3 inside a subnegotiation whose bytes are dropped, 4 a 255 seen inside it. Two-byte
            // commands such as 241 are dropped in state 1.
            switch (state_) {
            case 0:
                if (c == 255)
                    state_ = 1;
                else
                    data(c);
                break;
            case 1:
                if (c == 255) {
                    data(c);
                    state_ = 0;
                } else if (c == 250)
                    state_ = 3;
                else if (c >= 251) {
                    command_ = c;
                    state_ = 2;
                } else
                    state_ = 0;
                break;
            case 2:
                reply(command_, c);
                state_ = 0;
                break;
            case 3:
                if (c == 255) state_ = 4;
                break;
            // Only 255 240 ends a subnegotiation; 255 followed by any other byte returns to
            // skipping.
            case 4: state_ = c == 240 ? 0 : 3; break;
            }
        }
    }

    int fd_;
    int state_ = 0;
    unsigned char command_ = 0;
};

int session(int port, pid_t server, long lines, int rounds) {
    int fd = telnetpeer::connect_loopback(port, 0, std::chrono::seconds(20));
    if (fd < 0) {
        std::perror("connect");
        std::exit(1);
    }
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Session s(fd);
    // The shell computes the marker, so the command text `R$((2+3))Y` can never match "R5Y"; only
    // the shell's own output can. `stty -echo` keeps later commands from echoing back into the
    // byte count.
    s.send("stty -echo; echo R$((2+3))Y\r");
    s.read_until([&] { return s.tail.find("R5Y") != std::string::npos; });
    // Taken after login so the server's login work is left out of the measured CPU and system
    // calls.
    ProcFigures before = proc_figures(server);
    long bytes_before = s.data_bytes;
    auto start = Clock::now();
    s.send(output_command(lines) + "; echo E$((1+1))ND\r");
    s.read_until([&] { return s.tail.find("E2ND") != std::string::npos; });
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ProcFigures after = proc_figures(server);
    // Includes the "E2ND" line and any prompt, a few bytes beside LINES lines of about 80 bytes.
    double mb = static_cast<double>(s.data_bytes - bytes_before) / 1e6;

    // Keystroke round trips through cat on a raw terminal.
    s.tail.clear();
    // Raw mode hands each byte to cat at once. `exec` replaces the shell, so no prompt follows and
    // each keystroke is echoed only by cat.
    s.send("stty raw -echo; echo C$((3+4))AT; exec cat\r");
    s.read_until([&] { return s.tail.find("C7AT") != std::string::npos; });
    std::vector<double> rtt;
    // The first keystrokes may still reach the shell before cat runs.
    for (int i = 0; i < rounds + 50; ++i) {
        long seen = s.data_bytes;
        auto t0 = Clock::now();
        s.send("k");
        s.read_until([&] { return s.data_bytes > seen; }, 10000);
        // The first 50 rounds are warm-up and are not recorded, so rtt holds exactly `rounds`
        // samples.
        if (i >= 50) rtt.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::sort(rtt.begin(), rtt.end());
    // Percentiles come from the sorted samples: with rounds=1000, p50 is index 500 and p99 is
    // index 990.
    std::printf(
        "mb=%.2f seconds=%.4f mbps=%.1f cpu_s=%.3f cpu_s_per_100mb=%.3f hwm_kb=%ld syscalls_per_mb=%.1f "
        "p50_us=%.1f p99_us=%.1f\n",
        mb, seconds, mb / seconds, after.cpu_s - before.cpu_s, (after.cpu_s - before.cpu_s) * 100.0 / mb, after.hwm_kb,
        static_cast<double>(after.syscalls - before.syscalls) / mb, rtt[rtt.size() / 2], rtt[rtt.size() * 99 / 100]);
    return 0;
}

int pty_ceiling(long lines) {
    int master;
    // The child's standard streams are the pseudo-terminal's slave side. The shell is the same
    // output command with echo off, so only the kernel's terminal path is measured.
    pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", ("stty -echo; " + output_command(lines)).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    char buffer[65536];
    long total = 0;
    // The clock starts after the fork, so the shell's startup counts toward the time.
    auto start = Clock::now();
    for (;;) {
        ssize_t n = ::read(master, buffer, sizeof buffer);
        // Reading stops at the first zero or failing read, which comes once the child's side of
        // the terminal has closed.
        if (n <= 0) break;
        total += n;
    }
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::waitpid(child, nullptr, 0);
    std::printf("mb=%.2f seconds=%.4f mbps=%.1f\n", static_cast<double>(total) / 1e6, seconds,
                static_cast<double>(total) / 1e6 / seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments go through atoi and atol, so non-numeric text becomes 0 rather than an error.
    if (argc == 6 && !std::strcmp(argv[1], "session"))
        return session(std::atoi(argv[2]), static_cast<pid_t>(std::atoi(argv[3])), std::atol(argv[4]),
                       std::atoi(argv[5]));
    if (argc == 3 && !std::strcmp(argv[1], "pty")) return pty_ceiling(std::atol(argv[2]));
    std::fprintf(stderr, "usage: telnet_bench session PORT SERVER_PID LINES ROUNDS | pty LINES\n");
    return 2;
}

/*
 * Implements a test TELNET client: it connects to a loopback port, possibly inside another
 * process's network namespace, writes raw bytes and decodes what the server sends into Event
 * records. read_some polls the socket, records urgent data and passes received bytes to feed, a
 * byte-at-a-time state machine whose state survives between reads, so a sequence split across two
 * reads decodes the same. feed calls answer as each option request is decoded, so automatic
 * replies go out in decode order once set_answers has been called. The wait helpers call read_some
 * in slices until a predicate over the accumulated events holds, the deadline passes or the peer
 * closes.
 */
#include "tests/peers/telnet_script.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace telnetpeer {

// The whole attempt runs on a new thread so that setns changes only that thread's namespace and
// never the caller's; result is written by the lambda and read only after join.
int connect_loopback(int port, pid_t netns_pid, std::chrono::milliseconds deadline) {
    int result = -1;
    auto attempt = [&] {
        auto end = std::chrono::steady_clock::now() + deadline;
        if (netns_pid) {
            // The namespace is the process's own once its link differs from
            // ours: a process that is still creating it shows the old one.
            struct stat own {
            }, theirs{};
            std::string path = "/proc/" + std::to_string(netns_pid) + "/ns/net";
            ::stat("/proc/self/ns/net", &own);
            // Polls every 5 ms while the target's namespace file is missing or still has our
            // inode, i.e. while the target has not yet moved into its own namespace.
            while (::stat(path.c_str(), &theirs) != 0 || theirs.st_ino == own.st_ino) {
                if (std::chrono::steady_clock::now() > end) return;
                std::this_thread::sleep_for(5ms);
            }
            int ns = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            // On any failure result stays -1.
            if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) {
                if (ns >= 0) ::close(ns);
                return;
            }
            ::close(ns);
        }
        // A refused connect usually means the server is not listening yet, so a fresh socket is
        // tried every 5 ms until the deadline.
        for (;;) {
            int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                result = s;
                return;
            }
            ::close(s);
            if (std::chrono::steady_clock::now() > end) return;
            std::this_thread::sleep_for(5ms);
        }
    };
    // A thread of its own enters the namespace; the socket it makes stays
    // there when used from this thread.
    std::thread worker(attempt);
    worker.join();
    return result;
}

Client::Client(int fd) : fd_(fd) {
    // With SO_OOBINLINE the urgent byte stays in the normal stream, so feed decodes it in order;
    // read_some notices urgency separately through POLLPRI.
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
}

Client::~Client() {
    if (fd_ >= 0) ::close(fd_);
}

// Loops over partial writes and retries EINTR; MSG_NOSIGNAL makes a closed peer return an error
// instead of raising SIGPIPE.
bool Client::send(const Bytes& bytes) {
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        ssize_t w = ::send(fd_, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool Client::send_option(unsigned char command, unsigned char option) {
    return send(Bytes{static_cast<char>(IAC), static_cast<char>(command), static_cast<char>(option)});
}

bool Client::send_sub(const Bytes& payload) {
    // Each IAC inside the payload is doubled: payload FF 01 goes out as IAC SB FF FF 01 IAC SE.
    Bytes out{static_cast<char>(IAC), static_cast<char>(SB)};
    for (char c : payload) {
        out.push_back(c);
        if (static_cast<unsigned char>(c) == IAC) out.push_back(c);
    }
    out.push_back(static_cast<char>(IAC));
    out.push_back(static_cast<char>(SE));
    return send(out);
}

void Client::set_answers(std::vector<unsigned char> will, std::vector<unsigned char> accept_do) {
    auto_answer_ = true;
    will_ = std::move(will);
    do_ = std::move(accept_do);
}

// The silent list is checked first, so it overrides will_ and do_; WONT and DONT requests never
// get a reply.
void Client::answer(unsigned char command, unsigned char option) {
    if (!auto_answer_) return;
    auto listed = [](const std::vector<unsigned char>& list, unsigned char o) {
        return std::find(list.begin(), list.end(), o) != list.end();
    };
    if (listed(silent_, option)) return;
    if (command == DO) send_option(listed(will_, option) ? WILL : WONT, option);
    if (command == WILL) send_option(listed(do_, option) ? DO : DONT, option);
}

void Client::feed(const unsigned char* p, std::size_t n) {
    // Data is plain text, Iac follows an IAC, Opt waits for the option byte after WILL to DONT,
    // InSub is inside a subnegotiation and SubIac follows an IAC inside one.
    enum { Data, Iac, Opt, InSub, SubIac };
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = p[i];
        switch (state_) {
        case Data:
            if (c == IAC) {
                state_ = Iac;
            } else {
                // Consecutive data bytes merge into the last Data event, so a new Data event
                // starts only after some other event.
                if (events_.empty() || events_.back().kind != Event::Data) events_.push_back({Event::Data, 0, 0, {}});
                events_.back().bytes.push_back(static_cast<char>(c));
            }
            break;
        case Iac:
            // IAC IAC is a literal 255 data byte.
            if (c == IAC) {
                if (events_.empty() || events_.back().kind != Event::Data) events_.push_back({Event::Data, 0, 0, {}});
                events_.back().bytes.push_back(static_cast<char>(c));
                state_ = Data;
            } else if (c == SB) {
                sub_.clear();
                state_ = InSub;
            } else if (c >= WILL && c <= DONT) {
                pending_ = c;
                state_ = Opt;
            } else {
                // Any other byte after IAC, such as DM, becomes a Command event.
                events_.push_back({Event::Command, c, 0, {}});
                state_ = Data;
            }
            break;
        case Opt:
            events_.push_back({Event::Option, pending_, c, {}});
            state_ = Data;
            // The event is recorded before the automatic reply is sent.
            answer(pending_, c);
            break;
        case InSub:
            if (c == IAC)
                state_ = SubIac;
            else
                sub_.push_back(static_cast<char>(c));
            break;
        case SubIac:
            if (c == IAC) {
                sub_.push_back(static_cast<char>(c));
                state_ = InSub;
            } else {
                events_.push_back({Event::Sub, 0, 0, sub_});
                state_ = Data;
            }
            break;
        }
    }
}

bool Client::read_some(std::chrono::milliseconds timeout) {
    if (closed_) return false;
    pollfd p{fd_, POLLIN | POLLPRI, 0};
    int rc = ::poll(&p, 1, static_cast<int>(timeout.count()));
    // A timeout or poll error returns false without marking the connection closed.
    if (rc <= 0) return false;
    if (p.revents & POLLPRI) urgent_ = true;
    unsigned char buffer[65536];
    // MSG_DONTWAIT keeps a wakeup with nothing readable from blocking; EAGAIN then counts as
    // progress.
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    // End of file or any other error marks the connection closed, and every later call returns
    // false at once.
    if (n <= 0) {
        closed_ = true;
        return false;
    }
    feed(buffer, static_cast<std::size_t>(n));
    return true;
}

bool Client::wait_for(const std::function<bool(const std::vector<Event>&)>& done, std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!done(events_)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // done is checked once more so a condition met by the final read still returns true.
        if (left <= 0ms || closed_) return done(events_);
        // Waits in slices of at most 100 ms; the result is ignored because the loop rechecks done.
        read_some(std::min(left, 100ms));
    }
    return true;
}

bool Client::wait_option(unsigned char command, unsigned char option, std::chrono::milliseconds deadline) {
    // Counts every matching request since the connection began, so one seen earlier satisfies it
    // at once.
    return wait_for([&](const std::vector<Event>&) { return count_options(command, option) > 0; }, deadline);
}

bool Client::wait_data(const std::string& needle, std::chrono::milliseconds deadline) {
    // Searches the concatenated data, so the needle may span reads or be split by commands.
    return wait_for([&](const std::vector<Event>&) { return data().find(needle) != std::string::npos; }, deadline);
}

bool Client::wait_sub(const Bytes& payload, std::chrono::milliseconds deadline) {
    return wait_for(
        [&](const std::vector<Event>& events) {
            for (const Event& e : events)
                if (e.kind == Event::Sub && e.bytes == payload) return true;
            return false;
        },
        deadline);
}

bool Client::wait_closed(std::chrono::milliseconds deadline) {
    return wait_for([&](const std::vector<Event>&) { return closed_; }, deadline);
}

std::string Client::data() const {
    std::string all;
    for (const Event& e : events_)
        if (e.kind == Event::Data) all += e.bytes;
    return all;
}

std::size_t Client::count_options(unsigned char command, unsigned char option) const {
    return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(), [&](const Event& e) {
        return e.kind == Event::Option && e.command == command && e.option == option;
    }));
}

}  // namespace telnetpeer

// qor_setup_peer: a fake terminal X server for tests. It stands in front of
// a real X server (Xvfb), advertises the setup extension, logs each of its
// requests and answers them from a script file.
//
//   qor_setup_peer --upstream :N --script FILE --log FILE
//
// It takes a free display number of its own, prints it and a newline on
// standard output once it accepts connections, and serves until SIGTERM or
// SIGINT.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "tests/peers/setup_peer_relay.h"
#include "tests/support/capture.h"
#include "tests/support/sockets.h"

using setup_peer::Bytes;

namespace {

// Display N's socket is the file X<N> in this directory.
constexpr const char* kSocketDir = "/tmp/.X11-unix";

struct Options {
    std::string upstream, script, log;
};

// Writes all of `text`; false on an error.
bool write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The display this peer serves: its lock file (as X servers keep them, so
// that none of them takes the number) and its two listening sockets.
struct Display {
    int number = -1;
    std::string lock, path;
    int listeners[2] = {-1, -1};

    // O_EXCL makes a number whose lock file already exists fail at once; the lock holds the pid as
    // ten right-aligned digits and a newline. Any later failure removes the lock again, so a
    // number ends up either fully claimed or untouched.
    bool claim(int n) {
        lock = "/tmp/.X" + std::to_string(n) + "-lock";
        int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0444);
        if (fd < 0) return false;
        char pid[16];
        std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
        const bool written = write_all(fd, pid);
        close(fd);
        path = std::string(kSocketDir) + "/X" + std::to_string(n);
        if (written && (listeners[0] = qortest::listen_on(path, true)) >= 0) {
            unlink(path.c_str());  // left by a server that was killed
            if ((listeners[1] = qortest::listen_on(path, false)) >= 0) {
                number = n;
                return true;
            }
            close(listeners[0]);
        }
        unlink(lock.c_str());
        return false;
    }

    // number is set only after both listeners opened, so the lock and path are removed only when
    // this process claimed them.
    void release() {
        for (int fd : listeners)
            if (fd >= 0) close(fd);
        if (number < 0) return;
        unlink(path.c_str());
        unlink(lock.c_str());
    }
};

// For ':5.0' find gives 2 and length 1 yields '5'; for ':5' find gives npos, npos - 1 runs past
// the end, and the rest, '5', is taken. Nonblocking is set after connect, so connect itself waits.
int connect_upstream(const std::string& name) {
    if (name.size() < 2 || name[0] != ':') return -1;
    const std::string path = std::string(kSocketDir) + "/X" + name.substr(1, name.find('.') - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        close(fd);
        return -1;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, O_NONBLOCK);
    return fd;
}

struct Connection {
    int client = -1, server = -1;
    setup_peer::Relay relay;

    // The script file is read and parsed anew on every lookup, so answers a test writes later
    // still apply; each request is logged as one hex line.
    Connection(int c, int s, const Options& options, int log_fd)
        : client(c),
          server(s),
          relay([&options](int minor) { return setup_peer::parse_script(qortest::read_file(options.script))[minor]; },
                [log_fd](const Bytes& request) { write_all(log_fd, setup_peer::hex(request) + "\n"); }) {}
    // A std::list never moves its elements, so each descriptor pair is closed once, when its entry
    // is erased.
    ~Connection() {
        close(client);
        close(server);
    }
};

// Reads what is there; false when the peer has gone or the stream broke.
bool pump_in(int fd, Connection& connection, bool from_client) {
    char buffer[65536];
    // Both sockets are nonblocking, so the loop drains until EAGAIN, which counts as alive.
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EAGAIN;
        if (n == 0) return false;
        const auto size = static_cast<std::size_t>(n);
        if (!(from_client ? connection.relay.from_client(buffer, size) : connection.relay.from_server(buffer, size)))
            return false;
    }
}

// Stops when the socket would block; the rest stays in the relay's buffer for the next POLLOUT.
bool pump_out(int fd, std::string& pending) {
    while (!pending.empty()) {
        ssize_t n = send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EAGAIN;
        pending.erase(0, static_cast<std::size_t>(n));
    }
    return true;
}

int serve(const Options& options, Display& display, int signal_fd, int log_fd) {
    std::list<Connection> connections;
    for (;;) {
        // Slots 0 to 2 are the signal and both listeners; connection k then has slots 3+2k
        // (client) and 4+2k (server), in list order.
        std::vector<pollfd> fds = {
            {signal_fd, POLLIN, 0}, {display.listeners[0], POLLIN, 0}, {display.listeners[1], POLLIN, 0}};
        for (Connection& c : connections) {
            fds.push_back({c.client, static_cast<short>(POLLIN | (c.relay.to_client().empty() ? 0 : POLLOUT)), 0});
            fds.push_back({c.server, static_cast<short>(POLLIN | (c.relay.to_server().empty() ? 0 : POLLOUT)), 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            std::perror("qor_setup_peer: poll");
            return 1;
        }
        // A readable signal descriptor means SIGTERM or SIGINT, and returning lets main release
        // the display.
        if (fds[0].revents) return 0;
        for (int i : {1, 2}) {
            if (!(fds[i].revents & POLLIN)) continue;
            int client = accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0) continue;
            int server = connect_upstream(options.upstream);
            if (server < 0) {
                close(client);
                continue;
            }
            // A new connection has no slot in this round's fds, so the bounds checks below give it
            // no events yet.
            connections.emplace_back(client, server, options, log_fd);
        }
        std::size_t at = 3;
        // at advances by two per connection whether or not it is erased, keeping it in step with
        // the slots.
        for (auto it = connections.begin(); it != connections.end(); at += 2) {
            const short client_events = at < fds.size() ? fds[at].revents : 0;
            const short server_events = at + 1 < fds.size() ? fds[at + 1].revents : 0;
            bool alive = true;
            if (client_events & (POLLIN | POLLHUP | POLLERR)) alive = pump_in(it->client, *it, true);
            if (alive && (server_events & (POLLIN | POLLHUP | POLLERR))) alive = pump_in(it->server, *it, false);
            if (alive)
                alive = pump_out(it->server, it->relay.to_server()) && pump_out(it->client, it->relay.to_client());
            it = alive ? std::next(it) : connections.erase(it);
        }
    }
}

// Flags come in pairs, so argc must be odd: seven words give three pairs. A repeated flag keeps
// its last value; an unknown flag fails.
bool parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--upstream")
            options.upstream = argv[i + 1];
        else if (flag == "--script")
            options.script = argv[i + 1];
        else if (flag == "--log")
            options.log = argv[i + 1];
        else
            return false;
    }
    return argc % 2 == 1 && !options.upstream.empty() && !options.script.empty() && !options.log.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(stderr, "usage: qor_setup_peer --upstream :N --script FILE --log FILE\n");
        return 2;
    }
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    // Blocking before signalfd queues SIGTERM and SIGINT on signal_fd instead of killing the
    // process, so the display is still released.
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    int signal_fd = signalfd(-1, &stop, SFD_CLOEXEC);
    int log_fd = open(options.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (signal_fd < 0 || log_fd < 0) {
        std::perror("qor_setup_peer");
        return 1;
    }
    // The result is ignored, so an existing directory is no failure.
    mkdir(kSocketDir, 01777);
    Display display;
    for (int n = 40; n < 1000 && display.number < 0; ++n) display.claim(n);
    if (display.number < 0) {
        std::fprintf(stderr, "qor_setup_peer: no free display number\n");
        return 1;
    }
    // Printed only once both listeners are open and flushed at once, since the caller waits for
    // this line.
    std::printf("%d\n", display.number);
    std::fflush(stdout);
    const int status = serve(options, display, signal_fd, log_fd);
    display.release();
    return status;
}

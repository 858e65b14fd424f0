// A fake remote shell for the terminal runner's tests. It records the words
// it was started with, then acts as its mode says (environment, inherited
// from the runner):
//   QOR_FAKE_RSH_DIR   directory for "argv" (the words, NUL-terminated)
//                      and, in telnet mode, "term.sock" and "telnet.status"
//   QOR_FAKE_RSH_MODE  "exit:N" exits with N; "record" exits 0; "telnet"
//                      starts the real telnet client against word 3 and
//                      word 4 once that port listens, on a pseudo-terminal
//                      relayed to the Unix socket "term.sock", and exits 0
//   QOR_FAKE_RSH_ROWS, QOR_FAKE_RSH_COLS  the client terminal's size
//   QOR_FAKE_RSH_TERM  the client's TERM
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// True once a socket listens on the port in this network namespace.
bool port_listens(int port) {
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            auto colon = local.rfind(':');
            if (colon == std::string::npos) continue;
            if (std::stoi(local.substr(colon + 1), nullptr, 16) == port && state == "0A") return true;
        }
    }
    return false;
}

// The socket is bound under a passing name and renamed into place once it
// listens: a test that sees the path can connect at once.
int listen_unix(const std::string& path) {
    int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::string passing = path + ".new";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", passing.c_str());
    ::unlink(passing.c_str());
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(s, 1) != 0 ||
        ::rename(passing.c_str(), path.c_str()) != 0) {
        std::perror("fake rsh: term.sock");
        std::exit(3);
    }
    return s;
}

// Moves bytes between the client's terminal and the test until telnet ends.
void relay(int master, int listener) {
    int peer = -1;
    char buffer[65536];
    for (;;) {
        pollfd fds[2] = {{master, POLLIN, 0}, {peer >= 0 ? peer : listener, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) {
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0) return;
            if (peer >= 0) write_all(peer, buffer, static_cast<size_t>(n));
        }
        if (fds[1].revents) {
            if (peer < 0) {
                peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                continue;
            }
            ssize_t n = ::read(peer, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(peer);
                peer = -1;
                continue;
            }
            write_all(master, buffer, static_cast<size_t>(n));
        }
    }
}

void start_telnet(const std::string& dir, const std::string& host, const std::string& port) {
    int listener = listen_unix(dir + "/term.sock");
    pid_t relay_pid = ::fork();
    if (relay_pid != 0) return;  // the remote shell itself ends at once

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!port_listens(std::atoi(port.c_str()))) {
        if (std::chrono::steady_clock::now() > deadline) std::_Exit(4);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(std::atoi(env("QOR_FAKE_RSH_ROWS", "24").c_str()));
    size.ws_col = static_cast<unsigned short>(std::atoi(env("QOR_FAKE_RSH_COLS", "80").c_str()));
    int master = -1;
    pid_t client = ::forkpty(&master, nullptr, nullptr, &size);
    if (client < 0) std::_Exit(5);
    if (client == 0) {
        ::setenv("TERM", env("QOR_FAKE_RSH_TERM", "vt100").c_str(), 1);
        ::execlp("telnet", "telnet", host.c_str(), port.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    relay(master, listener);
    int status = 0;
    ::waitpid(client, &status, 0);
    std::ofstream(dir + "/telnet.status") << (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) << "\n";
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir = env("QOR_FAKE_RSH_DIR", ".");
    {
        // Written aside and renamed, so a test that sees "argv" sees all of it.
        std::ofstream out(dir + "/argv.tmp", std::ios::binary);
        for (int i = 0; i < argc; ++i) out << argv[i] << '\0';
    }
    std::rename((dir + "/argv.tmp").c_str(), (dir + "/argv").c_str());
    std::string mode = env("QOR_FAKE_RSH_MODE", "record");
    if (mode.rfind("exit:", 0) == 0) return std::atoi(mode.c_str() + 5);
    if (mode == "telnet") {
        if (argc < 5) return 2;
        start_telnet(dir, argv[3], argv[4]);
    }
    return 0;
}

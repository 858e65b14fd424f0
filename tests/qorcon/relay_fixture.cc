/*
 * Builds the sandbox that relay tests run in, plus helpers to start the relay and exchange bytes
 * with its terminal. The Sandbox constructor enters a private network and mount namespace, puts a
 * tmpfs over /var/tmp and makes the test process a child subreaper; with catch_syslog it also
 * mounts a private /dev and waits for a socat on /dev/log. SpoolRelay's members are built in
 * declaration order: the sandbox first, so the sink listens inside it, then dir before the spool
 * path derived from it. The relay then counts as started only when slave_of reports that path and
 * the sink has a connection.
 */
#include "tests/qorcon/relay_fixture.h"

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/namespaces.h"
#include "tests/support/wait.h"

namespace qorcon_test {

namespace {

// Reads errno for the message, so it must be called right after the failing system call.
void check(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error("sandbox: " + what + ": " + std::strerror(errno));
}

// A /dev of our own: the few device nodes the programs use, a new devpts
// instance for pseudo-terminals, and room for a /dev/log of the test's.
void private_dev() {
    // A tmpfs over /dev hides the host's nodes. Each node is chmod-ed after mknod because the
    // umask can reduce the mode that mknod sets.
    check(::mount("tmpfs", "/dev", "tmpfs", MS_NOSUID, "mode=0755") == 0, "tmpfs on /dev");
    struct Node {
        const char* path;
        unsigned major, minor;
    } nodes[] = {
        {"/dev/null", 1, 3}, {"/dev/zero", 1, 5}, {"/dev/random", 1, 8}, {"/dev/urandom", 1, 9}, {"/dev/tty", 5, 0}};
    for (const Node& node : nodes) {
        check(::mknod(node.path, S_IFCHR | 0666, makedev(node.major, node.minor)) == 0,
              std::string("mknod ") + node.path);
        ::chmod(node.path, 0666);
    }
    check(::mkdir("/dev/pts", 0755) == 0, "mkdir /dev/pts");
    // A newinstance devpts keeps pseudo-terminal numbering apart from the host's; ptmxmode=0666
    // lets anyone open its ptmx, which /dev/ptmx then links to.
    check(::mount("devpts", "/dev/pts", "devpts", MS_NOSUID | MS_NOEXEC, "newinstance,ptmxmode=0666,mode=0620") == 0,
          "devpts");
    check(::symlink("pts/ptmx", "/dev/ptmx") == 0, "/dev/ptmx");
}

}  // namespace

Sandbox::Sandbox(bool catch_syslog) {
    qortest::enter_private_network();
    check(::unshare(CLONE_NEWNS) == 0, "unshare");
    // Mounts are made private recursively so that none of the mounts below propagate out of the
    // new namespace.
    check(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, "private mounts");
    // The checkout and the build stay visible when they lie under /var/tmp.
    qortest::cover_with_tmpfs("/var/tmp", "mode=1777");
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    if (catch_syslog) {
        private_dev();
        syslog_ = qortest::Process::start({.argv = {"socat", "-u", "UNIX-RECV:/dev/log", "STDOUT"}});
        struct stat st;
        // Waits up to 10 seconds for socat to create the /dev/log socket.
        check(qortest::wait_until(
                  [] {
                      struct stat s;
                      return ::stat("/dev/log", &s) == 0;
                  },
                  10s) &&
                  ::stat("/dev/log", &st) == 0,
              "socat on /dev/log");
    }
}

Sandbox::~Sandbox() {
    for (pid_t pid : daemons_) {
        // waitpid runs only when kill succeeded, that is, when the pid still existed.
        if (::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
    }
}

std::string Sandbox::syslog_text() const { return syslog_ ? syslog_->stdout_text() : ""; }

bool Sandbox::wait_syslog(const std::string& needle, std::chrono::milliseconds deadline) const {
    return syslog_ && syslog_->wait_output_contains(needle, qortest::Stream::Stdout, deadline);
}

std::string terminal(const qorpeer::ConsoleSink& sink) { return "127.0.0.1:" + std::to_string(sink.port()); }

SpoolRelay::SpoolRelay(const std::vector<std::string>& options, bool catch_syslog, const std::string& spool_name)
    : sandbox(catch_syslog), spool((dir.path() / spool_name).string()) {
    std::vector<std::string> argv{QORCON_PATH};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-d", terminal(sink), spool});
    relay = start(argv);
    // The relay counts as started only when its reported pty path equals the spool path and the
    // sink has received one connection.
    if (slave_of(*relay) != spool || !sink.wait_connections(1))
        throw std::runtime_error("relay on " + spool + " did not start: " + relay->stderr_text());
}

std::string program_link(const qortest::TempDir& dir, const std::string& name, const char* program) {
    std::filesystem::path link = dir.path() / name;
    // create_symlink throws if the link name already exists in dir.
    std::filesystem::create_symlink(program, link);
    return link.string();
}

std::unique_ptr<qortest::Process> start(const std::vector<std::string>& argv, const std::string* stdin_data) {
    qortest::SpawnOptions options{.argv = argv};
    if (stdin_data) options.stdin_data = *stdin_data;
    return qortest::Process::start(options);
}

std::string slave_of(const qortest::Process& relay) {
    const std::string marker = "pty opened. Listening at ";
    // Waits first for the marker, then for a newline after it, so the whole name has arrived;
    // either timeout returns "". For example, "...Listening at /dev/pts/3\n" yields "/dev/pts/3".
    if (!relay.wait_output_contains(marker, qortest::Stream::Stderr, 10s)) return "";
    if (!qortest::wait_until(
            [&] {
                std::string err = relay.stderr_text();
                return err.find('\n', err.find(marker)) != std::string::npos;
            },
            10s))
        return "";
    std::string err = relay.stderr_text();
    std::size_t start = err.find(marker) + marker.size();
    return err.substr(start, err.find('\n', start) - start);
}

int open_raw(const std::string& path) {
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. Raw mode is set
    // only when tcgetattr succeeds.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    termios modes;
    if (::tcgetattr(fd, &modes) == 0) {
        ::cfmakeraw(&modes);
        ::tcsetattr(fd, TCSANOW, &modes);
    }
    return fd;
}

std::string read_bytes(int fd, std::size_t bytes, std::chrono::milliseconds deadline) {
    std::string result;
    const auto end = std::chrono::steady_clock::now() + deadline;
    char buffer[65536];
    while (result.size() < bytes) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left <= 0ms) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        // Never asks for more than the bytes still missing. A read returning 0 or failing ends the
        // loop early with what has arrived; a poll that times out loops back to the deadline
        // check.
        ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, bytes - result.size()));
        if (n <= 0) break;
        result.append(buffer, static_cast<std::size_t>(n));
    }
    return result;
}

bool write_bytes(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // Short writes continue from where they stopped; EINTR retries; a return of 0 or any other
        // error gives false.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are; a file that cannot be opened leaves the result
    // empty.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace qorcon_test

#pragma once
// Runs qorrunterm or telrund inside private mount, network, UTS and PID
// namespaces: its own host name and /etc/hosts, /run (login records) and
// /tmp (debug files, peer records) bound from a test directory, the fake
// remote shell laid over the system's remote-shell path through an overlay,
// and optionally the fake login bound over the system's login. Folders of
// the checkout and the build that lie under /tmp are bound back into the
// private /tmp, so the programs under test stay visible wherever the
// checkout is. Everything the namespace starts ends with the test.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/peers/telnet_script.h"
#include "tests/support/namespaces.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"

namespace runtermtest {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct NsSetup {
    std::string host_name = "hostalpha";
    std::string hosts = "127.0.0.1 localhost\n127.0.0.1 hostalpha\n127.0.0.1 term1\n";
    bool fake_login = true;
    std::vector<std::string> env;
    // Folders that stay visible at their own paths inside the namespace.
    std::vector<fs::path> visible = qortest::build_folders();
};

class Namespace {
public:
    explicit Namespace(NsSetup setup = {}) : setup_(std::move(setup)) {
        fs::create_directories(dir_.path() / "tmp" / "rsh");
        fs::create_directories(dir_.path() / "run");
        fs::create_directories(dir_.path() / "fakebin");
        std::ofstream(dir_.path() / "run" / "utmp").flush();
        fs::create_symlink(FAKE_RSH_PATH, dir_.path() / "fakebin" / fs::path(QOR_RSH_PATH).filename());
        dir_.write_file("hosts", setup_.hosts);
        fs::permissions(dir_.path() / "tmp", fs::perms::all | fs::perms::sticky_bit);
    }

    const fs::path& dir() const { return dir_.path(); }
    fs::path tmp() const { return dir_.path() / "tmp"; }
    fs::path rsh_dir() const { return tmp() / "rsh"; }
    fs::path utmp() const { return dir_.path() / "run" / "utmp"; }

    // The namespace set-up, then `command`; the shell reports the command's
    // exit status as "exit N" and keeps the namespace until the test ends.
    void start(const std::vector<std::string>& command, bool report_exit = true) {
        using qortest::shell_quoted;
        const fs::path& d = dir_.path();
        const std::string rsh_dir = fs::path(QOR_RSH_PATH).parent_path().string();
        std::ostringstream script;
        script << "set -e\n"
               << "mount --bind " << shell_quoted(d / "hosts") << " /etc/hosts\n"
               << "mount -t overlay overlay -o " << shell_quoted("lowerdir=" + (d / "fakebin").string() + ":" + rsh_dir)
               << " " << shell_quoted(rsh_dir) << "\n"
               << "mount --bind " << shell_quoted(d / "run") << " /run\n";
        if (setup_.fake_login)
            script << "mount --bind " << shell_quoted(FAKE_LOGIN_PATH) << " " << shell_quoted(QOR_LOGIN_PATH) << "\n";
        // The private /tmp is made whole before it is laid over /tmp: the
        // visible folders under /tmp are bound into it first, and carried
        // along by the recursive bind.
        for (const fs::path& relative : qortest::paths_inside("/tmp", setup_.visible)) {
            script << "mkdir -p " << shell_quoted(tmp() / relative) << "\n"
                   << "mount --rbind " << shell_quoted("/tmp" / relative) << " " << shell_quoted(tmp() / relative)
                   << "\n";
        }
        script << "mount --rbind " << shell_quoted(tmp()) << " /tmp\n"
               << "hostname " << shell_quoted(setup_.host_name) << "\n"
               << "ip link set lo up\n"
               << "set +e\n";
        if (report_exit)
            script << "\"$@\"\necho \"exit $?\"\nexec tail -f /dev/null\n";
        else
            script << "exec \"$@\"\n";
        qortest::SpawnOptions options;
        options.argv = {"unshare",      "--mount",       "--net",   "--uts",   "--pid", "--fork",     "--kill-child",
                        "--mount-proc", "--propagation", "private", "/bin/sh", "-c",    script.str(), "sh"};
        for (const auto& word : command) options.argv.push_back(word);
        options.env = setup_.env;
        options.env.push_back("QOR_FAKE_RSH_DIR=/tmp/rsh");
        options.unset_env = {"DISPLAY", "USER"};
        process_ = qortest::Process::start(options);
    }

    // telrund with `options`, started by socat on a connection accepted on
    // port 23. Through the shell, with the path quoted: socat's EXEC splits
    // its command at every space, the checkout's path's own too.
    void start_telrund(const std::vector<std::string>& options) {
        std::string command = "exec " + qortest::shell_quoted(TELRUND_PATH);
        for (const auto& o : options) command += " " + qortest::shell_quoted(o);
        start({"socat", "TCP-LISTEN:23,reuseaddr", "SYSTEM:\"" + command + "\",nofork"}, false);
    }

    qortest::Process& process() { return *process_; }

    // The exit status the namespace's shell reported, or -1.
    int wait_exit_status(std::chrono::milliseconds deadline = 30s) {
        if (!process_->wait_output_contains("exit ", qortest::Stream::Stdout, deadline)) return -1;
        std::string out = process_->stdout_text();
        return std::atoi(out.c_str() + out.find("exit ") + 5);
    }

    // The words the fake remote shell was started with.
    std::vector<std::string> rsh_words(std::chrono::milliseconds deadline = 20s) {
        fs::path file = rsh_dir() / "argv";
        std::vector<std::string> words;
        qortest::wait_until([&] { return fs::exists(file); }, deadline);
        std::ifstream in(file, std::ios::binary);
        std::string word;
        while (std::getline(in, word, '\0')) words.push_back(word);
        return words;
    }

    std::string read_file(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A TCP connection to the port inside the namespace.
    std::unique_ptr<telnetpeer::Client> connect(int port, std::chrono::milliseconds deadline = 20s) {
        int fd = telnetpeer::connect_loopback(port, process_->pid(), deadline);
        if (fd < 0) return nullptr;
        return std::make_unique<telnetpeer::Client>(fd);
    }

private:
    NsSetup setup_;
    qortest::TempDir dir_;
    std::unique_ptr<qortest::Process> process_;
};

// The client's terminal, relayed by the fake remote shell to a Unix socket.
class Terminal {
public:
    explicit Terminal(const fs::path& socket_path, std::chrono::milliseconds deadline = 20s) {
        qortest::wait_until([&] { return fs::exists(socket_path); }, deadline);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Terminal() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    bool type(const std::string& text) {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }
    bool wait_output(const std::string& needle, std::chrono::milliseconds deadline = 20s) {
        auto end = std::chrono::steady_clock::now() + deadline;
        while (output_.find(needle) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left <= 0ms) return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return output_.find(needle) != std::string::npos;
            output_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    const std::string& output() const { return output_; }

private:
    int fd_ = -1;
    std::string output_;
};

}  // namespace runtermtest

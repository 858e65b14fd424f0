// What every relay test stands in: private mount and network namespaces
// for the test process and all it starts (a tmpfs over /var/tmp for the
// file log, the loopback interface up), optionally a private /dev whose
// /dev/log a socat catches, and the relay's daemons reaped at the end.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/peers/console_sink.h"
#include "tests/support/process.h"

namespace qorcon_test {

using namespace std::chrono_literals;

class Sandbox {
public:
    explicit Sandbox(bool catch_syslog = false);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // What the system log received so far (socat's output).
    std::string syslog_text() const;
    bool wait_syslog(const std::string& needle, std::chrono::milliseconds deadline = 10s) const;

    // A daemon the relay detached: killed and reaped at the end.
    void adopt(pid_t pid) { daemons_.push_back(pid); }

private:
    std::unique_ptr<qortest::Process> syslog_;
    std::vector<pid_t> daemons_;
};

// "127.0.0.1:port" of the sink.
std::string terminal(const qorpeer::ConsoleSink& sink);

// A relay started with `options`, "-d", the sink's address and a spool
// path in a private directory, connected to the sink once constructed
// (the spool path then exists).
struct SpoolRelay {
    explicit SpoolRelay(const std::vector<std::string>& options = {"-l", "none"}, bool catch_syslog = false,
                        const std::string& spool_name = "console");
    Sandbox sandbox;
    qorpeer::ConsoleSink sink;
    qortest::TempDir dir;
    std::string spool;
    std::unique_ptr<qortest::Process> relay;
};

// The relay under a name of our choosing: a link in `dir` to the program.
std::string program_link(const qortest::TempDir& dir, const std::string& name, const char* program = QORCON_PATH);

// The relay with `args` (argv[0] included), stderr and stdout captured.
std::unique_ptr<qortest::Process> start(const std::vector<std::string>& argv, const std::string* stdin_data = nullptr);

// The slave name from the "pty opened. Listening at" line on stderr.
std::string slave_of(const qortest::Process& relay);

// Opens a terminal device for reading and writing, raw (no echo, no line
// editing, no output processing); -1 on failure.
int open_raw(const std::string& path);

// Reads from `fd` until `bytes` have arrived or the deadline passes.
std::string read_bytes(int fd, std::size_t bytes, std::chrono::milliseconds deadline = 10s);

// Writes all of `data` to `fd`; false on failure.
bool write_bytes(int fd, const std::string& data);

// The contents of a file, or empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace qorcon_test

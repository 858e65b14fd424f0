#pragma once

#include <sys/types.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qortest {

using namespace std::chrono_literals;

struct SpawnOptions {
    std::vector<std::string> argv{};  // argv[0] is searched on PATH when it has no '/'
    std::vector<std::string> env{};   // "NAME=value", set or overridden
    std::vector<std::string> unset_env{};
    std::optional<std::string> stdin_data{};  // else stdin is /dev/null
    std::string cwd{};
    // source -> target, bound inside a private mount namespace of the child,
    // so fixtures can stand over system paths without touching them.
    std::vector<std::pair<std::string, std::string>> bind_mounts{};
    bool private_network = false;  // own network namespace, with lo up
    bool merge_stderr = false;     // stderr goes to the stdout stream
    // Sent to the child when the thread that started it ends (the test
    // process exits or crashes without its tear-down): SIGKILL, or SIGTERM
    // for a program that cleans up after itself on it.
    int parent_death_signal = SIGKILL;
};

enum class Stream { Stdout, Stderr };

// A real program under test. The child leads its own session, starts with
// every signal at its default disposition and unblocked (a background shell
// would hand it INT and QUIT ignored), and inherits no descriptor beyond
// 0-2. Its output is collected while it runs. The destructor kills the whole
// process group and reaps it; a test process that ends without running the
// destructor (a death test's child, a crash) takes the child with it through
// the parent-death signal. Start processes from the test's own thread: the
// signal follows the thread that forked, not the process.
class Process {
public:
    // Throws std::runtime_error when the program cannot be started (missing
    // program, failed mount or namespace set-up), naming the step and errno.
    static std::unique_ptr<Process> start(const SpawnOptions& options);

    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    void send_signal(int signal) const;
    // Signals the whole process group (the child and what it started).
    void signal_group(int signal) const;

    // True once the process has exited within the deadline; everything it
    // wrote is then in stdout_text()/stderr_text(). It is reaped only by the
    // destructor, so its pid and group id are never reused meanwhile.
    bool wait_exit(std::chrono::milliseconds deadline);
    bool running();
    // Exit code, or -1 when a signal ended it (see term_signal()). Throws
    // std::logic_error while the process has not been seen to exit.
    int exit_status() const;
    int term_signal() const;  // 0 when it exited normally

    std::string stdout_text() const;
    std::string stderr_text() const;
    // Waits until the stream holds `needle` at or after byte `from`.
    bool wait_output_contains(std::string_view needle, Stream stream, std::chrono::milliseconds deadline,
                              std::size_t from = 0) const;

private:
    Process() = default;
    void io_loop();
    void wake_reader() const;
    bool reap(bool block);

    pid_t pid_ = -1;
    int pidfd_ = -1;
    int wake_fd_ = -1;  // eventfd: asks the reader thread to drain or stop
    int out_fd_ = -1, err_fd_ = -1, in_fd_ = -1;
    std::string stdin_data_;

    bool exited_ = false;
    int exit_code_ = -1;
    int signal_ = 0;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string out_, err_;
    bool drained_ = false;  // both output pipes reached end of file
    bool reader_done_ = false;
    std::uint64_t flushed_ = 0;  // last drain request the reader completed
    std::atomic<std::uint64_t> flush_requested_{0};
    std::atomic<bool> stopping_{false};
    std::thread reader_;
};

struct RunResult {
    int exit_status = -1;  // -1 when killed by a signal or timed out
    int term_signal = 0;
    std::string stdout_text;
    std::string stderr_text;
    bool timed_out = false;
};

// Runs a program to completion; past the deadline it is killed (whole
// group) and the result says timed_out.
RunResult run(const SpawnOptions& options, std::chrono::milliseconds deadline = 30s);

// A private temporary directory, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes `content` to `name` inside the directory and returns its path.
    std::filesystem::path write_file(const std::string& name, std::string_view content,
                                     std::filesystem::perms mode = std::filesystem::perms(0644)) const;

private:
    std::filesystem::path path_;
};

}  // namespace qortest

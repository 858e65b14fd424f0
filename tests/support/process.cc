/*
 * Starts and watches child programs for tests. Process::start builds the environment and finds the
 * program in the parent, then forks. run_child prepares the child before execve: parent-death
 * signal, new session, default signal actions, optional private mounts and network, standard
 * descriptors and working folder. A failed step is sent back as a ChildReport on a close-on-exec
 * pipe, so an empty read means the exec succeeded. Afterwards one reader thread per Process runs
 * io_loop, feeding stdin and collecting stdout and stderr under mutex_; wait_exit, the output
 * getters and the destructor coordinate with it through the eventfd, the flush counters and
 * changed_. The exit is recorded without reaping, so the destructor's group kill can still use the
 * pid, and run wraps the whole thing for one run with a deadline.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace qortest {

namespace {

// What the child reports on its error pipe when a step before exec fails.
enum ChildStep : int {
    // Listed in the order run_child takes the steps; describe_step turns each one into the text of
    // the start error.
    kStepParentDeath,
    kStepParentGone,
    kStepSession,
    kStepMountNamespace,
    kStepMountPrivate,
    kStepBindMount,
    kStepNetNamespace,
    kStepLoopbackUp,
    kStepStdio,
    kStepChdir,
    kStepExec,
};

// child_fail sends this in a single write of a few bytes, far under the pipe's atomic-write limit,
// so the parent reads either the whole record or nothing.
struct ChildReport {
    int step;
    int error;
    // Meaningful only with kStepBindMount, as the position in options.bind_mounts.
    int index;  // which bind mount
};

// Looks up the bind mount with .at, so an index outside the list throws std::out_of_range; a step
// it does not know gives "start-up".
std::string describe_step(const ChildReport& report, const SpawnOptions& options) {
    switch (report.step) {
    case kStepParentDeath: return "prctl(PR_SET_PDEATHSIG)";
    case kStepParentGone: return "the test process ended before the child started";
    case kStepSession: return "setsid";
    case kStepMountNamespace: return "unshare(CLONE_NEWNS)";
    case kStepMountPrivate: return "making mounts private";
    case kStepBindMount: {
        const auto& bind = options.bind_mounts.at(report.index);
        return "bind mount of " + bind.first + " on " + bind.second;
    }
    case kStepNetNamespace: return "unshare(CLONE_NEWNET)";
    case kStepLoopbackUp: return "bringing lo up";
    case kStepStdio: return "setting up standard descriptors";
    case kStepChdir: return "chdir to " + options.cwd;
    case kStepExec: return "exec";
    }
    return "start-up";
}

// Owns one descriptor. reset closes the held one before taking another, release hands it over
// without closing it, and the destructor closes it, so every pipe end in start is closed if a step
// throws.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Uses errno as it stands at the call, so it must come right after the failing call; start sets
// errno from the child's report just before calling it for this reason.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// A close-on-exec pipe whose ends stay clear of 0-2, so the child's dup2
// onto the standard descriptors always makes a fresh, inheritable copy.
void make_pipe(Fd& read_end, Fd& write_end) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe2");
    for (int& fd : fds) {
        // Example: with stdin closed, pipe2 may return 0 and 4; the 0 is copied to the lowest free
        // number from 3 up and then closed. Without this, dup2(0, 0) in the child would change
        // nothing and leave the close-on-exec flag set.
        if (fd <= 2) {
            int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            ::close(fd);
            if (moved < 0) fail("fcntl(F_DUPFD_CLOEXEC)");
            fd = moved;
        }
    }
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
}

// io_loop depends on nonblocking pipe ends: drain stops reading at EAGAIN, and a stdin write that
// would block returns at once.
void set_nonblocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) fail("fcntl(O_NONBLOCK)");
}

std::string env_name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Keeps each entry of this process's environ whose name is neither in unset_env nor set by env,
// then appends env in order. Example: environ PATH=/a and HOME=/h with env {"PATH=/b"} gives
// HOME=/h, PATH=/b. An entry without '=' or with an empty name throws std::invalid_argument.
std::vector<std::string> build_environment(const SpawnOptions& options) {
    auto dropped = [&](const std::string& name) {
        for (const auto& unset : options.unset_env)
            if (unset == name) return true;
        for (const auto& set : options.env)
            if (env_name(set) == name) return true;
        return false;
    };
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry)
        if (!dropped(env_name(*entry))) result.emplace_back(*entry);
    for (const auto& set : options.env) {
        if (set.find('=') == std::string::npos || set.front() == '=')
            throw std::invalid_argument("Process: environment entry '" + set + "' is not NAME=value");
        result.push_back(set);
    }
    return result;
}

// Resolved in the parent: the child between fork and exec may only make
// async-signal-safe calls, and execvp is not one.
std::string resolve_program(const std::string& name, const std::vector<std::string>& env) {
    if (name.empty()) throw std::invalid_argument("Process: empty program name");
    // A name containing a slash is used as given. Otherwise the last PATH entry of the child's
    // environment, not this process's, chooses the folders, falling back to a fixed list. An empty
    // element means the current folder, so "/x::/y" searches /x, then ., then /y. Only an
    // executable regular file matches.
    if (name.find('/') != std::string::npos) return name;
    std::string search = "/usr/local/bin:/usr/bin:/bin";
    for (const auto& entry : env)
        if (entry.rfind("PATH=", 0) == 0) search = entry.substr(5);
    std::size_t begin = 0;
    for (;;) {
        std::size_t end = search.find(':', begin);
        std::string dir = search.substr(begin, end == std::string::npos ? end : end - begin);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    throw std::runtime_error("Process: '" + name + "' not found on PATH " + search);
}

// The pointers point into `strings`, which must outlive them and stay unchanged; the trailing null
// ends the list as execve expects.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// errno is copied first, before write can change it. _exit leaves the parent's atexit handlers and
// stdio buffers alone.
[[noreturn]] void child_fail(int report_fd, int step, int index = 0) {
    ChildReport report{step, errno, index};
    ssize_t ignored = ::write(report_fd, &report, sizeof report);
    (void)ignored;
    ::_exit(127);
}

// Reads the flags of lo and sets IFF_UP and IFF_RUNNING on them; run_child calls this right after
// creating a new network namespace. The name is copied with its terminating zero, 3 bytes.
bool bring_loopback_up() {
    int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return false;
    struct ifreq request;
    std::memset(&request, 0, sizeof request);
    std::memcpy(request.ifr_name, "lo", 3);
    bool ok = ::ioctl(sock, SIOCGIFFLAGS, &request) == 0;
    if (ok) {
        request.ifr_flags |= IFF_UP | IFF_RUNNING;
        ok = ::ioctl(sock, SIOCSIFFLAGS, &request) == 0;
    }
    ::close(sock);
    return ok;
}

// Filled in start before fork, so the child only reads memory prepared for it; the pointers stay
// valid in the child's copy of the parent's memory.
struct ChildSetup {
    const SpawnOptions* options;
    const char* program;
    char** argv;
    char** envp;
    int stdin_fd;  // pipe read end, or -1 for /dev/null
    int stdout_fd;
    int stderr_fd;
    int report_fd;
    // The test process's pid, compared with getppid after the death signal is armed.
    pid_t parent;
};

// Runs in the forked child: async-signal-safe calls only.
[[noreturn]] void run_child(const ChildSetup& setup) {
    const SpawnOptions& options = *setup.options;
    // Dies with the test process; a parent that died before the signal was
    // armed shows as a changed parent id.
    if (::prctl(PR_SET_PDEATHSIG, options.parent_death_signal) != 0) child_fail(setup.report_fd, kStepParentDeath);
    if (::getppid() != setup.parent) child_fail(setup.report_fd, kStepParentGone);
    // setsid makes the child the leader of a new session and process group whose id is its own
    // pid, which signal_group and the destructor reach as -pid.
    if (::setsid() < 0) child_fail(setup.report_fd, kStepSession);

    // Through the kernel's own call: the C library's sigaction refuses the
    // real-time signals it reserves for itself, which a parent may still have
    // left ignored. SIG_DFL with no flags and an empty mask is an all-zero
    // record in the kernel's layout.
    const unsigned long default_action[4] = {};
    // Signals 1 to 64 cover the standard and real-time signals on Linux; SIGKILL and SIGSTOP are
    // skipped because their actions cannot be changed. The last argument is the size of the
    // kernel's signal set, 8 bytes.
    for (int sig = 1; sig <= 64; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            ::syscall(SYS_rt_sigaction, sig, default_action, nullptr, sizeof(unsigned long));
    // The blocked mask survives fork and exec, so it is emptied as well.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    // Mounts are touched only when binds are asked for. Making every mount private first keeps the
    // binds in the child's new namespace from spreading back to the test process.
    if (!options.bind_mounts.empty()) {
        if (::unshare(CLONE_NEWNS) != 0) child_fail(setup.report_fd, kStepMountNamespace);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            child_fail(setup.report_fd, kStepMountPrivate);
        // Binds are made in list order, so a later bind may land on top of an earlier one; a
        // failure reports its index for describe_step.
        for (std::size_t i = 0; i < options.bind_mounts.size(); ++i) {
            const auto& bind = options.bind_mounts[i];
            if (::mount(bind.first.c_str(), bind.second.c_str(), nullptr, MS_BIND, nullptr) != 0)
                child_fail(setup.report_fd, kStepBindMount, static_cast<int>(i));
        }
    }
    if (options.private_network) {
        if (::unshare(CLONE_NEWNET) != 0) child_fail(setup.report_fd, kStepNetNamespace);
        if (!bring_loopback_up()) child_fail(setup.report_fd, kStepLoopbackUp);
    }

    // The /dev/null descriptor is close-on-exec and goes away at exec; dup2 gives 0 to 2 copies
    // without that flag.
    int in = setup.stdin_fd >= 0 ? setup.stdin_fd : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // With merge_stderr, both 1 and 2 go to the stdout pipe and the stderr pipe stays silent.
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(setup.stdout_fd, 1) < 0 ||
        ::dup2(options.merge_stderr ? setup.stdout_fd : setup.stderr_fd, 2) < 0)
        child_fail(setup.report_fd, kStepStdio);

    // Runs after the mounts, so cwd is resolved in the child's own mount layout.
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) child_fail(setup.report_fd, kStepChdir);

    // Everything the test process had open beyond 0-2 closes at exec.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(setup.program, setup.argv, setup.envp);
    // execve returns only on failure.
    child_fail(setup.report_fd, kStepExec);
}

}  // namespace

// Everything that may throw on bad options, such as building the environment and finding the
// program, runs before fork, so no child exists if it fails.
std::unique_ptr<Process> Process::start(const SpawnOptions& options) {
    if (options.argv.empty()) throw std::invalid_argument("Process: empty argv");
    std::vector<std::string> env = build_environment(options);
    std::string program = resolve_program(options.argv[0], env);
    std::vector<std::string> args = options.argv;
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);

    // Every pipe end is held by an Fd, so a throw anywhere below closes them all.
    Fd out_read, out_write, err_read, err_write, in_read, in_write, report_read, report_write;
    make_pipe(out_read, out_write);
    make_pipe(err_read, err_write);
    // Without stdin_data no stdin pipe exists and in_read stays -1, which run_child turns into
    // /dev/null.
    if (options.stdin_data) make_pipe(in_read, in_write);
    make_pipe(report_read, report_write);
    // The eventfd lets other threads wake io_loop from its poll.
    Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (wake.get() < 0) fail("eventfd");

    ChildSetup setup{&options,        program.c_str(), argv.data(),        envp.data(), in_read.get(),
                     out_write.get(), err_write.get(), report_write.get(), ::getpid()};
    pid_t pid = ::fork();
    if (pid < 0) fail("fork");
    if (pid == 0) run_child(setup);

    // The Process owns the pid from here on, so a throw after this point runs its destructor,
    // which kills and reaps the child.
    std::unique_ptr<Process> process(new Process());
    process->pid_ = pid;
    // The parent's copies of the child's ends must be closed. While out_write or err_write is open
    // the reader never sees end of file, and while report_write is open the read below would block
    // even after a successful exec.
    out_write.reset();
    err_write.reset();
    in_read.reset();
    report_write.reset();

    // The report pipe closes at exec: after this read the child runs the
    // program and leads its own process group.
    ChildReport report{};
    ssize_t got;
    do got = ::read(report_read.get(), &report, sizeof report);
    while (got < 0 && errno == EINTR);
    // A full record means a step failed and the child is exiting with 127; any other result,
    // normally end of file, is taken as a successful exec.
    if (got == static_cast<ssize_t>(sizeof report)) {
        process->exited_ = true;  // reaped by the destructor below
        // Destroying the Process kills the child and waits for it. errno is set only afterwards,
        // because the destructor's calls may change it.
        process.reset();
        errno = report.error;
        fail("Process: cannot start " + options.argv[0] + " (" + describe_step(report, options) + ")");
    }

    // glibc 2.36's <sys/pidfd.h> lacks C linkage for C++; the call is direct.
    process->pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (process->pidfd_ < 0) fail("pidfd_open");
    set_nonblocking(out_read.get());
    set_nonblocking(err_read.get());
    if (in_write.get() >= 0) set_nonblocking(in_write.get());
    process->out_fd_ = out_read.release();
    process->err_fd_ = err_read.release();
    process->in_fd_ = in_write.release();
    process->wake_fd_ = wake.release();
    // An unset stdin_data becomes an empty string, and io_loop answers that by closing stdin at
    // once.
    process->stdin_data_ = options.stdin_data.value_or("");
    // The thread starts last, once every descriptor is in place. It keeps a raw pointer, which
    // stays valid because the destructor joins the thread before the members are destroyed.
    process->reader_ = std::thread([p = process.get()] { p->io_loop(); });
    return process;
}

// One thread per process moves data: feeds stdin, collects stdout and
// stderr, and on a wake-up drains whatever the pipes hold right now.
void Process::io_loop() {
    sigset_t pipe_signal;
    ::sigemptyset(&pipe_signal);
    ::sigaddset(&pipe_signal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);  // a closed stdin gives EPIPE

    // How much of stdin_data_ has reached the child so far; it grows with each partial write.
    std::size_t written = 0;
    // With nothing to feed, closing stdin at once gives the child end of file.
    if (in_fd_ >= 0 && stdin_data_.empty()) {
        ::close(in_fd_);
        in_fd_ = -1;
    }
    char buffer[65536];

    // Reads until the pipe is empty (EAGAIN) and appends under mutex_, because the getters read
    // the same strings from other threads. End of file or an error closes the descriptor and sets
    // it to -1, which takes it out of the poll set.
    auto drain = [&](int& fd, std::string& sink) {
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard lock(mutex_);
                sink.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) return;
            ::close(fd);  // end of file or a hard error
            fd = -1;
            return;
        }
    };

    for (;;) {
        pollfd fds[4];
        nfds_t count = 0;
        // The eventfd is always first, so fds[0] tells whether a wake-up came; the set never holds
        // more than four entries.
        fds[count++] = {wake_fd_, POLLIN, 0};
        if (out_fd_ >= 0) fds[count++] = {out_fd_, POLLIN, 0};
        if (err_fd_ >= 0) fds[count++] = {err_fd_, POLLIN, 0};
        if (in_fd_ >= 0) fds[count++] = {in_fd_, POLLOUT, 0};
        // There is no timeout: the loop sleeps until a pipe is ready or wake_reader writes the
        // eventfd. A poll error other than EINTR ends the loop.
        if (::poll(fds, count, -1) < 0 && errno != EINTR) break;

        bool woken = fds[0].revents != 0;
        std::uint64_t wakes = 0;
        if (woken) {
            // Reading empties the eventfd's counter, so the next poll blocks again until the next
            // wake-up.
            ssize_t ignored = ::read(wake_fd_, &wakes, sizeof wakes);
            (void)ignored;
        }
        // Tried on every pass, ready or not; on the nonblocking pipe a full buffer gives EAGAIN,
        // and the write is retried on a later pass. Stdin closes once everything is written or the
        // child's end is gone.
        if (in_fd_ >= 0) {
            ssize_t n = ::write(in_fd_, stdin_data_.data() + written, stdin_data_.size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == stdin_data_.size()) {
                ::close(in_fd_);
                in_fd_ = -1;
            }
        }
        // Loaded before the drains, so everything the pipes held when a flush was requested is
        // read before flushed_ reports it. Example: wait_exit raises the counter to 3 and wakes
        // the reader; this pass loads 3, drains, and sets flushed_ to 3, which ends the wait. If
        // it were loaded after the drains, a request made during them would count as served
        // without its data.
        const std::uint64_t flush_seen = flush_requested_.load();
        if (out_fd_ >= 0) drain(out_fd_, out_);
        if (err_fd_ >= 0) drain(err_fd_, err_);
        {
            std::lock_guard lock(mutex_);
            flushed_ = flush_seen;
            // drained_ becomes true only once both output pipes have reached end of file.
            if (out_fd_ < 0 && err_fd_ < 0) drained_ = true;
        }
        changed_.notify_all();
        // Ends when the destructor sets stopping_, or once both outputs have ended and stdin is
        // closed. While descendants still hold the pipes open, the loop keeps running after the
        // child exits.
        if (stopping_.load() || (drained_ && in_fd_ < 0)) break;
    }
    std::lock_guard lock(mutex_);
    if (in_fd_ >= 0) {
        ::close(in_fd_);
        in_fd_ = -1;
    }
    // reader_done_ lets a wait_exit that is still waiting for a flush return at once.
    reader_done_ = true;
    changed_.notify_all();
}

// Adds one to the eventfd counter; a failed write is ignored, since it can only happen when the
// counter is already nonzero and the reader will wake anyway.
void Process::wake_reader() const {
    std::uint64_t one = 1;
    ssize_t ignored = ::write(wake_fd_, &one, sizeof one);
    (void)ignored;
}

// Records the exit without reaping: the zombie keeps the pid and the
// process group id reserved until the destructor, so its group kill can
// never reach an unrelated process that reused the number.
bool Process::reap(bool block) {
    // exited_ stores the first exit seen, so later calls make no system call.
    if (exited_) return true;
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    // WNOWAIT leaves the child a zombie; WNOHANG makes the call return at once while the child
    // still runs.
    int flags = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
    int rc;
    do rc = ::waitid(P_PID, static_cast<id_t>(pid_), &info, flags);
    while (rc < 0 && errno == EINTR);
    // With WNOHANG and a running child, waitid succeeds but leaves si_pid at 0 from the memset, so
    // that case returns false.
    if (rc != 0 || info.si_pid != pid_) return false;
    exited_ = true;
    if (info.si_code == CLD_EXITED) {
        exit_code_ = info.si_status;
    } else {
        exit_code_ = -1;
        signal_ = info.si_status;
    }
    return true;
}

// Polls the pidfd, which becomes readable when the child exits, in slices of at most 60 s; the
// extra millisecond rounds the truncated remainder up. Returns false only when the deadline passes
// before the exit; a flush that does not finish in time still gives true.
bool Process::wait_exit(std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!reap(false)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left <= 0ms) return false;
        pollfd fd{pidfd_, POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(std::min<long long>(left.count() + 1, 60000)));
    }
    // All the child wrote is in the pipes by now; have the reader take it
    // in. Descendants may hold the pipes open: don't wait for end of file.
    const std::uint64_t request = ++flush_requested_;
    wake_reader();
    std::unique_lock lock(mutex_);
    // Waits until at least one second from now even when the deadline is already spent, so a late
    // exit still gets its output collected.
    changed_.wait_until(lock, std::max(end, std::chrono::steady_clock::now() + 1s),
                        [&] { return flushed_ >= request || reader_done_; });
    return true;
}

// Reaps without blocking, so a call also records the exit status as soon as one is available.
bool Process::running() { return !reap(false); }

// Both getters throw std::logic_error until reap has seen the exit; exit_code_ is -1 after a
// signal.
int Process::exit_status() const {
    if (!exited_) throw std::logic_error("Process " + std::to_string(pid_) + " has not exited");
    return exit_code_;
}

int Process::term_signal() const {
    if (!exited_) throw std::logic_error("Process " + std::to_string(pid_) + " has not exited");
    return signal_;
}

void Process::send_signal(int signal) const { ::kill(pid_, signal); }

// Because of setsid in run_child the group id equals the child's pid, so this reaches the child
// and the descendants still in its group.
void Process::signal_group(int signal) const { ::kill(-pid_, signal); }

std::string Process::stdout_text() const {
    std::lock_guard lock(mutex_);
    return out_;
}

std::string Process::stderr_text() const {
    std::lock_guard lock(mutex_);
    return err_;
}

// Searches from offset `from` each time io_loop notifies changed_; a `from` beyond the text so far
// waits for the text to grow. The reference is taken before the lock but read only under it.
// Returns false when the deadline passes.
bool Process::wait_output_contains(std::string_view needle, Stream stream, std::chrono::milliseconds deadline,
                                   std::size_t from) const {
    const std::string& text = stream == Stream::Stdout ? out_ : err_;
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, deadline,
                             [&] { return from <= text.size() && text.find(needle, from) != std::string::npos; });
}

// The group kill comes while the zombie still holds the pid, since reap never released it; the
// direct kill reaches the child even if it left its group. waitpid then removes the zombie.
Process::~Process() {
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        ::kill(pid_, SIGKILL);
        int rc;
        do rc = ::waitpid(pid_, nullptr, 0);
        while (rc < 0 && errno == EINTR);
    }
    // Only then is the reader told to stop and joined, and only after the join are the descriptors
    // it may still use closed; those it closed itself are already -1.
    if (reader_.joinable()) {
        stopping_ = true;
        wake_reader();
        reader_.join();
    }
    for (int fd : {out_fd_, err_fd_, in_fd_, wake_fd_, pidfd_})
        if (fd >= 0) ::close(fd);
}

// On timeout the group and the child are killed and given ten seconds to exit; the exit status is
// then -1, while term_signal reports the signal that ended it.
RunResult run(const SpawnOptions& options, std::chrono::milliseconds deadline) {
    auto process = Process::start(options);
    RunResult result;
    if (!process->wait_exit(deadline)) {
        result.timed_out = true;
        process->signal_group(SIGKILL);
        process->send_signal(SIGKILL);
        process->wait_exit(10s);
    }
    // If the child is still not gone, the statuses keep their defaults; the output is read in
    // either case.
    if (!process->running()) {
        result.exit_status = result.timed_out ? -1 : process->exit_status();
        result.term_signal = process->term_signal();
    }
    result.stdout_text = process->stdout_text();
    result.stderr_text = process->stderr_text();
    return result;
}

TempDir::TempDir() {
    // Uses TMPDIR when it is set and not empty, and /tmp otherwise; mkdtemp replaces the XXXXXX in
    // place and creates the folder with mode 0700.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qortest-XXXXXX";
    if (!::mkdtemp(pattern.data())) fail("mkdtemp " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    // Removes the folder and everything in it; errors are ignored because a destructor must not
    // throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write_file(const std::string& name, std::string_view content,
                                          std::filesystem::perms mode) const {
    // `name` may contain subfolders, which are created, and an existing file is truncated. The
    // mode is applied after writing, so a read-only mode does not block the write. A failed write
    // throws std::runtime_error.
    std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) throw std::runtime_error("TempDir: cannot write " + file.string());
    std::filesystem::permissions(file, mode);
    return file;
}

}  // namespace qortest

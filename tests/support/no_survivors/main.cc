// qor_no_survivors [--grace-ms N] command [argument...]
//
// Runs the command as a child subreaper: every process the command starts
// and leaves behind is handed to this program instead of to init. When the
// command ends, whatever it started still runs after a short grace period is
// listed on standard error, killed and reaped, and the exit status is
// non-zero. `make test` runs CTest under it, so a test that leaves a
// process behind fails the suite.
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How long the command's leftovers get by default to end by themselves: a
// test process's children see its death through their parent-death signal
// and a server may take a moment to clean up.
constexpr std::chrono::milliseconds kDefaultGrace = 5s;

volatile sig_atomic_t g_command = 0;

void forward_signal(int signal) {
    if (g_command > 0) ::kill(g_command, signal);
}

pid_t parent_of(const std::string& pid) {
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The command name in parentheses may hold spaces and parentheses.
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    pid_t ppid = -1;
    fields >> state >> ppid;
    return ppid;
}

std::string command_line(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && text.back() == '\0') text.pop_back();
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text.empty() ? "?" : text;
}

// Every process below this one in the process tree, parents first.
std::vector<pid_t> descendants() {
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
            pid_t ppid = parent_of(entry->d_name);
            if (ppid > 0) children.emplace(ppid, static_cast<pid_t>(std::atol(entry->d_name)));
        }
        ::closedir(proc);
    }
    std::vector<pid_t> found{::getpid()};
    for (std::size_t i = 0; i < found.size(); ++i) {
        auto [begin, end] = children.equal_range(found[i]);
        for (auto it = begin; it != end; ++it) found.push_back(it->second);
    }
    found.erase(found.begin());
    return found;
}

void reap_exited() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Reaps until no descendant is left or the deadline passes; true when none is.
bool wait_for_none(Clock::time_point deadline) {
    for (;;) {
        reap_exited();
        if (descendants().empty()) return true;
        if (Clock::now() >= deadline) return false;
        ::poll(nullptr, 0, 20);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::chrono::milliseconds grace = kDefaultGrace;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--grace-ms") == 0) {
        char* end = nullptr;
        long value = std::strtol(argv[2], &end, 10);
        if (*argv[2] == '\0' || *end != '\0' || value < 0) {
            std::fprintf(stderr, "qor_no_survivors: bad grace period '%s'\n", argv[2]);
            return 2;
        }
        grace = std::chrono::milliseconds(value);
        first = 3;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: %s [--grace-ms N] command [argument...]\n", argv[0]);
        return 2;
    }
    char** command_argv = argv + first;
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::perror("qor_no_survivors: prctl(PR_SET_CHILD_SUBREAPER)");
        return 2;
    }
    const pid_t command = ::fork();
    if (command < 0) {
        std::perror("qor_no_survivors: fork");
        return 2;
    }
    if (command == 0) {
        ::execvp(command_argv[0], command_argv);
        std::fprintf(stderr, "qor_no_survivors: cannot run %s: %s\n", command_argv[0], std::strerror(errno));
        ::_exit(127);
    }
    // An interrupt reaches the command (it shares the terminal's process
    // group); this program stays to clear up after it.
    g_command = command;
    struct sigaction action {};
    action.sa_handler = forward_signal;
    ::sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::sigaction(signal, &action, nullptr);

    int status = 0;
    for (;;) {
        int child_status = 0;
        pid_t pid = ::waitpid(-1, &child_status, 0);
        if (pid == command) {
            status = child_status;
            break;
        }
        if (pid < 0 && errno != EINTR) {
            std::perror("qor_no_survivors: waitpid");
            return 2;
        }
    }
    int result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    if (!wait_for_none(Clock::now() + grace)) {
        std::vector<pid_t> survivors = descendants();
        std::fprintf(stderr, "qor_no_survivors: %zu process(es) started by %s outlived it:\n", survivors.size(),
                     command_argv[0]);
        for (pid_t pid : survivors) std::fprintf(stderr, "  %d %s\n", static_cast<int>(pid), command_line(pid).c_str());
        for (pid_t pid : survivors) ::kill(pid, SIGKILL);
        if (!wait_for_none(Clock::now() + kDefaultGrace))
            std::fprintf(stderr, "qor_no_survivors: some would not die\n");
        if (result == 0) result = 1;
    }
    return result;
}

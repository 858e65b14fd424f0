/*
 * Starts and tracks child processes for the Windows side over posix_spawn and waitpid. Every start
 * goes through Spawn, which converts a drive-form program path, rewrites HOME and applies
 * ChildAttributes; CreateProcess first splits its command line with SplitCommandLine. A
 * CreateProcess handle maps to a ProcessEntry in process_table, which WaitProcess fills in once
 * waitpid reports the child, so the exit code can still be read afterwards. SpawnDetached pids
 * wait in the detached set until ReapDetached collects them. The table, the handle counter and the
 * set are file-level state that all of these functions share.
 */
#include "winshell/rex_sys/sys_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <set>

#include "winshell/rex_sys/sys_console.h"
#include "winshell/rex_sys/sys_paths.h"

namespace rexsys {

namespace {

// Once ended is set, exit_code holds the converted status and waitpid is not called again for this
// pid.
struct ProcessEntry {
    pid_t pid = -1;
    bool ended = false;
    uint32_t exit_code = 0;
};

// Entries are never erased, so a handle still resolves after its process has ended.
std::map<ProcessHandle, ProcessEntry> process_table;
// Handles step by 4 from here: 0x100, 0x104, 0x108 and so on.
ProcessHandle next_handle = 0x100;
std::set<pid_t> detached;

// posix_spawn attributes every child gets: the original signal mask and
// SIGPIPE back at its default.
class ChildAttributes {
public:
    // The signal sets take effect only because of the setflags call: SETSIGDEF resets SIGPIPE to
    // its default in the child, and SETSIGMASK replaces the inherited mask with
    // OriginalSignalMask().
    ChildAttributes() {
        posix_spawnattr_init(&attr_);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr_, &defaults);
        posix_spawnattr_setsigmask(&attr_, &OriginalSignalMask());
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~ChildAttributes() { posix_spawnattr_destroy(&attr_); }
    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

// The child's environment: HOME in drive form is turned back into a POSIX
// path, since the child is a POSIX program.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& env) {
    std::vector<std::string> out = env;
    for (std::string& entry : out) {
        if (entry.rfind("HOME=", 0) != 0) continue;
        std::string value = entry.substr(5), posix;
        // HOME is converted only when it looks like drive form (a colon second, or a backslash),
        // so a POSIX value such as /home/u stays as it is. A value that ToPosixPath rejects, such
        // as one on another drive, is kept unchanged. Only the first HOME entry is examined.
        bool drive_form = (value.size() >= 2 && value[1] == ':') || value.find('\\') != std::string::npos;
        if (drive_form && ToPosixPath(value, &posix)) entry = "HOME=" + posix;
        break;
    }
    return out;
}

// The pointers borrow the strings' buffers, so `words` must outlive the result and must not change
// while it is in use; the trailing null ends the argv or envp array.
std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> out;
    out.reserve(words.size() + 1);
    for (std::string& w : words) out.push_back(w.data());
    out.push_back(nullptr);
    return out;
}

SysError Spawn(const std::vector<std::string>& argv_in, const std::vector<std::string>& env_in, bool search,
               pid_t* pid) {
    // An empty argv or an empty program name reports file-not-found before anything is spawned.
    if (argv_in.empty() || argv_in[0].empty()) return SysError::FromErrno(ENOENT);
    std::vector<std::string> argv = argv_in;
    std::string program = argv[0];
    // A slash, a backslash or a drive colon marks a path. It is converted and PATH search is
    // turned off, so "bin\tool" runs relative to the current directory.
    bool has_separator =
        program.find_first_of("\\/") != std::string::npos || (program.size() >= 2 && program[1] == ':');
    if (has_separator) {
        if (!ToPosixPath(argv[0], &program)) return PathNotFound();
        search = false;
    }
    std::vector<std::string> env = ChildEnvironment(env_in);
    std::vector<char*> argp = Pointers(argv), envp = Pointers(env);
    ChildAttributes attr;
    int rc = search ? posix_spawnp(pid, program.c_str(), nullptr, attr.get(), argp.data(), envp.data())
                    : posix_spawn(pid, program.c_str(), nullptr, attr.get(), argp.data(), envp.data());
    // posix_spawn returns its error number instead of setting errno, so rc is converted directly.
    return rc == 0 ? SysError::Ok() : SysError::FromErrno(rc);
}

// Example: a child killed by signal 9 gives 137. A status that is neither an exit nor a signal
// reports kStillActive.
uint32_t ExitCodeOf(int status) {
    if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
    return kStillActive;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) return words;

    // The program name: quotes group, backslashes are plain.
    std::string program;
    bool quoted = false;
    // Quotes toggle grouping and are dropped, so the input `"a b"c d` gives the program `a bc`.
    for (; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && IsBlank(c)) {
            break;
        } else {
            program.push_back(c);
        }
    }
    words.push_back(program);

    while (true) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) break;
        std::string word;
        quoted = false;
        while (i < line.size()) {
            char c = line[i];
            // Example: three backslashes and then a quote give one backslash and a literal quote.
            // Four give two backslashes, and the quote is left for the quote branch to toggle
            // grouping.
            if (c == '\\') {
                std::size_t n = 0;
                while (i < line.size() && line[i] == '\\') ++n, ++i;
                if (i < line.size() && line[i] == '"') {
                    word.append(n / 2, '\\');
                    if (n % 2) {
                        word.push_back('"');
                        ++i;
                    }
                    // An even count leaves the quote to the next turn.
                } else {
                    word.append(n, '\\');
                }
                continue;
            }
            if (c == '"') {
                // Inside a group, two quotes in a row add one literal quote and keep the group
                // open.
                if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                    word.push_back('"');
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            if (!quoted && IsBlank(c)) break;
            word.push_back(c);
            ++i;
        }
        words.push_back(word);
    }
    return words;
}

SysError SpawnDetached(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool search) {
    pid_t pid = -1;
    SysError error = Spawn(argv, env, search, &pid);
    // Only a successful spawn is remembered for reaping.
    if (!error) detached.insert(pid);
    return error;
}

SysError CreateProcess(std::string_view command_line, const std::vector<std::string>& env, ProcessHandle* handle) {
    std::vector<std::string> argv = SplitCommandLine(command_line);
    pid_t pid = -1;
    SysError error = Spawn(argv, env, true, &pid);
    if (error) return error;
    *handle = next_handle;
    next_handle += 4;
    // After 0xFFFFFFFC the unsigned add wraps to 0, which is below 0x100, so the counter restarts
    // at 0x100.
    if (next_handle < 0x100) next_handle = 0x100;  // never 0 after a wrap
    process_table[*handle] = ProcessEntry{pid, false, 0};
    return SysError::Ok();
}

SysError WaitProcess(ProcessHandle handle, bool look_only, uint32_t* exit_code, uint32_t* wait_result) {
    auto found = process_table.find(handle);
    // An unknown handle, including 0, reports the invalid-handle error in both numberings.
    if (found == process_table.end()) return {9, kErrorInvalidHandle};
    ProcessEntry& entry = found->second;
    if (!entry.ended) {
        int status = 0;
        pid_t got;
        do {
            // With look_only, WNOHANG makes waitpid return 0 for a running child, so ended stays
            // false and the result is kWaitTimeout. An EINTR interruption retries the call.
            got = waitpid(entry.pid, &status, look_only ? WNOHANG : 0);
        } while (got < 0 && errno == EINTR);
        if (got < 0) return SysError::FromErrno(errno);
        if (got == entry.pid) {
            entry.ended = true;
            entry.exit_code = ExitCodeOf(status);
        }
    }
    *exit_code = entry.ended ? entry.exit_code : kStillActive;
    *wait_result = entry.ended ? kWaitObject0 : kWaitTimeout;
    return SysError::Ok();
}

SysError RunSystem(std::string_view command, const std::vector<std::string>& env) {
    pid_t pid = -1;
    // The shell is named by its path, so PATH is not searched. The status is collected only to
    // reap the child and is then discarded.
    SysError error = Spawn({"/bin/sh", "-c", std::string(command)}, env, false, &pid);
    if (error) return error;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return SysError::Ok();
}

void ReapDetached() {
    for (auto it = detached.begin(); it != detached.end();) {
        int status = 0;
        // A pid is dropped once it is reaped, or once waitpid reports it is no longer a child
        // (ECHILD); the others stay for the next call.
        pid_t got = waitpid(*it, &status, WNOHANG);
        if (got == *it || (got < 0 && errno == ECHILD))
            it = detached.erase(it);
        else
            ++it;
    }
}

}  // namespace rexsys

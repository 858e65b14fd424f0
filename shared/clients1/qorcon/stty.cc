/*
 * Runs /bin/stty on any descriptor from a forked child, so that descriptor can become the child's
 * standard input without touching the parent's. do_stty forks, and the child (run_stty) moves the
 * descriptor onto 0, runs the command through the shell and exits with 0 or kChildFailed. The
 * parent waits for it, retrying waits cut short by signals, and maps the outcome to 1 or -1.
 */
#include "shared/clients1/qorcon/stty.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shared/clients1/qorcon/logger.h"

namespace qorcon {

namespace {

// The child's exit status for every failure of its own; the parent also counts a child ended by a
// signal as a failure.
constexpr int kChildFailed = 255;

// The child: stty works on its standard input, so `fd` becomes that.
[[noreturn]] void run_stty(int fd, const char* arguments) {
    if (fd != 0 && ::dup2(fd, 0) < 0) {
        logger(TO_ALL, 4, "Unable to dup fd:%d to stdout: %m", fd);
        ::_exit(kChildFailed);
    }
    std::string command;
    try {
        command = std::string("/bin/stty ") + arguments;
    } catch (...) {
        errno = ENOMEM;
        logger(TO_ALL, 4, "Malloc failed for stty args: %m");
        ::_exit(kChildFailed);
    }
    int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // stty's own failure (its message is on standard error) counts too.
        if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) != 127) errno = EINVAL;
        logger(TO_ALL, 4, "Stty failed: %s: %m:", command.c_str());
        ::_exit(kChildFailed);
    }
    logger(TO_LOGS, kLevelDebug, "Stty set fd:%d to: %s", fd, arguments);
    ::_exit(0);
}

}  // namespace

int do_stty(int fd, const char* arguments) {
    pid_t child = ::fork();
    if (child < 0) {
        logger(TO_ALL, 3, "Stty fork failed: %m");
        return -1;
    }
    if (child == 0) run_stty(fd, arguments);
    int status = 0;
    pid_t done;
    // Retried on EINTR so that a signal arriving during the wait does not lose the child's status.
    do done = ::waitpid(child, &status, 0);
    while (done < 0 && errno == EINTR);
    if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) == kChildFailed) {
        logger(TO_ALL, 3, "Stty child exit error: %m");
        return -1;
    }
    return 1;
}

}  // namespace qorcon

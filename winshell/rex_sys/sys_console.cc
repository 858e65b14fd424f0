/*
 * Keeps the Ctrl-C, termination and child-exit signals blocked except inside ConsoleWait, whose
 * ppoll swaps in a mask that lets them through. The handler only stores the signal number in a
 * file-level flag, which the loop reads with ConsoleTakeSignal after a wait. ConsoleInit must run
 * before ConsoleCatch and ConsoleWait, because it fills the masks and the record of signals
 * ignored at start.
 */
#include "winshell/rex_sys/sys_console.h"

#include <poll.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <initializer_list>

namespace rexsys {

namespace {

sigset_t original_mask;
sigset_t wait_mask;  // the mask during the wait: INT, TERM and CHLD let through
// Holds one signal: a second one that arrives before the first is taken replaces it.
volatile sig_atomic_t pending_signal = 0;
// Filled only for SIGINT and SIGTERM, so any other signal reads as not ignored.
bool ignored_at_start[NSIG] = {};

void RecordSignal(int signal) {
    if (signal != SIGCHLD) pending_signal = signal;
}

}  // namespace

void ConsoleInit() {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &blocked, &original_mask);
    // A null set only reads the mask, which now has the three signals blocked; that mask is the
    // base of the wait mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &wait_mask);
    sigdelset(&wait_mask, SIGINT);
    sigdelset(&wait_mask, SIGTERM);
    sigdelset(&wait_mask, SIGCHLD);

    for (int s : {SIGINT, SIGTERM}) {
        struct sigaction old {};
        sigaction(s, nullptr, &old);
        ignored_at_start[s] = old.sa_handler == SIG_IGN;
    }
    // The wait must wake when a child ends: SIGCHLD's default disposition
    // discards it, so a handler that only returns is installed.
    struct sigaction chld {};
    chld.sa_handler = RecordSignal;
    sigemptyset(&chld.sa_mask);
    sigaction(SIGCHLD, &chld, nullptr);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // A write to a closed pipe then fails with EPIPE instead of ending the program.
    sigaction(SIGPIPE, &ignore, nullptr);
}

const sigset_t& OriginalSignalMask() { return original_mask; }

void ConsoleCatch(int signal) {
    if (signal <= 0 || signal >= NSIG || ignored_at_start[signal]) return;
    struct sigaction action {};
    action.sa_handler = RecordSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

int ConsoleTakeSignal() {
    // Reading and then clearing loses nothing as long as the signals stay blocked outside the
    // wait, because the handler can then run only inside ppoll.
    int signal = pending_signal;
    pending_signal = 0;
    return signal;
}

bool ConsoleSignalPending() { return pending_signal != 0; }

WaitResult ConsoleWait(int fd, long long timeout_ms) {
    struct pollfd entry {
        fd, POLLIN, 0
    };
    struct timespec limit {
        // A timeout of 2500 ms becomes 2 s and 500000000 ns.
        static_cast<time_t>(timeout_ms / 1000), static_cast<long>(timeout_ms % 1000) * 1000000L
    };
    int n = ppoll(&entry, 1, timeout_ms < 0 ? nullptr : &limit, &wait_mask);
    if (n < 0) return errno == EINTR ? WaitResult::Interrupted : WaitResult::Failed;
    if (n == 0) return WaitResult::Timeout;
    // A hang-up or error on the descriptor also lands here, because ppoll reports those without
    // being asked.
    return WaitResult::Readable;
}

}  // namespace rexsys

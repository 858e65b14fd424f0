/*
 * Turns signals into work done in normal control flow. The handler record only sets a flag in
 * arrived and writes a byte to a non-blocking wake pipe. sig_poll watches that pipe next to the
 * caller's descriptors and calls act_on_signals, which runs the matching sig_* function for each
 * flag outside the handler. start_sig must run before sig_poll so that the pipe exists and the
 * handlers are installed. now_ms supplies the monotonic clock used for poll deadlines.
 */
#include "shared/clients1/qorcon/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "shared/clients1/qorcon/logger.h"
#include "shared/clients1/qorcon/settings.h"
#include "shared/clients1/qorcon/terminate.h"

namespace qorcon {

namespace {

// Indexed by signal number; set in the handler and cleared by take.
volatile sig_atomic_t arrived[NSIG];
int wake_pipe[2] = {-1, -1};

// errno is saved and restored because the write may change it under the interrupted code. When the
// pipe is full, the failed write is ignored, since the bytes already there still wake the poll.
void record(int signal) {
    int saved = errno;
    arrived[signal] = 1;
    if (wake_pipe[1] >= 0) {
        char byte = 0;
        ssize_t ignored = ::write(wake_pipe[1], &byte, 1);
        (void)ignored;
    }
    errno = saved;
}

bool catch_signal(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a signal interrupts blocking calls
    return ::sigaction(signal, &action, nullptr) == 0;
}

// Clearing before acting means two deliveries of the same signal between checks are handled once.
bool take(int signal) {
    if (!arrived[signal]) return false;
    arrived[signal] = 0;
    return true;
}

}  // namespace

long long now_ms() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // A monotonic clock keeps clock changes from stretching or cutting deadlines; e.g. 5 s and
    // 250000000 ns give 5250.
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

void start_sig() {
    // If pipe2 fails, both ends stay -1: the handler then writes nothing and poll skips the
    // negative descriptor, so signals are acted on only when poll returns for another reason.
    if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    if (!catch_signal(SIGTERM, record)) logger(TO_LOGS, 4, "Unable to catch TERM signal: %m");
    if (!catch_signal(SIGINT, record)) logger(TO_LOGS, 4, "Unable to catch INT signal: %m");
    if (!catch_signal(SIGHUP, record)) logger(TO_LOGS, 4, "Unable to catch HUP signal: %m");
    if (!catch_signal(SIGUSR1, record)) logger(TO_LOGS, 4, "Unable to catch USR1 signal: %m");
    if (!catch_signal(SIGUSR2, record)) logger(TO_LOGS, 4, "Unable to catch USR2 signal: %m");
    // With SIGPIPE ignored, a write to a closed connection returns an error instead of ending the
    // process.
    if (!catch_signal(SIGPIPE, SIG_IGN)) logger(TO_LOGS, 4, "Unable to ignore PIPE signal: %m");
}

void sig_term(int) {
    logger(TO_LOGS, kLevelDebug, "TERM signal received");
    terminate(SIGTERM);
}

void sig_int(int) {
    logger(TO_LOGS, kLevelDebug, "INT signal received");
    terminate(SIGINT);
}

void sig_hup(int) {
    logger(TO_LOGS, kLevelDebug, "HUP signal received");
    terminate(SIGHUP);
}

// Each SIGUSR1 either opens the run file at notice level or, once it is open, raises the file
// level one step, stopping at kLevelDebug.
void sig_usr1(int) {
    if (!(log_open_sinks() & TO_FILE)) {
        if (log_start(TO_FILE, kLevelNotice, kRunFile, nullptr) < 0)
            logger(TO_SYSLOG, 3, "Failed to open: %s", kRunFile);
    } else if (log_file_level() < kLevelDebug) {
        log_set_file_level(log_file_level() + 1);
    }
    logger(TO_LOGS, 6, "Current file logging level is now: %s", log_itoa(log_file_level()));
}

// Resetting the level means the next SIGUSR1 starts the file log at notice again.
void sig_usr2(int) {
    log_stop(TO_FILE);
    log_set_file_level(kLevelNotice);
}

void act_on_signals() {
    if (take(SIGTERM)) sig_term(SIGTERM);
    if (take(SIGINT)) sig_int(SIGINT);
    if (take(SIGHUP)) sig_hup(SIGHUP);
    if (take(SIGUSR1)) sig_usr1(SIGUSR1);
    if (take(SIGUSR2)) sig_usr2(SIGUSR2);
}

// Behaves like poll with the wake pipe added as an extra entry. It returns the count of the
// caller's descriptors with events, 0 at the deadline, or -1 on an error other than EINTR. Only
// the first 8 caller descriptors are watched.
int sig_poll(pollfd* fds, nfds_t count, int timeout_ms) {
    constexpr nfds_t kMax = 8;
    pollfd all[kMax + 1];
    if (count > kMax) count = kMax;
    // An absolute deadline keeps the total wait at timeout_ms across restarts, e.g. 60000 ms with
    // a wake after 10000 leaves 50000 for the next poll.
    const long long deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
    for (;;) {
        // A signal that came before the wake pipe is watched is seen here;
        // one that comes later wakes the poll through the pipe.
        act_on_signals();
        for (nfds_t i = 0; i < count; ++i) all[i] = fds[i];
        all[count] = {wake_pipe[0], POLLIN, 0};
        int left = -1;
        if (deadline >= 0) {
            long long remaining = deadline - now_ms();
            left = remaining > 0 ? static_cast<int>(remaining) : 0;
        }
        int ready = ::poll(all, count + 1, left);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // The pipe is read until empty; being non-blocking, the read then fails and ends the loop.
        if (all[count].revents) {
            char drain[64];
            while (::read(wake_pipe[0], drain, sizeof drain) > 0) {
            }
            act_on_signals();
        }
        int own = 0;
        for (nfds_t i = 0; i < count; ++i) {
            fds[i].revents = all[i].revents;
            if (all[i].revents) ++own;
        }
        // A wake with no caller events loops again, so the caller never gets a 0 before its
        // deadline.
        if (own > 0) return own;
        if (ready == 0) return 0;
    }
}

}  // namespace qorcon

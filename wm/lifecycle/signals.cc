// Signal handling. Handlers never touch X or the heap: a quit or shutdown
// signal is recorded in signal_value and its number written to a self-pipe
// that the wait watches, so the main loop acts on it before the next event
// and an idle wait wakes up for it at once.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "toolkit/display/connection.h"
#include "wm/lifecycle/wm.h"

namespace {

int signal_pipe[2] = {-1, -1};
// Set once the pipe is watched by the wait; before that there is nothing to
// give back and nobody to act, so a quit signal ends the program at once.
volatile sig_atomic_t signals_watched;

void record(int value, int signal) {
    // A quit outranks a shutdown question that is still pending.
    if (signal_value != WM_SIGNAL_QUIT) signal_value = value;
    if (signal_pipe[1] >= 0) {
        unsigned char byte = static_cast<unsigned char>(signal);
        ssize_t ignored = write(signal_pipe[1], &byte, 1);  // a full pipe already wakes the wait
        (void)ignored;
    }
}

int drain_signal_pipe(MLConnection*, MLInputRec*) {
    unsigned char buffer[64];
    while (read(signal_pipe[0], buffer, sizeof buffer) > 0) {
    }
    wm_act_on_signal();
    return 0;
}

void install(int signal, void (*handler)(int), bool keep_ignored) {
    struct sigaction action {};
    struct sigaction previous {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    if (keep_ignored) {
        sigaction(signal, &action, &previous);
        if (previous.sa_handler == SIG_IGN) return;  // ignored by whoever started us: stays so
    }
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

void wm_done_signal(int signal) {
    int saved = errno;
    if (!signals_watched) {
        sleep(1);
        _exit(0);
    }
    record(WM_SIGNAL_QUIT, signal);
    errno = saved;
}

void wm_shutdown_signal(int signal) {
    int saved = errno;
    if (signals_watched) record(WM_SIGNAL_SHUTDOWN, signal);
    errno = saved;
}

void wm_fatal_signal(int signal) {
    // The clean-up speaks X and the heap may be what broke, so it is not run
    // here: the X server gives every client in our save-set back when the
    // connection closes with the process. The process group gets the signal
    // and we die of it ourselves.
    wm_fatal_signal_count = 1;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    kill(0, signal);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, signal);
    sigprocmask(SIG_UNBLOCK, &mask, nullptr);
    abort();
}

void wm_install_signals() {
    if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_NONBLOCK | O_CLOEXEC) != 0) signal_pipe[0] = signal_pipe[1] = -1;
    install(SIGINT, wm_shutdown_signal, true);
    install(SIGHUP, wm_done_signal, true);
    install(SIGQUIT, wm_done_signal, true);
    install(SIGTERM, wm_done_signal, true);
    install(SIGBUS, wm_fatal_signal, false);
    install(SIGSEGV, wm_fatal_signal, false);
    install(SIGABRT, wm_fatal_signal, false);
    wm_fatal_signal_count = 0;
}

int wm_watch_signals(MLConnection* conn) {
    if (signal_pipe[0] < 0) return 0;
    if (!MLAddInput(conn, nullptr, signal_pipe[0], MLInputReadable, drain_signal_pipe)) return 0;
    signals_watched = 1;
    return 1;
}

void wm_act_on_signal() {
    int value = signal_value;
    if (value == WM_SIGNAL_NONE) return;
    signal_value = WM_SIGNAL_NONE;
    if (value == WM_SIGNAL_QUIT) wm_done();
    wm_shutdown();
}

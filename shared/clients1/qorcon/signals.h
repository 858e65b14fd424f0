// Signals: the handlers only record what arrived; the main flow acts on it
// whenever it waits, so no logging or exit happens inside a handler or an
// interrupted library call.
#pragma once

#include <poll.h>

namespace qorcon {

// TERM, INT and HUP end the program; USR1 and USR2 change the file log;
// PIPE is ignored. No handler restarts an interrupted call.
void start_sig();

// poll() that also acts on signals as they arrive. Waits until one of
// `fds` is ready (> 0), `timeout_ms` has passed (0; -1 waits for ever), or
// poll fails (-1 with errno). A signal that ends the program never returns.
int sig_poll(pollfd* fds, nfds_t count, int timeout_ms);

// Milliseconds of the monotonic clock, for the deadlines of the waits.
long long now_ms();

// Acts on every signal recorded so far.
void act_on_signals();

// The signal actions.
void sig_term(int signal);
void sig_int(int signal);
void sig_hup(int signal);
void sig_usr1(int signal);
void sig_usr2(int signal);

}  // namespace qorcon

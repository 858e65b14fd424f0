// Console control: Ctrl-C (SIGINT) and termination (SIGTERM) recorded by a
// handler and acted on by the main loop, which waits for its connection
// with the signals let through only during the wait (ppoll), so a signal
// never slips in between a check and the wait. Child exits (SIGCHLD) wake
// the wait the same way, so detached children are reaped at once.
#pragma once

#include <signal.h>

namespace rexsys {

// Called first in main, before any thread starts: keeps the signal mask the
// program was started with (children get it back), blocks INT, TERM and
// CHLD outside the wait, and ignores SIGPIPE (children get the default).
void ConsoleInit();
const sigset_t& OriginalSignalMask();

// Installs the recording handler for `signal` unless the signal was
// ignored when the program started.
void ConsoleCatch(int signal);

// The number of the signal that arrived and was not yet taken, 0 for none;
// taking it clears it.
int ConsoleTakeSignal();
bool ConsoleSignalPending();

enum class WaitResult { Readable, Timeout, Interrupted, Failed };

// Waits until `fd` is readable, `timeout_ms` passes (-1: no limit) or a
// signal arrives.
WaitResult ConsoleWait(int fd, long long timeout_ms);

}  // namespace rexsys

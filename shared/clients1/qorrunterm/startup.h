#pragma once
// Start-up of qorrunterm: the personality chosen by the program's name,
// the standard descriptors, the runner's rendezvous with the terminal, the
// daemon's options and the common tail that hands the connection to the
// TELNET server.

#include <string>

namespace qorrunterm {

int qorrunterm_main(int argc, char** argv);

// Makes sure descriptors 0-2 are open; leaves a spare "/dev/null"
// descriptor of 3 or above in devnull_fd.
void stdio_init();

// The timer that bounds a waiting step ("rsh", "sizepipe"): the program
// ends with status 1 when it expires.
void start_step_timer(const char* name);
void stop_step_timer();

[[noreturn]] void usage();

// Gives up the controlling terminal: opens "/dev/tty" and, when that works,
// makes the TIOCNOTTY request on it and closes it. `joined` is the word of
// the debug trace between the request and the close; a failed request is
// reported when `report_failure`, else ignored.
void give_up_tty(const char* where, const char* joined, bool report_failure);

// The remote shell's view of a word: words with characters the shell would
// act on are single-quoted (a quote inside becomes '\'').
std::string quote_for_remote_shell(const char* word);

}  // namespace qorrunterm

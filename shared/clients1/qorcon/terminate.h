// The relay's one way out: clean-up and exit.
#pragma once

#include <sys/types.h>

namespace qorcon {

// Logs why the program ends, removes the spool path and the pid file while
// they are still ours, stops the log sinks and exits: status 0 for reason 0
// and for SIGHUP, SIGINT and SIGTERM, 1 otherwise.
[[noreturn]] void terminate(int reason);

// What terminate() cleans up, recorded as the program sets it up.
void terminate_remove_spool(const char* path, const char* slave_name);
void terminate_remove_pidfile(const char* path, dev_t device, ino_t inode);

}  // namespace qorcon

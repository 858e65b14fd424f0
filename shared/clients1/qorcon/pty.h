// The pseudo-terminal the relay reads and writes, and the spool path that
// host programs may open instead of the slave's own name.
#pragma once

#include <cstddef>

namespace qorcon {

// Opens the master named in `name` ("" for the clone device /dev/ptmx),
// grants and unlocks its slave and puts the slave's name into `name`.
// -1 open failed, -2 grant failed, -3 unlock failed, -4 no slave name.
int ptym_open(char* name, std::size_t size);
// Opens the slave; -1 (and the master closed) on failure.
int ptys_open(int master, const char* slave_name);

// Opens a pseudo-terminal with its master on descriptor 0; with `spool`,
// `path` is a spool path to create and attach to the slave, else it names
// the master device to open. The master descriptor, or -1.
int open_pty(const char* path, int spool);

}  // namespace qorcon

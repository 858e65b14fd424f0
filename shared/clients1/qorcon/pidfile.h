#pragma once

namespace qorcon {

// Writes the process id into `path` (an absolute path), which must be
// missing or a small regular file of ours: 0, or -1 after an error message.
// The file is removed at the end while it is still ours.
int print_pid(const char* path);

}  // namespace qorcon

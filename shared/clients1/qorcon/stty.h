#pragma once

namespace qorcon {

// Runs "/bin/stty" with `arguments` on descriptor `fd` in a child process:
// 1 when the child reports success, -1 otherwise.
int do_stty(int fd, const char* arguments);

}  // namespace qorcon

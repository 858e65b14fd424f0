// Files the relay owns, and the paths and descriptors around them.
#pragma once

#include <sys/types.h>

namespace qorcon {

// Opens `path` for writing without following a link and without blocking
// on a FIFO, creating it with `mode` when missing. What is already there is
// used only when it is a regular file owned by the effective user with one
// link; anything else is refused (-1, errno ELOOP for a link, EPERM for a
// file that is not ours). The descriptor is close-on-exec.
int open_own_file(const char* path, mode_t mode);

// True when `path` still names the file (device and inode) we opened, a
// regular file owned by us with one link.
bool is_own_file(const char* path, dev_t device, ino_t inode);

// Puts /dev/null on descriptor `fd`, so that the number stays taken and no
// file opened later lands there; `flags` is O_CLOEXEC or 0. True when done.
bool put_null_on(int fd, int flags);

// `path` made absolute against the current directory (heap copy, or null).
char* absolute_path(const char* path);

}  // namespace qorcon

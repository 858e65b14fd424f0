/*
 * Attaches a slave device to a path through a symbolic link. spool_path_free checks the path
 * first, spool_attach creates the link, and spool_detach removes it only after checking its type,
 * owner and target.
 */
#include "platform/spool_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace qor_platform {

int spool_path_free(const char* path) {
    struct stat st;
    // lstat is used so that a dangling link counts as something being there.
    if (::lstat(path, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    // Other lstat failures, such as EACCES, return -1 with their own errno.
    return errno == ENOENT ? 0 : -1;
}

int spool_attach(const char* slave_name, const char* path) { return ::symlink(slave_name, path); }

bool spool_detach(const char* path, const char* slave_name) {
    struct stat st;
    if (::lstat(path, &st) != 0 || !S_ISLNK(st.st_mode) || st.st_uid != ::geteuid()) return false;
    char target[PATH_MAX];
    // One byte is held back for the terminator, which readlink does not write.
    ssize_t n = ::readlink(path, target, sizeof target - 1);
    if (n < 0) return false;
    target[n] = '\0';
    if (std::strcmp(target, slave_name) != 0) return false;
    return ::unlink(path) == 0;
}

}  // namespace qor_platform

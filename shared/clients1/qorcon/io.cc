/*
 * Helpers for files the relay writes and for the descriptors around them. open_own_file vets the
 * file it actually opened, through fstat on the descriptor rather than on the path. is_own_file
 * lets a caller later confirm that the path still names that same file. put_null_on keeps a
 * descriptor number occupied, and absolute_path anchors a relative path at the current directory.
 */
#include "shared/clients1/qorcon/io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace qorcon {

namespace {

bool ours(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1; }

}  // namespace

int open_own_file(const char* path, mode_t mode) {
    // O_NOFOLLOW refuses a final symlink, and O_NONBLOCK keeps the open from hanging on a FIFO.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    if (!ours(st)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    int flags = ::fcntl(fd, F_GETFL);
    // Blocking mode is restored once the file is known to be regular, so later writes block
    // normally.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool is_own_file(const char* path, dev_t device, ino_t inode) {
    struct stat st;
    return ::lstat(path, &st) == 0 && ours(st) && st.st_dev == device && st.st_ino == inode;
}

bool put_null_on(int fd, int flags) {
    int null_fd = ::open("/dev/null", O_RDWR | flags);
    if (null_fd < 0) return false;
    // When fd was the lowest free number, open already placed /dev/null on it, so no dup is
    // needed.
    if (null_fd == fd) return true;
    bool done = ::dup3(null_fd, fd, flags) >= 0;
    ::close(null_fd);
    return done;
}

char* absolute_path(const char* path) {
    if (path[0] == '/') return ::strdup(path);
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return nullptr;
    // Room for the current directory, a slash, the path and the terminator; with cwd "/" and path
    // "x" the result is "/x", with no doubled slash.
    std::size_t length = std::strlen(cwd) + 1 + std::strlen(path) + 1;
    char* result = static_cast<char*>(std::malloc(length));
    if (result) {
        std::strcpy(result, cwd);
        if (std::strcmp(cwd, "/") != 0) std::strcat(result, "/");
        std::strcat(result, path);
    }
    return result;
}

}  // namespace qorcon

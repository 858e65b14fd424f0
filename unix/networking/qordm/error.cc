#include "unix/networking/qordm/error.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "unix/networking/qordm/config.h"

namespace qordm {

namespace {

void logLine(const char* prefix, const char* format, va_list args) {
    std::fputs(prefix, stderr);
    std::vfprintf(stderr, format, args);
    std::fflush(stderr);
}

// The daemon runs as root and the log may sit in a shared directory: never
// follow a link, write only a regular file of our own, and keep it from
// being world-writable.  A character device (/dev/null, a console) is
// taken as it is: only the system makes those, so none can be planted.
int openErrorLog(const char* file) {
    int fd = open(file, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st;
    bool usable = fstat(fd, &st) == 0;
    if (usable && !S_ISCHR(st.st_mode))
        usable = S_ISREG(st.st_mode) && st.st_uid == geteuid() && ftruncate(fd, 0) == 0 &&
                 (!(st.st_mode & S_IWOTH) || fchmod(fd, st.st_mode & 07775) == 0);
    if (!usable || fcntl(fd, F_SETFL, O_WRONLY) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

void InitErrorLog(const char* file) {
    if (!file) return;
    int fd = openErrorLog(file);
    if (fd < 0) {
        LogError("Cannot open errorLogFile %s\n", file);
        return;
    }
    std::fflush(stderr);
    dup2(fd, 2);
    if (fd != 2) close(fd);
}

void LogInfo(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logLine("info: ", format, args);
    va_end(args);
}

void LogError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logLine("error: ", format, args);
    va_end(args);
}

void LogPerror(const char* format, ...) {
    int saved = errno;
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    errno = saved;
    std::perror(text);
    std::fflush(stderr);
}

void Debug(const char* format, ...) {
    if (debug_level <= 0) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

}  // namespace qordm

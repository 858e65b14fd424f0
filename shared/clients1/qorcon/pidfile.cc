/*
 * Writes the process id into a pid file and arranges its removal at the end. print_pid opens the
 * file through open_own_file, refuses one larger than kPidFileMax bytes, truncates it, writes the
 * id and a newline, and closes it. Only after all of that succeeds does it pass the path with the
 * file's device and inode to terminate_remove_pidfile.
 */
#include "shared/clients1/qorcon/pidfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "shared/clients1/qorcon/io.h"
#include "shared/clients1/qorcon/logger.h"
#include "shared/clients1/qorcon/terminate.h"
#include "shared/lib/io/write_parts.h"

namespace qorcon {

namespace {

// A pid file holds only digits and a newline, so a larger file is taken to be some other file and
// left untouched.
constexpr int kPidFileMax = 12;

int fail_closed(int fd) {
    ::close(fd);
    return -1;
}

}  // namespace

int print_pid(const char* path) {
    int fd = open_own_file(path, 0644);
    if (fd < 0) {
        logger(TO_ALL, 3, "Open failed for pidfile: %s: %m", path);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        logger(TO_ALL, 3, "Could not stat pid file: %s", path);
        return fail_closed(fd);
    }
    if (st.st_size > kPidFileMax) {
        logger(TO_ALL, 3, "File: %s larger than %d bytes. PID not written.", path, kPidFileMax);
        return fail_closed(fd);
    }
    if (::ftruncate(fd, 0) != 0) {
        logger(TO_ALL, 3, "Could not truncate pid file: %s", path);
        return fail_closed(fd);
    }
    // 24 bytes hold any long in decimal plus the newline and the terminating zero.
    char text[24];
    int length = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(::getpid()));
    if (!qorio::write_all(fd, text, static_cast<std::size_t>(length), qorio::Via::write)) {
        logger(TO_ALL, 3, "Write failed to pidfile: %s: %m", path);
        return fail_closed(fd);
    }
    if (::close(fd) != 0) {
        logger(TO_ALL, 3, "Close failed for pidfile: %s: %m", path);
        return -1;
    }
    // The device and inode come from the fstat above, so removal can check that the path still
    // names this same file.
    terminate_remove_pidfile(path, st.st_dev, st.st_ino);
    logger(TO_LOGS, 6, "PID put in file: %s", path);
    return 0;
}

}  // namespace qorcon

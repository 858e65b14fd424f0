#include "shared/clients1/qorcon/pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/spool_link.h"
#include "shared/clients1/qorcon/io.h"
#include "shared/clients1/qorcon/logger.h"
#include "shared/clients1/qorcon/terminate.h"

namespace qorcon {

namespace {

char slave_name[PATH_MAX];

// Moves `fd` onto descriptor `target` (close-on-exec) unless it is there.
int move_to(int fd, int target) {
    if (fd == target) return fd;
    if (::dup3(fd, target, O_CLOEXEC) < 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    ::close(fd);
    return target;
}

}  // namespace

int ptym_open(char* name, std::size_t size) {
    // O_NOCTTY: an interrupt character from the terminal must not signal us.
    int master = ::open(name[0] ? name : "/dev/ptmx", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return -1;
    if (::grantpt(master) != 0) {
        ::close(master);
        return -2;
    }
    if (::unlockpt(master) != 0) {
        ::close(master);
        return -3;
    }
    if (::ptsname_r(master, name, size) != 0) {
        ::close(master);
        return -4;
    }
    return master;
}

int ptys_open(int master, const char* name) {
    // The line discipline is built in: there are no modules to push.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        int saved = errno;
        ::close(master);
        errno = saved;
        return -1;
    }
    return slave;
}

int open_pty(const char* path, int spool) {
    char name[PATH_MAX] = "";
    if (!spool) std::snprintf(name, sizeof name, "%s", path);
    int master = ptym_open(name, sizeof name);
    if (master < 0) {
        logger(TO_ALL, 3, "Open failed for master pty");
        return -1;
    }
    master = move_to(master, 0);
    if (master < 0) {
        logger(TO_ALL, 3, "Open failed for master pty");
        return -1;
    }
    // The slave stays open for the program's life, so the master never sees
    // a hang-up when the programs that use the slave close it.
    int slave = ptys_open(master, name);
    if (slave < 0) {
        logger(TO_ALL, 3, "Open failed for slave pty: %s: %d %m", name, slave);
        return -1;
    }
    std::snprintf(slave_name, sizeof slave_name, "%s", name);
    // Writes to a slave that nobody reads must not stall the relay.
    int flags = ::fcntl(master, F_GETFL);
    if (flags >= 0) ::fcntl(master, F_SETFL, flags | O_NONBLOCK);

    if (spool) {
        char* absolute = absolute_path(path);
        if (!absolute || qor_platform::spool_path_free(absolute) != 0) {
            logger(TO_ALL, 3,
                   "Open failed for spool file: %s: %m \n        Try a directory you have write "
                   "permission.",
                   path);
            std::free(absolute);
            return -1;
        }
        if (qor_platform::spool_attach(slave_name, absolute) != 0) {
            logger(TO_ALL, 3, "fattach failed for spool file: %s: %m", path);
            std::free(absolute);
            return -1;
        }
        terminate_remove_spool(absolute, slave_name);
        logger(TO_ALL, kLevelNotice, "pty opened. Listening at %s", path);
    } else {
        logger(TO_ALL, kLevelNotice, "pty opened. Listening at %s", slave_name);
    }
    return master;
}

}  // namespace qorcon

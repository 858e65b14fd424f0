/*
 * Sets up and reads a pseudo-terminal master in packet mode. pty_open_master creates the master
 * and names its slave, pty_set_packet_mode switches packet headers on, pty_give_slave hands the
 * slave to a user, and pty_read_packet reads one packet at a time.
 */
#include "platform/pty_packet.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qorplatform {

int pty_open_master(char* slave, std::size_t size) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return -1;
    char name[128];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        // errno is saved because close could overwrite the grantpt, unlockpt or ptsname_r error.
        int saved = errno;
        ::close(master);
        errno = saved;
        return -1;
    }
    std::size_t length = std::strlen(name);
    // The name needs one more byte for its terminator. When it does not fit, the master is closed
    // again and nothing is copied.
    if (length + 1 > size) {
        ::close(master);
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(slave, name, length + 1);
    return master;
}

bool pty_set_packet_mode(int master, bool on) {
    int value = on ? 1 : 0;
    return ::ioctl(master, TIOCPKT, &value) == 0;
}

bool pty_give_slave(const char* slave, uid_t uid, gid_t gid, mode_t mode) {
    return ::chown(slave, uid, gid) == 0 && ::chmod(slave, mode) == 0;
}

ssize_t pty_read_packet(int master, unsigned char* buffer, std::size_t size) {
    ssize_t n;
    do n = ::read(master, buffer, size);
    while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace qorplatform

/*
 * Supplies the daemon's platform routines: detaching from the terminal, non-blocking descriptors,
 * dotted address text, and mount-table lookups. OsGetNfsMountInfo scans mount_table and stops at
 * the first entry whose mount point matches dir, either literally or, unless no_sym_mount is set,
 * after AbsolutePath resolves it. fillFromEntry then turns that entry into a host and a path. An
 * NFS "server:path" source is split in two. Any other type yields this host's name and dir itself.
 */
#include "unix/networking/qordm/os.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mntent.h>
#include <unistd.h>

#include "unix/networking/qordm/config.h"
#include "unix/networking/qordm/error.h"
#include "unix/networking/qordm/userinfo.h"

namespace qordm {

namespace {

// The longest server name copied into host; 64 bytes plus the NUL fit the 257 bytes that host
// holds.
constexpr size_t kServerMax = 64;

// Only "nfs" and "nfs4" count as remote; every other type is treated as a disk of this host.
bool isNfs(const char* type) { return std::strcmp(type, "nfs") == 0 || std::strcmp(type, "nfs4") == 0; }

bool mountPointMatches(const char* mount_point, const char* dir) {
    if (std::strcmp(mount_point, dir) == 0) return true;
    if (no_sym_mount) return false;
    char resolved[kPathMax + 1];
    return AbsolutePath(mount_point, resolved) == 0 && std::strcmp(resolved, dir) == 0;
}

int fillFromEntry(const mntent& entry, const char* dir, char* host, char* path) {
    if (!isNfs(entry.mnt_type)) {
        // A disk of this host.
        char own[65];
        if (gethostname(own, sizeof own) != 0) return -1;
        // gethostname need not terminate a truncated name, so the last byte is forced to NUL.
        own[sizeof own - 1] = '\0';
        std::strcpy(host, own);
        std::strcpy(path, dir);
        return 1;
    }
    // A source such as "srv:/vol" gives host "srv" and path "/vol".
    const char* colon = std::strchr(entry.mnt_fsname, ':');
    if (!colon) {
        LogError("Unable to parse mounted file system %s\n", entry.mnt_fsname);
        return -1;
    }
    size_t server_length = static_cast<size_t>(colon - entry.mnt_fsname);
    // Both lengths are checked before copying, so host and path stay within their buffers.
    if (server_length > kServerMax || std::strlen(colon + 1) > static_cast<size_t>(kPathMax)) return -1;
    std::memcpy(host, entry.mnt_fsname, server_length);
    host[server_length] = '\0';
    std::strcpy(path, colon + 1);
    return 1;
}

}  // namespace

void OsDetach() {
    pid_t pid = fork();
    if (pid < 0) {
        LogPerror("fork failed");
        std::exit(1);
    }
    // The parent exits with 0. The child goes on, and setsid detaches it from the controlling
    // terminal.
    if (pid > 0) std::exit(0);
    setsid();
    close(0);
    close(1);
    close(2);
    // After 0 to 2 are closed, open returns the lowest free descriptor, 0. Copying it onto 1 and 2
    // means writes to the standard streams cannot land in a file that later takes those numbers.
    int fd = open("/", O_RDONLY);
    if (fd == 0) {
        dup2(0, 1);
        dup2(0, 2);
    }
}

int OsSetNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags == -1) return -1;
    return fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

const char* OsInetNtoa(const unsigned char* address) {
    static char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    return text;
}

int OsGetNfsMountInfo(const char* dir, char* host, char* path) {
    FILE* table = setmntent(mount_table, "re");
    if (!table) {
        LogError("Unable to open mounted file system table %s\n", mount_table);
        return -1;
    }
    // Stays 0 when no entry matches, meaning dir is no mount point.
    int result = 0;
    mntent entry;
    // getmntent_r keeps the entry's strings in this buffer, which has room for four fields of
    // kPathMax + 1 bytes each.
    char strings[4 * (kPathMax + 1)];
    while (getmntent_r(table, &entry, strings, sizeof strings)) {
        if (mountPointMatches(entry.mnt_dir, dir)) {
            result = fillFromEntry(entry, dir, host, path);
            break;
        }
    }
    endmntent(table);
    return result;
}

}  // namespace qordm

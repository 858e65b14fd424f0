/*
 * Finds who is logged in at a terminal. The terminal's host name picks a file under logdir, and
 * openClientFile shortens the domain name until a file opens. That file's USER line names the
 * account, and getpwnam supplies ids and home. When mount_home is set, getNfsMountInfo climbs from
 * the home directory to its nearest mount point to find the file server and server path. Results
 * point into static buffers and the password entry, so each lookup overwrites the previous one.
 */
#include "unix/networking/qordm/userinfo.h"

#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "unix/networking/qordm/config.h"
#include "unix/networking/qordm/error.h"
#include "unix/networking/qordm/os.h"

namespace qordm {

namespace {

// Static buffers of one lookup, valid until the next.
char mount_host_buf[257];
// Holds the dotted address from OsInetNtoa, at most 15 characters.
char mount_addr_buf[20];
char mount_path_buf[kPathMax + 1];
// getVariable returns a pointer into this buffer; a line longer than 1023 bytes is read in pieces.
char line_buf[1024];

// The per-terminal file must be a regular file reached without a link:
// the directory's files name users, and a link could name any file.
FILE* openRegularFile(const char* path) {
    // O_NOFOLLOW refuses a link as the last path component, and O_NONBLOCK keeps the open of a
    // FIFO from hanging before fstat rejects it.
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    FILE* file = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) file = fdopen(fd, "r");
    // When the file is rejected or fdopen fails, the descriptor is closed here; on success the
    // FILE owns it.
    if (!file) close(fd);
    return file;
}

// The dotted address of a server name, or null when it does not resolve.
const char* serverAddress(const char* name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // Only IPv4 is asked for, and the first result is used.
    if (getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) return nullptr;
    const auto* sa = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
    std::strcpy(mount_addr_buf, OsInetNtoa(reinterpret_cast<const unsigned char*>(&sa->sin_addr)));
    freeaddrinfo(list);
    return mount_addr_buf;
}

}  // namespace

int nameIsIP(const char* host) { return host[std::strspn(host, "0123456789.")] == '\0' ? 1 : 0; }

// Rejecting a leading dot refuses "." and "..", and rejecting '/' keeps the name inside logdir.
bool HostNameIsFileName(const char* host) {
    return host[0] != '\0' && host[0] != '.' && std::strchr(host, '/') == nullptr;
}

FILE* openClientFile(const char* host) {
    if (!HostNameIsFileName(host)) return nullptr;
    char path[kPathMax + 1];
    int n = std::snprintf(path, sizeof path, "%s/%s", logdir, host);
    if (n < 0 || n >= static_cast<int>(sizeof path)) return nullptr;
    // The offset of the host name within path, so shortening only removes dots in the host part,
    // not in logdir.
    size_t name_start = static_cast<size_t>(n) - std::strlen(host);
    for (;;) {
        Debug("attempting open of file %s\n", path);
        if (FILE* file = openRegularFile(path)) return file;
        if (nameIsIP(host)) return nullptr;  // a dotted address is never shortened
        // "ws1.lab.example" is tried as itself, then "ws1.lab", then "ws1".
        char* dot = std::strrchr(path + name_start, '.');
        if (!dot) return nullptr;
        *dot = '\0';
    }
}

char* getVariable(FILE* file, const char* name) {
    size_t name_length = std::strlen(name);
    // Rewinding makes each call search from the first line.
    std::rewind(file);
    while (std::fgets(line_buf, sizeof line_buf, file)) {
        size_t n = std::strlen(line_buf);
        if (n > 0 && line_buf[n - 1] == '\n') line_buf[n - 1] = '\0';
        // The '=' must follow the name directly, so "USER" does not match a "USERNAME=" line.
        if (std::strncmp(line_buf, name, name_length) == 0 && line_buf[name_length] == '=')
            return line_buf + name_length + 1;
    }
    return nullptr;
}

int getNfsMountInfo(const char* dir, char* host, char* path) {
    if (dir[0] != '/') return -1;
    char candidate[kPathMax + 1];
    if (AbsolutePath(dir, candidate) < 0) return -1;
    Debug("trying to get mount info for %s\n", candidate);
    size_t full_length = std::strlen(candidate);
    for (;;) {
        int found = OsGetNfsMountInfo(candidate, host, path);
        if (found < 0) return -1;
        if (found > 0) break;
        // The search starts after the leading '/', so "/home" is never cut to "/". When no mount
        // point is found before that, the result is -1.
        char* slash = std::strrchr(candidate + 1, '/');
        if (!slash) return -1;
        *slash = '\0';
    }
    // One cut, for example: home "/export/u", mount point "/export" served as "/vol", gives path
    // "/vol/u".
    size_t cut = std::strlen(candidate);
    if (cut < full_length) {
        // The candidate was cut: its rest is still in the buffer behind the NUL.
        candidate[cut] = '/';
        const char* rest = candidate + cut;
        if (std::strlen(path) + std::strlen(rest) > static_cast<size_t>(kPathMax)) return -1;
        std::strcat(path, rest);
    }
    return 0;
}

int GetUserInfo(const char* host, UserInfoRec* info) {
    *info = UserInfoRec{};
    FILE* file = openClientFile(host);
    if (!file) return 0;
    const char* user = getVariable(file, "USER");
    if (!user) {
        LogError("USER not defined in file for client %s\n", host);
        std::fclose(file);
        return -1;
    }
    // user points into line_buf, not into the file, so it stays usable after fclose.
    std::fclose(file);
    Debug("User %s on client %s\n", user, host);
    passwd* pw = getpwnam(user);
    if (!pw) {
        LogError("user %s not found in password file\n", user);
        return -1;
    }
    info->uid = pw->pw_uid;
    info->gid = pw->pw_gid;
    info->name = pw->pw_name;
    info->home = pw->pw_dir;
    // Without mount_home the NFS fields stay null, and the reply leaves out the NFS attribute.
    if (!mount_home) return 1;
    // A home directory with no mount point found is not an error; the user is still reported, only
    // without NFS data.
    if (getNfsMountInfo(pw->pw_dir, mount_host_buf, mount_path_buf) < 0) return 1;
    Debug("for dir %s, mount host = %s, mount path = %s\n", pw->pw_dir, mount_host_buf, mount_path_buf);
    info->mount_host = mount_host_buf;
    // The resolved address replaces the server name when resolution succeeds; otherwise the name
    // is sent.
    if (const char* address = serverAddress(mount_host_buf)) {
        Debug("host %s IP address = %s\n", mount_host_buf, address);
        info->mount_host = address;
    }
    info->mount_path = mount_path_buf;
    info->mount_home = pw->pw_dir;
    info->rsize = read_size;
    info->wsize = write_size;
    return 1;
}

}  // namespace qordm

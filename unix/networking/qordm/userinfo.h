// Who is logged in at a terminal: the per-terminal file, the password
// entry and the NFS location of the home directory.
#pragma once

#include <cstdint>
#include <cstdio>

namespace qordm {

// The result of one lookup.  Its strings point into the password entry and
// into static buffers of the lookup, valid until the next lookup.
struct UserInfoRec {
    uint32_t uid;
    uint32_t gid;
    const char* name;
    const char* home;
    const char* mount_host;  // file server; null: no NFS location
    const char* mount_path;  // exported path plus the rest of the home
    const char* mount_home;  // the home directory as the password entry has it
    int rsize;
    int wsize;
};

constexpr int kPathMax = 1024;  // characters of a path, without the NUL

// 1 found, 0 no per-terminal file, -1 lookup failed.
int GetUserInfo(const char* host, UserInfoRec* info);

// The per-terminal file of host, trying ever shorter domain names.
FILE* openClientFile(const char* host);

// Value of the first "name=" line of the file, or null.
char* getVariable(FILE* file, const char* name);

// 1 when host holds only digits and dots.
int nameIsIP(const char* host);

// Whether a host name may name a file in the per-terminal directory.
bool HostNameIsFileName(const char* host);

// 0 with the NFS server and server path of dir, -1 when none was found.
int getNfsMountInfo(const char* dir, char* host, char* path);

// 0 with the canonical form of an absolute path in out (kPathMax + 1
// bytes), -1 on failure.
int AbsolutePath(const char* path, char* out);

}  // namespace qordm

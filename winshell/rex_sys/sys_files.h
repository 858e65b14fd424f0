// Files, directories and disks as the Windows side knows them, over POSIX
// calls. Paths are in drive form (C: is "/"). Sharing is exclusive through
// flock: a file opened "without sharing" refuses a second such open.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "winshell/rex_sys/sys_result.h"

namespace rexsys {

SysError RenameNoReplace(std::string_view from, std::string_view to);
SysError RemoveFile(std::string_view path);
SysError RemoveDirectory(std::string_view path);
SysError MakeDirectory(std::string_view path);
// write: write access; otherwise existence.
SysError Access(std::string_view path, bool write);
// true for an existing directory (links followed).
bool IsDirectory(std::string_view path);

// The current directory in drive form.
SysError CurrentDirectory(std::string* out);
// A name "dir\<prefix><number>" that names no file yet.
SysError TemporaryName(std::string_view dir, std::string_view prefix, std::string* out);
// The account name of the process's user.
SysError ProcessUserName(std::string* out);
// Opens an existing file for reading and writing without sharing and sets
// its end at `length`.
SysError TruncateExisting(std::string_view path, int64_t length);

struct DiskSpace {
    uint32_t sectors_per_cluster = 0;
    uint32_t bytes_per_sector = 0;
    uint32_t free_clusters = 0;
    uint32_t total_clusters = 0;
};
// The free space of the file system holding `path` (statvfs of the path
// itself), with clusters doubled in size while the counts pass 32 bits.
SysError DiskFree(std::string_view path, DiskSpace* out);

struct FileStatus {
    uint32_t dev = 0, ino = 0, mode = 0;
    int32_t nlink = 0, uid = 0, gid = 0;
    uint32_t rdev = 0, size = 0, atime = 0, mtime = 0, ctime = 0;
};
SysError StatPath(std::string_view path, FileStatus* out);

enum class FileAccess { Read, Write, ReadWrite, NoAccess };
enum class FileCreation { OpenExisting, OpenAlways, TruncateExisting, CreateAlways };

// One open regular file, unshared. FIFOs, devices and directories are
// refused (access denied).
class SysFile {
public:
    SysFile() = default;
    ~SysFile() { Close(); }
    SysFile(const SysFile&) = delete;
    SysFile& operator=(const SysFile&) = delete;

    SysError Open(std::string_view path, FileAccess access, FileCreation creation);
    bool IsOpen() const { return fd_ >= 0; }
    // Reads up to `count` bytes at the position; *got 0 at the end.
    SysError Read(void* buffer, std::size_t count, std::size_t* got);
    SysError Write(const void* buffer, std::size_t count, std::size_t* put);
    SysError Seek(int64_t position, int64_t* now);
    int64_t Position() const;
    SysError SetEnd();  // the file ends at the position
    SysError Flush();
    SysError Close();
    uint64_t Size() const;

private:
    int fd_ = -1;
    bool can_read_ = false, can_write_ = false;
};

// A directory listing: every entry of the directory, "." and ".." too.
class SysFind {
public:
    SysFind() = default;
    ~SysFind() { Close(); }
    SysFind(const SysFind&) = delete;
    SysFind& operator=(const SysFind&) = delete;

    // Starts the listing of `dir` (in drive form); the first entry comes
    // with the first Next.
    SysError Start(std::string_view dir);
    // The next entry's name; the Win32 "no more files" at the end.
    SysError Next(std::string* name);
    void Close();
    bool Active() const { return dir_ != nullptr; }

private:
    DIR* dir_ = nullptr;
};

}  // namespace rexsys

/*
 * Carries out file, directory and system queries for the Windows side on Linux. Each call turns
 * its drive-letter path into a POSIX path, runs the system call and reports failure as a SysError,
 * mostly built from errno. SysFile holds one descriptor under an exclusive advisory lock and
 * records whether it may read or write. Calls on a SysFile that is not open return EBADF. SysFind
 * walks one directory: Start, then Next until it reports no more files, then Close.
 */
#include "winshell/rex_sys/sys_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "winshell/rex_sys/sys_paths.h"

namespace rexsys {

namespace {

// Converts the path; an unknown drive is path-not-found.
#define REX_POSIX_PATH(var, path) \
    std::string var;              \
    if (!ToPosixPath(path, &var)) return PathNotFound();

// Must be called right after the failing call, before anything else can change errno.
SysError Errno() { return SysError::FromErrno(errno); }

}  // namespace

SysError RenameNoReplace(std::string_view from, std::string_view to) {
    REX_POSIX_PATH(a, from);
    REX_POSIX_PATH(b, to);
    // RENAME_NOREPLACE makes the existence check and the rename one step; an existing target fails
    // with EEXIST.
    if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) != 0) return Errno();
    return SysError::Ok();
}

SysError RemoveFile(std::string_view path) {
    REX_POSIX_PATH(p, path);
    struct stat st {};
    // The runtime refuses to delete a directory as a file.
    if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return SysError::FromErrno(EACCES);
    // lstat does not follow links, so a link to a directory is unlinked like a file. If lstat
    // fails, the error is left for unlink to report.
    if (unlink(p.c_str()) != 0) return Errno();
    return SysError::Ok();
}

SysError RemoveDirectory(std::string_view path) {
    REX_POSIX_PATH(p, path);
    if (rmdir(p.c_str()) != 0) return Errno();
    return SysError::Ok();
}

SysError MakeDirectory(std::string_view path) {
    REX_POSIX_PATH(p, path);
    if (mkdir(p.c_str(), 0777) != 0) return Errno();
    return SysError::Ok();
}

SysError Access(std::string_view path, bool write) {
    REX_POSIX_PATH(p, path);
    // Without write, only existence is tested, not read permission.
    if (access(p.c_str(), write ? W_OK : F_OK) != 0) return Errno();
    return SysError::Ok();
}

bool IsDirectory(std::string_view path) {
    std::string p;
    if (!ToPosixPath(path, &p)) return false;
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

SysError CurrentDirectory(std::string* out) {
    std::vector<char> buffer(PATH_MAX + 1);
    // A working directory longer than the buffer fails with ERANGE.
    if (!getcwd(buffer.data(), buffer.size())) return Errno();
    *out = ToDrivePath(buffer.data());
    return SysError::Ok();
}

SysError TemporaryName(std::string_view dir, std::string_view prefix, std::string* out) {
    REX_POSIX_PATH(p, dir);
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) return Errno();
    if (!S_ISDIR(st.st_mode)) return SysError::FromErrno(ENOTDIR);
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint32_t number = 0;
        if (getrandom(&number, sizeof number, 0) != sizeof number) return Errno();
        // The name is the prefix followed by up to eight decimal digits: 1234567890 gives
        // 34567890.
        std::string name = std::string(prefix) + std::to_string(number % 100000000u);
        std::string candidate = p;
        if (candidate.empty() || candidate.back() != '/') candidate += '/';
        candidate += name;
        // Any lstat outcome other than ENOENT, including other errors, counts as taken and draws a
        // new number. The name is returned without creating the file, and after 100 draws the
        // result is EEXIST.
        if (lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) {
            *out = std::string(dir);
            // The returned path is built from the caller's dir, not the POSIX form, with a
            // backslash added when dir lacks a separator.
            if (out->empty() || (out->back() != '\\' && out->back() != '/')) *out += '\\';
            *out += name;
            return SysError::Ok();
        }
    }
    return SysError::FromErrno(EEXIST);
}

SysError ProcessUserName(std::string* out) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {
    }, *found = nullptr;
    int rc = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
    // getpwuid_r returns its error number rather than setting errno. A null result with 0 means
    // there is no entry for the user.
    if (rc != 0) return SysError::FromErrno(rc);
    if (!found) return SysError::FromErrno(ENOENT);
    *out = entry.pw_name;
    return SysError::Ok();
}

SysError TruncateExisting(std::string_view path, int64_t length) {
    SysFile file;
    if (SysError e = file.Open(path, FileAccess::ReadWrite, FileCreation::OpenExisting)) return e;
    int64_t now = 0;
    if (SysError e = file.Seek(length, &now)) return e;
    // The end is set at the position sought to, so a length past the end grows the file with
    // zeros.
    if (SysError e = file.SetEnd()) return e;
    return file.Close();
}

SysError DiskFree(std::string_view path, DiskSpace* out) {
    REX_POSIX_PATH(p, path);
    struct statvfs vfs {};
    if (statvfs(p.c_str(), &vfs) != 0) return Errno();
    uint64_t cluster = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    uint64_t total = vfs.f_blocks, free = vfs.f_bavail;
    // Doubles the cluster until the count fits in 32 bits: 2^32 blocks of 4096 bytes become 2^31
    // clusters of 8192, reported as 16 sectors of 512.
    while (total > UINT32_MAX && cluster <= UINT32_MAX / 2) {
        cluster *= 2;
        total /= 2;
        free /= 2;
    }
    if (total > UINT32_MAX) total = UINT32_MAX;
    if (free > total) free = total;
    // Clusters of 512-byte sectors where the size allows.
    out->bytes_per_sector = cluster % 512 == 0 ? 512 : static_cast<uint32_t>(cluster);
    out->sectors_per_cluster = static_cast<uint32_t>(cluster / out->bytes_per_sector);
    out->total_clusters = static_cast<uint32_t>(total);
    out->free_clusters = static_cast<uint32_t>(free);
    return SysError::Ok();
}

SysError StatPath(std::string_view path, FileStatus* out) {
    REX_POSIX_PATH(p, path);
    struct stat st {};
    if (stat(p.c_str(), &st) != 0) return Errno();
    out->dev = 2;  // the drive number of C:
    // The casts keep only the low 16 bits of the inode, mode, link count and ids, and the size
    // modulo 2^32.
    out->ino = static_cast<uint16_t>(st.st_ino);
    out->mode = static_cast<uint16_t>(st.st_mode);
    out->nlink = static_cast<int16_t>(st.st_nlink);
    out->uid = static_cast<int16_t>(st.st_uid);
    out->gid = static_cast<int16_t>(st.st_gid);
    out->rdev = 2;
    out->size = static_cast<uint32_t>(st.st_size);
    out->atime = static_cast<uint32_t>(st.st_atime);
    out->mtime = static_cast<uint32_t>(st.st_mtime);
    out->ctime = static_cast<uint32_t>(st.st_ctime);
    return SysError::Ok();
}

SysError SysFile::Open(std::string_view path, FileAccess access, FileCreation creation) {
    // Releases any descriptor and lock this object already holds.
    Close();
    REX_POSIX_PATH(p, path);
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    switch (access) {
    case FileAccess::Read: flags |= O_RDONLY; break;
    case FileAccess::Write: flags |= O_WRONLY; break;
    case FileAccess::ReadWrite: flags |= O_RDWR; break;
    // NoAccess opens the file for reading, but below it is granted neither reading nor writing.
    case FileAccess::NoAccess: flags |= O_RDONLY; break;
    }
    if (creation == FileCreation::OpenAlways || creation == FileCreation::CreateAlways) flags |= O_CREAT;
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
    int fd = open(p.c_str(), flags, 0666);
    if (fd < 0) return Errno();
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        // A failed fstat leaves st zeroed and reports EACCES. A FIFO, a device or any other
        // non-regular file also gives EACCES.
        return SysError::FromErrno(S_ISDIR(st.st_mode) ? EISDIR : EACCES);
    }
    // The lock only stops other openers that also take one, and it lasts until the descriptor is
    // closed.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        close(fd);
        return SysError::FromErrno(e == EWOULDBLOCK ? EWOULDBLOCK : e);
    }
    // Truncation only once the file is known to be ours alone.
    if ((creation == FileCreation::TruncateExisting || creation == FileCreation::CreateAlways) &&
        ftruncate(fd, 0) != 0) {
        int e = errno;
        close(fd);
        return SysError::FromErrno(e);
    }
    // Cleared so that reads and writes block normally.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    can_read_ = access == FileAccess::Read || access == FileAccess::ReadWrite;
    can_write_ = access == FileAccess::Write || access == FileAccess::ReadWrite;
    return SysError::Ok();
}

SysError SysFile::Read(void* buffer, std::size_t count, std::size_t* got) {
    *got = 0;
    if (fd_ < 0) return SysError::FromErrno(EBADF);
    if (!can_read_) return SysError::FromErrno(EACCES);
    ssize_t n;
    do {
        n = read(fd_, buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Errno();
    *got = static_cast<std::size_t>(n);
    return SysError::Ok();
}

SysError SysFile::Write(const void* buffer, std::size_t count, std::size_t* put) {
    *put = 0;
    if (fd_ < 0) return SysError::FromErrno(EBADF);
    if (!can_write_) return SysError::FromErrno(EACCES);
    const char* at = static_cast<const char*>(buffer);
    while (*put < count) {
        ssize_t n = write(fd_, at + *put, count - *put);
        if (n < 0 && errno == EINTR) continue;
        // A write that takes no bytes counts as a full disk. *put keeps the count written before a
        // failure.
        if (n <= 0) return n < 0 ? Errno() : SysError::FromErrno(ENOSPC);
        *put += static_cast<std::size_t>(n);
    }
    return SysError::Ok();
}

SysError SysFile::Seek(int64_t position, int64_t* now) {
    if (fd_ < 0) return SysError::FromErrno(EBADF);
    // 22 is the runtime's EINVAL number, paired here with the Win32 negative-seek code.
    if (position < 0) return {22, kErrorNegativeSeek};
    off_t at = lseek(fd_, position, SEEK_SET);
    if (at < 0) return Errno();
    *now = at;
    return SysError::Ok();
}

int64_t SysFile::Position() const { return fd_ < 0 ? -1 : lseek(fd_, 0, SEEK_CUR); }

SysError SysFile::SetEnd() {
    if (fd_ < 0) return SysError::FromErrno(EBADF);
    if (!can_write_) return SysError::FromErrno(EACCES);
    if (ftruncate(fd_, lseek(fd_, 0, SEEK_CUR)) != 0) return Errno();
    return SysError::Ok();
}

SysError SysFile::Flush() {
    if (fd_ < 0) return SysError::FromErrno(EBADF);
    // EINVAL means the file cannot be synced, and that is not reported as a failure.
    if (fsync(fd_) != 0 && errno != EINVAL) return Errno();
    return SysError::Ok();
}

SysError SysFile::Close() {
    if (fd_ < 0) return SysError::Ok();
    int rc = close(fd_);
    // Cleared before the check, so the descriptor is never closed twice. On Linux it is released
    // even when close reports EINTR.
    fd_ = -1;
    return rc == 0 || errno == EINTR ? SysError::Ok() : Errno();
}

uint64_t SysFile::Size() const {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

SysError SysFind::Start(std::string_view dir) {
    Close();
    REX_POSIX_PATH(p, dir);
    if (p.empty()) p = ".";
    int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Errno();
    // On success the stream owns the descriptor and closedir closes it; on failure the descriptor
    // is closed here.
    dir_ = fdopendir(fd);
    if (!dir_) {
        int e = errno;
        close(fd);
        return SysError::FromErrno(e);
    }
    return SysError::Ok();
}

SysError SysFind::Next(std::string* name) {
    if (!dir_) return {9, kErrorInvalidHandle};
    // Cleared so that a null from readdir can tell the end (errno still 0) from an error.
    errno = 0;
    struct dirent* entry = readdir(dir_);
    if (!entry) return errno ? Errno() : SysError{2, kErrorNoMoreFiles};
    *name = entry->d_name;
    return SysError::Ok();
}

void SysFind::Close() {
    if (dir_) closedir(dir_);
    dir_ = nullptr;
}

}  // namespace rexsys

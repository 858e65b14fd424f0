/*
 * Writes and ends terminal-line entries in a utmpx file chosen by the caller. open_file selects
 * that file with utmpxname and rewinds it, and it must come before any search or write. Each
 * public call then closes the file with endutxent whatever the outcome. login_line and login_id
 * derive the record's line and id fields from a terminal path.
 */
#include "platform/login_records.h"

#include <sys/time.h>
#include <utmpx.h>

#include <cerrno>
#include <cstring>

namespace qorplatform {

namespace {

template <std::size_t N>
void copy_field(char (&field)[N], const char* text) {
    // The field is zeroed first, so text shorter than the field leaves zero bytes after it rather
    // than stale ones.
    std::memset(field, 0, N);
    if (text) std::strncpy(field, text, N);  // the record's fields need no terminator
}

void stamp_now(struct utmpx& record) {
    struct timeval now;
    ::gettimeofday(&now, nullptr);
    // The values are cast to the record's own field types, which need not match those of struct
    // timeval.
    record.ut_tv.tv_sec = static_cast<decltype(record.ut_tv.tv_sec)>(now.tv_sec);
    record.ut_tv.tv_usec = static_cast<decltype(record.ut_tv.tv_usec)>(now.tv_usec);
}

bool open_file(const char* file, std::string* error) {
    if (::utmpxname(file) != 0) {
        if (error) *error = std::string(file) + ": " + std::strerror(errno);
        return false;
    }
    ::setutxent();
    return true;
}

}  // namespace

std::string login_line(const char* path) {
    std::string line = path ? path : "";
    // Only a leading "/dev/" is removed: "/dev/pts/3" becomes "pts/3", and a null path gives "".
    if (line.rfind("/dev/", 0) == 0) line.erase(0, 5);
    return line;
}

std::string login_id(const char* path) {
    std::string line = login_line(path);
    // For example, "pts/3" gives "ts/3", while "tty1" is kept whole.
    return line.size() > 4 ? line.substr(line.size() - 4) : line;
}

bool login_record_write(const char* file, const LoginEntry& entry, std::string* error) {
    if (!open_file(file, error)) return false;
    struct utmpx record;
    std::memset(&record, 0, sizeof record);
    record.ut_type = entry.type;
    record.ut_pid = entry.pid;
    copy_field(record.ut_user, entry.user);
    copy_field(record.ut_line, login_line(entry.line).c_str());
    copy_field(record.ut_id, login_id(entry.line).c_str());
    copy_field(record.ut_host, entry.host);
    stamp_now(record);
    // errno is cleared so that a failure which does not set it is reported as EIO and not as a
    // stale earlier error.
    errno = 0;
    bool written = ::pututxline(&record) != nullptr;
    // errno is saved before endutxent, which could overwrite it.
    int saved = errno;
    ::endutxent();
    if (!written && error) *error = std::string(file) + ": " + std::strerror(saved ? saved : EIO);
    return written;
}

bool login_record_end(const char* file, const char* line_path, std::string* error) {
    if (!open_file(file, error)) return false;
    struct utmpx key;
    std::memset(&key, 0, sizeof key);
    // The key sets only ut_line, which is the field getutxline matches on.
    copy_field(key.ut_line, login_line(line_path).c_str());
    struct utmpx* found = ::getutxline(&key);
    bool written = false;
    // When no entry is found, the reported error is ENOENT.
    int saved = ENOENT;
    if (found) {
        // found points at the library's own record storage, so a copy is changed and written back.
        struct utmpx record = *found;
        record.ut_type = DEAD_PROCESS;
        record.ut_exit.e_termination = 0;
        record.ut_exit.e_exit = 0;
        std::memset(record.ut_user, 0, sizeof record.ut_user);
        stamp_now(record);
        ::setutxent();
        errno = 0;
        written = ::pututxline(&record) != nullptr;
        saved = errno ? errno : EIO;
    }
    ::endutxent();
    if (!written && error) *error = std::string(file) + ": " + std::strerror(saved);
    return written;
}

}  // namespace qorplatform

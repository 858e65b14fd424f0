#pragma once
// Login records through glibc's utmpx calls on a file of the caller's choice
// (the system's file in production, a test file in tests).

#include <sys/types.h>

#include <string>

namespace qorplatform {

struct LoginEntry {
    short type;        // USER_PROCESS, LOGIN_PROCESS
    const char* user;  // login name (cut to the record's field)
    const char* line;  // terminal path; "/dev/" is left out of the record
    const char* host;  // may be null
    pid_t pid;
};

// The record's line and id for a terminal path: the path without "/dev/",
// and the last four characters of that line, as login programs derive them.
std::string login_line(const char* path);
std::string login_id(const char* path);

// Writes (or replaces) the entry of the terminal line. False with `error`
// filled when the file cannot be written.
bool login_record_write(const char* file, const LoginEntry& entry, std::string* error);

// Marks the entry of the terminal line dead (DEAD_PROCESS, exit status 0,
// time now). False with `error` when there is none or it cannot be written.
bool login_record_end(const char* file, const char* line_path, std::string* error);

}  // namespace qorplatform

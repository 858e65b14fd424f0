// Processes as the Windows side knows them, over posix_spawn and waitpid: a
// process started for the terminal is known by a handle that outlives the
// process (its exit code stays readable); detached programs are reaped as
// soon as they end. Every child starts with the signal mask the program was
// started with and SIGPIPE at its default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "winshell/rex_sys/sys_result.h"

namespace rexsys {

constexpr uint32_t kStillActive = 259;  // exit code of a running process
constexpr uint32_t kWaitObject0 = 0;    // the process has ended
constexpr uint32_t kWaitTimeout = 258;  // still running when only looked at

using ProcessHandle = uint32_t;  // never 0

// Splits a command line into words by the Windows runtime's rules: blanks
// and tabs separate words; double quotes group; 2n backslashes before a
// quote give n backslashes and the quote opens or closes a group, 2n+1
// give n and a literal quote; other backslashes are literal; "" inside a
// group is a literal quote. The first word (the program) ends at the next
// blank outside quotes and takes no backslash rules.
std::vector<std::string> SplitCommandLine(std::string_view command_line);

// Starts `argv` detached with the environment `env` ("name=value"): by the
// path itself when `search` is false, else searched along PATH. Drive-form
// program paths, and HOME in the environment, are turned into POSIX paths.
// The error says why the program could not be started (exec failures
// included).
SysError SpawnDetached(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool search);

// Starts the program named by the command line's first word (searched along
// PATH when it has no separator) with the line's words as its arguments.
SysError CreateProcess(std::string_view command_line, const std::vector<std::string>& env, ProcessHandle* handle);

// Waits for the process (or only looks when `look_only`), then gives its
// exit code: the exit status, 128 + n after signal n, kStillActive while it
// runs; `wait_result` is kWaitObject0 or kWaitTimeout.
SysError WaitProcess(ProcessHandle handle, bool look_only, uint32_t* exit_code, uint32_t* wait_result);

// Runs `command` through /bin/sh -c and waits for it; the status it gives
// is of no interest to the caller.
SysError RunSystem(std::string_view command, const std::vector<std::string>& env);

// Reaps the detached programs that have ended.
void ReapDetached();

}  // namespace rexsys

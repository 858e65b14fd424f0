// Log lines of the daemon: "info: " and "error: " lines and perror lines on
// standard error, trace lines on standard output when debugging.
#pragma once

namespace qordm {

// Sends standard error to `file` (null: leave it where it is).
void InitErrorLog(const char* file);

void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogPerror(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qordm

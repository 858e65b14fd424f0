/*
 * Writes each message as one line to up to three sinks, each gated both by the call's destinations
 * and by the open-sink bits in logstat; syslog and the file are also filtered by level. A message
 * is built in two passes. First the level name and the caller's format are copied into a new
 * format, with "%m" replaced by the escaped error text and any directive cut by the size bound
 * dropped. Then vsnprintf fills in the arguments. log_start and log_stop open and close sinks and
 * log their own start and stop. errno is preserved across each call, and levels 0 to 2 end the
 * program.
 */
#include "shared/clients1/qorcon/logger.h"

#include <pwd.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "shared/clients1/qorcon/io.h"
#include "shared/clients1/qorcon/terminate.h"
#include "shared/clients1/qorcon/version.h"
#include "shared/lib/io/write_parts.h"

namespace qorcon {

namespace {

// loglvls and lognums are parallel tables, where a level's index equals its number.
const char* const loglvls[] = {"EMERG", "ALERT", "CRIT", "ERR", "WARNING", "NOTICE", "INFO", "DEBUG", "NONE"};
const int lognums[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr int nlevel = 9;

// The format with "%m" expanded may take at most this many bytes.
constexpr std::size_t kFormatMax = 1024;

// Only standard error is open at first; log_start adds syslog and the file.
int logstat = TO_STDERR;
int logfd = -1;
int fileloglvl = kLevelDebug;
int sysloglvl = kLevelNone;
char ident[64];
const char* program_name = "qorcon";

bool sink_takes(int sink, int destinations, int level) {
    if (!(destinations & sink) || !(logstat & sink)) return false;
    if (sink == TO_SYSLOG) return level <= sysloglvl;
    if (sink == TO_FILE) return level <= fileloglvl;
    return true;
}

// Appends `text` to the format under construction, doubling every '%' so
// that an error text is copied in and never read as a directive.
void append_literal(char* out, std::size_t& used, const char* text) {
    // The bound keeps room for a doubled '%' and the terminator.
    for (; *text && used + 2 < kFormatMax; ++text) {
        if (*text == '%') out[used++] = '%';
        out[used++] = *text;
    }
}

// A format cut at its bound must not end inside a directive.
void drop_partial_directive(char* format) {
    // "%%" pairs are skipped. A directive is scanned to its conversion letter, and if the string
    // ends first it is cut at its '%': "x=%-5" becomes "x=".
    for (std::size_t i = 0; format[i]; ++i) {
        if (format[i] != '%') continue;
        if (format[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (format[j] && !std::strchr("diouxXeEfFgGaAcsp", format[j])) ++j;
        if (!format[j]) {
            format[i] = '\0';
            return;
        }
        i = j;
    }
}

void write_sink(int sink, int fd, const char* text, std::size_t length) {
    // The failed sink is cleared from logstat before the failure is reported, so the report goes
    // to the other sinks and cannot recurse into this one.
    if (qorio::write_all(fd, text, length, qorio::Via::write)) return;
    logstat &= ~sink;
    if (sink == TO_FILE)
        logger(TO_ALL, 3, "Write failed to log file: %m");
    else
        logger(TO_ALL, 3, "Write failed to stderr %m");
}

void user_name(uid_t uid, char* out, std::size_t size) {
    struct passwd entry, *found = nullptr;
    char buffer[1024];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) != 0 || !found) {
        std::snprintf(out, size, "UNKNOWN");
        return;
    }
    std::snprintf(out, size, "%.13s", found->pw_name);
}

}  // namespace

void logger(int destinations, int level, const char* format, ...) {
    // Saved first because "%m" needs it and the writes may change it; it is restored at the end.
    const int saved_errno = errno;
    const bool any = sink_takes(TO_SYSLOG, destinations, level) || sink_takes(TO_FILE, destinations, level) ||
                     sink_takes(TO_STDERR, destinations, level);
    if (any) {
        char expanded[kFormatMax];
        std::size_t used = 0;
        append_literal(expanded, used, log_itoa(level));
        append_literal(expanded, used, ": ");
        const char* error_text = std::strerror(saved_errno);
        for (const char* p = format; *p && used + 2 < kFormatMax; ++p) {
            if (p[0] == '%' && p[1] == 'm') {
                append_literal(expanded, used, error_text);
                ++p;
            } else if (p[0] == '%' && p[1] == '%') {
                // "%%" is copied as a pair, so "%%m" stays a literal percent sign followed by m
                // rather than error text.
                expanded[used++] = *p++;
                expanded[used++] = *p;
            } else {
                expanded[used++] = *p;
            }
        }
        expanded[used] = '\0';
        drop_partial_directive(expanded);
        std::strcat(expanded, "\n");

        char line[kLogLineMax + 1];
        va_list values;
        va_start(values, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The error text was escaped earlier, so only the caller's own directives consume
        // arguments.
        int length = std::vsnprintf(line, sizeof line, expanded, values);
#pragma GCC diagnostic pop
        va_end(values);
        if (length < 0) {
            length = 0;
            line[0] = '\0';
        }
        // A longer line is cut to kLogLineMax and its last byte becomes a newline: 3000 bytes
        // become 2047, with line[2046] = '\n'.
        if (length > kLogLineMax) {
            length = kLogLineMax;
            line[length - 1] = '\n';
        }
        // Standard error gets the line without the "LEVEL: " prefix, for example the 5 bytes of
        // "ERR: ".
        std::size_t prefix = std::strlen(log_itoa(level)) + 2;
        if (sink_takes(TO_SYSLOG, destinations, level)) ::syslog(level, "%s", line);
        if (sink_takes(TO_FILE, destinations, level))
            write_sink(TO_FILE, logfd, line, static_cast<std::size_t>(length));
        if (sink_takes(TO_STDERR, destinations, level) && static_cast<std::size_t>(length) >= prefix)
            write_sink(TO_STDERR, 2, line + prefix, static_cast<std::size_t>(length) - prefix);
    }
    // Runs even when no sink took the message.
    if (level <= 2) terminate(-1);
    errno = saved_errno;
}

int log_start(int destinations, int level, const char* file, const char* program) {
    if (!program) program = program_name;
    const char* base = std::strrchr(program, '/');
    char identity[sizeof ident];
    std::snprintf(identity, sizeof identity, "%s", base ? base + 1 : program);
    char user[16], effective[16];
    user_name(::getuid(), user, sizeof user);
    user_name(::geteuid(), effective, sizeof effective);

    if ((destinations & TO_SYSLOG) && !(logstat & TO_SYSLOG)) {
        // openlog keeps the pointer it is given, so the name is copied into static storage.
        std::memcpy(ident, identity, sizeof ident);  // the system log keeps the pointer
        ::openlog(ident, LOG_PID, LOG_LOCAL1);
        ::setlogmask(LOG_UPTO(level));
        sysloglvl = level;
        logstat |= TO_SYSLOG;
        // The TO_SYSLOG bit is set before this call, so the start line reaches the newly opened
        // log.
        logger(TO_SYSLOG, kLevelNotice, "Version: %s started by: %s as %s", qorversion, user, effective);
    }
    if ((destinations & TO_FILE) && !(logstat & TO_FILE)) {
        int fd = open_own_file(file, 0644);
        // An existing log file is truncated.
        if (fd < 0 || ::ftruncate(fd, 0) != 0) {
            int saved = errno;
            if (fd >= 0) ::close(fd);
            errno = saved;
            logger(TO_ALL, 4, "Open failed for log file: %s: %m", file);
            return -1;
        }
        logfd = fd;
        logstat |= TO_FILE;
        fileloglvl = level;
        logger(TO_LOGS, kLevelNotice, "Logging for %s %s started by: %s to file: %s", identity, qorversion, user, file);
    }
    return 1;
}

int log_stop(int destinations) {
    if ((destinations & TO_SYSLOG) && (logstat & TO_SYSLOG)) {
        // Logged before the bit is cleared, so the closing sink still receives the message.
        logger(TO_LOGS, 6, "Syslogging terminated for: %s", program_name);
        logstat &= ~TO_SYSLOG;
        sysloglvl = kLevelNone;
        ::closelog();
    }
    if ((destinations & TO_FILE) && (logstat & TO_FILE)) {
        logger(TO_LOGS, 6, "Logging to file terminated for: %s", program_name);
        logstat &= ~TO_FILE;
        int fd = logfd;
        // logfd is cleared before close, so the failure message below cannot be written to the
        // closed descriptor.
        logfd = -1;
        if (::close(fd) != 0) {
            logger(TO_ALL, 4, "Log file close failed: %m");
            return -1;
        }
    }
    if ((destinations & TO_STDERR) && (logstat & TO_STDERR)) {
        logger(TO_LOGS, 6, "Logging to stderr terminated for: %s", program_name);
        logstat &= ~TO_STDERR;
        // Descriptor 2 gets /dev/null rather than staying free, so that no
        // file opened later takes it and receives stray error output.
        if (!put_null_on(2, 0)) {
            logger(TO_ALL, 4, "Stderr close failed: %m");
            return -1;
        }
    }
    return 1;
}

int log_atoi(const char* name) {
    for (int i = 0; i < nlevel; ++i)
        if (::strcasecmp(name, loglvls[i]) == 0) return lognums[i];
    return -1;
}

const char* log_itoa(int level) {
    for (int i = 0; i < nlevel; ++i)
        if (lognums[i] == level) return loglvls[i];
    // A number outside 0 to 8 gives an empty name.
    return "";
}

void log_set_program(const char* name) { program_name = name; }
int log_open_sinks() { return logstat; }
int log_file_level() { return fileloglvl; }
void log_set_file_level(int level) { fileloglvl = level; }

}  // namespace qorcon

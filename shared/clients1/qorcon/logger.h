// The relay's logger: one line per message to up to three sinks (the system
// log under facility LOCAL1, a log file, standard error), each with its own
// filter. A message at CRIT or worse ends the program.
#pragma once

namespace qorcon {

// Sink bits, for the destinations of a call and for the open sinks.
enum LogSink : int {
    TO_SYSLOG = 1,
    TO_FILE = 2,
    TO_STDERR = 4,
    TO_LOGS = TO_SYSLOG | TO_FILE,
    TO_ALL = TO_SYSLOG | TO_FILE | TO_STDERR,
};

// Levels are the system log's priorities 0 (EMERG) to 7 (DEBUG); 8 is NONE.
constexpr int kLevelNone = 8;
constexpr int kLevelNotice = 5;
constexpr int kLevelDebug = 7;

// The longest finished line, line end included.
constexpr int kLogLineMax = 2047;

// Formats one line and writes it to every requested sink that is open and
// takes the level. "%m" stands for the error text of errno at the call.
// Levels 0 to 2 end the program through terminate(-1) afterwards.
void logger(int destinations, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Opens the system log and/or the file sink; -1 when the file cannot be opened.
int log_start(int destinations, int level, const char* file, const char* program);
// Closes the requested sinks; -1 when closing one fails.
int log_stop(int destinations);

// Level name to number (case-insensitive), -1 when unknown; and back, an
// empty name for numbers outside 0 to 8.
int log_atoi(const char* name);
const char* log_itoa(int level);

// The name reported when sinks stop.
void log_set_program(const char* name);

// Open sinks and the file sink's level, for the signal actions.
int log_open_sinks();
int log_file_level();
void log_set_file_level(int level);

}  // namespace qorcon

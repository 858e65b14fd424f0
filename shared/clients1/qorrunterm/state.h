#pragma once
// Program-wide settings of qorrunterm: its personality, its options and
// the command-line translation, set at start-up and read by the TELNET
// server. The connection's own state is a record of its own
// (connection.h).

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdio>

namespace qorrunterm {

// ---- start-up and personality
inline constexpr std::size_t kHostNameSize = 257;

extern const char* progname;  // argv[0] as typed
extern const char* basename;  // progname after its last '/'; prefix of every message
extern int fork_shell;        // 1: runner personality, 0: daemon
extern uid_t real_uid;
extern gid_t real_gid;
extern int debug;  // not 0: debug lines are written to dbg
extern FILE* dbg;
extern int dbg_fd;
extern int devnull_fd;
extern char host_name[kHostNameSize];
extern char host_ip_name[kHostNameSize];
extern const char* rsh_ourname;
extern char rsh_locport[12];
extern int locport;
extern int foreground;
extern struct termios stdinbuf;
extern const char* timer_name;
extern int timer_len;
extern int hostinfo;
extern int keepalive;
extern int registerd_host_only;
extern int utmp_len;
extern int diagnostic;

// Trace bits of -D.
inline constexpr int kTraceReport = 0x01;
inline constexpr int kTraceExercise = 0x02;
inline constexpr int kTraceNetData = 0x04;
inline constexpr int kTracePtyData = 0x08;
inline constexpr int kTraceOptions = 0x10;

// ---- command-line translation
extern char** rsh_argv;
extern int rsh_cur;
extern int rsh_argv_max;
extern const char* rsh_display;
extern char* rsh_hostname;
extern const char* rsh_appname;
extern char** loc_argv;
extern int ls_flag;
extern int ignore_utmp;
extern int set_term;
extern char dbg_file[65];

}  // namespace qorrunterm

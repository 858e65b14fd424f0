#pragma once
// Program-wide state of qorrunterm, shared by start-up, the command-line
// translation and the TELNET server. One process, one thread: plain
// variables, as the server's parts read and write them in turn.

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdio>

namespace qorrunterm {

// ---- start-up and personality
inline constexpr std::size_t kHostNameSize = 257;

extern const char *progname;   // argv[0] as typed
extern const char *basename;   // progname after its last '/'; prefix of every message
extern int fork_shell;         // 1: runner personality, 0: daemon
extern uid_t real_uid;
extern gid_t real_gid;
extern int debug;              // not 0: debug lines are written to dbg
extern FILE *dbg;
extern int dbg_fd;
extern int devnull_fd;
extern char host_name[kHostNameSize];
extern char host_ip_name[kHostNameSize];
extern const char *rsh_ourname;
extern char rsh_locport[12];
extern int locport;
extern int foreground;
extern int sizepipe[2];        // read end, write end; -1 once closed
extern int use_sizepipe;
extern struct termios stdinbuf;
extern const char *timer_name;
extern int timer_len;
extern int hostinfo;
extern int keepalive;
extern int registerd_host_only;
extern int utmp_len;
extern int diagnostic;
extern int net;

// Trace bits of -D.
inline constexpr int kTraceReport = 0x01;
inline constexpr int kTraceExercise = 0x02;
inline constexpr int kTraceNetData = 0x04;
inline constexpr int kTracePtyData = 0x08;
inline constexpr int kTraceOptions = 0x10;

// ---- command-line translation
extern char **rsh_argv;
extern int rsh_cur;
extern int rsh_argv_max;
extern const char *rsh_display;
extern char *rsh_hostname;
extern const char *rsh_appname;
extern char **loc_argv;
extern int ls_flag;
extern int ignore_utmp;
extern int set_term;
extern char dbg_file[65];

// ---- buffers of the server (nominal size; output buffers have a slack
// behind it for short command and trace sequences). 8 KB rather than 1 KB:
// a fourth of the system calls per megabyte of session output.
inline constexpr std::size_t kBufSize = 8192;
inline constexpr std::size_t kSlack = 64;

extern unsigned char netibuf[kBufSize];
extern unsigned char *netip;
extern int ncc;
extern unsigned char netobuf[kBufSize + kSlack];
extern unsigned char *nfrontp, *nbackp, *neturg;
extern unsigned char ptyibuf[kBufSize];
extern unsigned char *ptyip;
extern int pcc;
extern unsigned char ptyibuf2[kBufSize];
extern unsigned char ptyobuf[kBufSize + kSlack];
extern unsigned char *pfrontp, *pbackp;
extern int SYNCHing;

// ---- connection
extern int pty;
extern char line[64];           // slave path
extern char remote_host_name[kHostNameSize];
extern pid_t child_pid;         // the slave-side process, 0 before the fork
extern int child_pipe[2];       // self-pipe written when SIGCHLD arrives

}  // namespace qorrunterm

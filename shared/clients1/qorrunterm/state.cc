/*
 * Holds the program-wide settings declared in state.h with their start-up values; qorrunterm_main
 * and the option parsing overwrite them before the TELNET server reads them.
 */
#include "shared/clients1/qorrunterm/state.h"

#include <cstring>

namespace qorrunterm {

const char* progname = "qorrunterm";
const char* basename = "qorrunterm";
int fork_shell = 0;
uid_t real_uid = 0;
gid_t real_gid = 0;
int debug = 0;
FILE* dbg = nullptr;
int dbg_fd = 2;
int devnull_fd = -1;
char host_name[kHostNameSize];
char host_ip_name[kHostNameSize];
// Points at host_name until resolve_own_name may switch it to host_ip_name.
const char* rsh_ourname = host_name;
char rsh_locport[12];
int locport = 0;
int foreground = 0;
struct termios stdinbuf;
const char* timer_name = nullptr;
// Stays at -1 until start_step_timer first runs.
int timer_len = -1;
int hostinfo = 1;
int keepalive = 1;
int registerd_host_only = 0;
int utmp_len = 0;
int diagnostic = 0;

char** rsh_argv = nullptr;
int rsh_cur = 0;
int rsh_argv_max = 0;
const char* rsh_display = nullptr;
char* rsh_hostname = nullptr;
const char* rsh_appname = nullptr;
char** loc_argv = nullptr;
int ls_flag = 0;
int ignore_utmp = 0;
int set_term = 1;
char dbg_file[65];

}  // namespace qorrunterm

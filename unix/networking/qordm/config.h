// Run-time settings of the user-information daemon, set from the command
// line at start-up and read everywhere else.
#pragma once

namespace qordm {

extern int debug_level;          // > 0: trace lines; != 0: no root check, no detach
extern bool daemon_mode;         // detach from the terminal at start
extern int request_port;         // TCP port of the listening socket
extern const char* logfile;      // file that receives standard error, or null
extern int max_idletime;         // seconds a silent client is kept
extern bool mount_home;          // look up the NFS location of home directories
extern bool use_tcpnfs;          // add "transport=tcp" to the NFS location
extern int read_size;            // "rsize" option of the NFS location when not 0
extern int write_size;           // "wsize" option of the NFS location when not 0
extern bool no_sym_mount;        // compare mount points only literally
extern const char* logdir;       // directory of the per-terminal files
extern const char* mount_table;  // mount table read for NFS locations

extern const char* qorversion;

}  // namespace qordm

/*
 * Default values of the daemon's run-time settings. The per-terminal file directory and the mount
 * table path can be replaced at build time by defining QOR_XDM_DIR or QOR_MOUNT_TABLE.
 */
#include "unix/networking/qordm/config.h"

#ifndef QOR_XDM_DIR
#define QOR_XDM_DIR "/usr/lib/X11/qor/xdm"
#endif
#ifndef QOR_MOUNT_TABLE
#define QOR_MOUNT_TABLE "/proc/self/mounts"
#endif

namespace qordm {

int debug_level = 0;
bool daemon_mode = true;
int request_port = 677;
const char* logfile = nullptr;
int max_idletime = 120;
bool mount_home = true;
bool use_tcpnfs = false;
int read_size = 0;
int write_size = 0;
bool no_sym_mount = false;
const char* logdir = QOR_XDM_DIR;
const char* mount_table = QOR_MOUNT_TABLE;

const char* qorversion = "@(#)Orvane version 5.1.140.1 qordm";

}  // namespace qordm

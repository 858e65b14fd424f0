/*
 * Gives the program one exit path. Setup code records the spool link and the pid file through the
 * two registration functions. terminate() then logs the reason, detaches the spool path, unlinks
 * the pid file, calls log_stop for the syslog and file sinks and exits. Only the pointers are
 * kept, so the recorded strings must outlive any call to terminate().
 */
#include "shared/clients1/qorcon/terminate.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/spool_link.h"
#include "shared/clients1/qorcon/io.h"
#include "shared/clients1/qorcon/logger.h"

namespace qorcon {

namespace {

const char* spool_path = nullptr;  // print_dev: the attached spool path
const char* spool_target = nullptr;
const char* pid_path = nullptr;
dev_t pid_device = 0;
ino_t pid_inode = 0;
// Set by the first terminate(); a re-entry during clean-up exits at once with status 1.
bool terminating = false;

}  // namespace

void terminate_remove_spool(const char* path, const char* slave_name) {
    spool_path = path;
    spool_target = slave_name;
}

void terminate_remove_pidfile(const char* path, dev_t device, ino_t inode) {
    pid_path = path;
    pid_device = device;
    pid_inode = inode;
}

void terminate(int reason) {
    int status = 1;
    if (terminating) ::_exit(status);  // a fatal message during the clean-up
    terminating = true;
    switch (reason) {
    case 0:
        logger(TO_LOGS, 5, "Terminated normally by internal request");
        status = 0;
        break;
    case SIGHUP:
    case SIGINT:
    case SIGTERM:
        logger(TO_LOGS, 5, "Terminated by signal #%d", reason);
        status = 0;
        break;
    case -1: logger(TO_LOGS, 3, "Terminated internally by error"); break;
    default: logger(TO_LOGS, 3, "Terminated for unknown reason: %d", reason); break;
    }
    if (spool_path && qor_platform::spool_detach(spool_path, spool_target)) logger(TO_LOGS, 5, "Unlink %s", spool_path);
    // Unlinked only when is_own_file accepts the device and inode recorded for it.
    if (pid_path && is_own_file(pid_path, pid_device, pid_inode)) ::unlink(pid_path);
    log_stop(TO_SYSLOG | TO_FILE);
    std::exit(status);
}

}  // namespace qorcon

// qorcon: relays a byte stream between a pseudo-terminal (or standard
// input) and a TCP port of a terminal. Started under a name ending in "d"
// it runs as a daemon.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "shared/clients1/qorcon/connect.h"
#include "shared/clients1/qorcon/io.h"
#include "shared/clients1/qorcon/logger.h"
#include "shared/clients1/qorcon/options.h"
#include "shared/clients1/qorcon/pidfile.h"
#include "shared/clients1/qorcon/relay.h"
#include "shared/clients1/qorcon/setup.h"
#include "shared/clients1/qorcon/signals.h"
#include "shared/clients1/qorcon/terminate.h"

using namespace qorcon;

namespace {

// Descriptors 0-2 are always held, by /dev/null when the caller left one
// closed, so the pseudo-terminal, the connection and standard error each
// keep their own number and no other file ever takes one of them.
void hold_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0) put_null_on(fd, 0);
}

void become_daemon() {
    daemon_mode = 1;
    if (::chdir("/") != 0) logger(TO_LOGS, 4, "Unable to chdir to root (/): %m");
    ::umask(0);
    pid_t child = ::fork();
    if (child < 0) logger(TO_ALL, 2, "Fork failed: %m");
    if (child > 0) ::_exit(0);
    if (::setsid() < 0) logger(TO_ALL, 2, "Unable to become session leader: %m");
    log_stop(TO_STDERR);
    put_null_on(1, O_CLOEXEC);
    logger(TO_LOGS, 6, "Sucessfully forked and became daemon");
}

}  // namespace

int main(int argc, char** argv) {
    hold_standard_descriptors();
    con_opts opts = default_opts();
    if (cmdline(argc, argv, &opts) < 0) terminate(-1);
    log_set_program(opts.prog);
    con_node* node = process_opts(&opts);

    logger(TO_LOGS, kLevelDebug,
           "Opts: b:%d %s d:%d h:%d l:%d %s p:%d %s r:%d %s s:%d %s t:%d %s v:%d w:%d %s    "
           "            rhost:%s port:%s pty:%s daemon:%d prog:%s",
           opts.b.count, opts.b.value, opts.d.count, opts.h.count, opts.l.count, opts.l.value, opts.p.count,
           opts.p.value, opts.r.count, opts.r.value, opts.s.count, opts.s.value, opts.t.count, opts.t.value,
           opts.v.count, opts.w.count, opts.w.value, opts.rhost, opts.port, opts.pty, opts.daemon, opts.prog);

    start_sig();

    // The pid file is named before the daemon leaves the working directory.
    char* pid_path = nullptr;
    if (opts.p.count && opts.p.value[0]) {
        pid_path = absolute_path(opts.p.value);
        if (!pid_path) logger(TO_ALL, 3, "Open failed for pidfile: %s: %m", opts.p.value);
    }
    if (opts.daemon) become_daemon();
    if (pid_path && print_pid(pid_path) != 0) std::free(pid_path);  // kept only when written

    if (!opts.daemon) {
        if (makecon(node) < 0) terminate(-1);
        char address[INET_ADDRSTRLEN];
        logger(TO_LOGS, kLevelDebug, "Node: %s:%s fd:%d <> %s fd:%d  Buf:%x size:%d  family:%hd port:%hu addr:%s",
               node->rhost, node->port, node->socket, node->pty, node->pty_fd,
               static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(node->to_terminal.bytes.data())),
               node->buffer_size, static_cast<short>(node->address.sin_family), ntohs(node->address.sin_port),
               ::inet_ntop(AF_INET, &node->address.sin_addr, address, sizeof address));
    }
    doit(node);
}

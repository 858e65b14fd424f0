/*
 * Turns the parsed options into a ready relay record or ends the program. process_opts answers -v
 * and -h first, then rejects a missing host or a daemon without a pty. It then starts syslog at
 * the -l level, calls make_node and finally applies -s to standard input. make_node copies the
 * operands, converts the numeric option texts, opens the pseudo-terminal, sizes both buffers and
 * resolves the terminal's address.
 */
#include "shared/clients1/qorcon/setup.h"

#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "shared/clients1/qorcon/connect.h"
#include "shared/clients1/qorcon/logger.h"
#include "shared/clients1/qorcon/pty.h"
#include "shared/clients1/qorcon/stty.h"
#include "shared/clients1/qorcon/terminate.h"

namespace qorcon {

namespace {

constexpr int kStdoutFd = 1;

bool is_stdin(const char* pty) { return std::strcmp(pty, "stdin") == 0; }

}  // namespace

con_node* make_node(con_opts* opts) {
    con_node* node = new (std::nothrow) con_node;
    if (!node) {
        errno = ENOMEM;
        logger(TO_ALL, 2, "Malloc failed for node: %m");
    }
    node->rhost = opts->rhost;
    node->port = opts->port;
    node->pty = opts->pty;
    // atoi gives 0 for text that is not a number, e.g. -w abc yields wait 0.
    node->wait = std::atoi(opts->w.value);
    node->retries = std::atoi(opts->r.value);
    node->buffer_size = std::atoi(opts->b.value);

    // Standard input already sits on descriptor 0, where the relay expects its pty end; open_pty
    // moves a master there itself.
    if (is_stdin(opts->pty)) {
        node->pty_fd = 0;
    } else if ((node->pty_fd = open_pty(opts->pty, opts->d.count > 0)) < 0) {
        logger(TO_ALL, 2, "Could not open pseudo device %s: %m", opts->pty);
    }

    try {
        // Both directions get buffer_size bytes, 4096 by default, and each Pending holds at most
        // one read of that size.
        node->to_terminal.bytes.resize(static_cast<std::size_t>(node->buffer_size));
        node->to_pty.bytes.resize(static_cast<std::size_t>(node->buffer_size));
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        logger(TO_ALL, 2, "Malloc failed for buffer: %m");
    }

    node->address.sin_family = AF_INET;
    node->address.sin_addr = resolve_host(opts->rhost);
    // htons puts the port into network byte order, e.g. 87 is stored as bytes 0x00 0x57.
    node->address.sin_port = htons(resolve_port(opts->port));
    return node;
}

con_node* process_opts(con_opts* opts) {
    // -v and -h come before every other check: both texts may print, and the program then ends
    // through terminate(0), even without a host.
    if (opts->v.count || opts->h.count) {
        if (opts->v.count) print_version(kStdoutFd, opts->prog);
        if (opts->h.count) print_usage(kStdoutFd, opts->prog, opts->daemon);
        terminate(0);
    }
    if (!opts->rhost[0]) {
        logger(TO_ALL, 3, "\nMust specify a host on the command line");
        print_usage(kStdoutFd, opts->prog, opts->daemon);
        terminate(-1);
    }
    if (opts->daemon && is_stdin(opts->pty)) {
        logger(TO_ALL, 3, "\nMust specify a pty in daemon mode");
        print_usage(kStdoutFd, opts->prog, opts->daemon);
        terminate(-1);
    }
    // A negative level means an unknown name; at kLevelNone or above, no syslog is started.
    int level = log_atoi(opts->l.value);
    if (level < 0) logger(TO_ALL, 2, "Unknown syslog level: %s", opts->l.value);
    if (level < kLevelNone && log_start(TO_SYSLOG, level, nullptr, opts->prog) < 0)
        logger(TO_ALL, 4, "Unable to start syslog");

    con_node* node = make_node(opts);

    // stty settings are applied only to standard input; with a pty, the -s text only draws a
    // warning.
    if (opts->s.count) {
        if (is_stdin(opts->pty))
            do_stty(0, opts->s.value);
        else
            logger(TO_ALL, 4, "Stty args ignored: cannot be applied to a pty");
    }
    return node;
}

}  // namespace qorcon

/*
 * Builds the option record from defaults and the command line, and writes the usage and version
 * texts. default_opts sets every value for interactive mode. cmdline then takes the program name
 * from argv[0] and switches to daemon defaults when that name ends in 'd'. It counts each option,
 * keeps its last value and finally takes the host[:port] and pty operands. The print functions
 * gather their pieces into one iovec array and hand it to a single write_all call.
 */
#include "shared/clients1/qorcon/options.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

#include "shared/clients1/qorcon/logger.h"
#include "shared/clients1/qorcon/version.h"
#include "shared/lib/io/write_parts.h"

namespace qorcon {

// Values are kept as text; make_node later converts w, r and b with atoi, so "4096" here becomes
// the buffer size.
con_opts default_opts() {
    con_opts opts{};
    opts.b.value = "4096";
    opts.l.value = "notice";
    opts.p.value = "";
    opts.r.value = "0";
    opts.s.value = "";
    opts.t.value = "0";
    opts.w.value = "5";
    opts.rhost = "";
    opts.port = "87";
    opts.pty = "stdin";
    opts.daemon = 0;
    opts.prog = "qorcon";
    return opts;
}

int cmdline(int argc, char** argv, con_opts* opts) {
    // Only the part after the last slash is kept, e.g. "/usr/bin/qorcond" gives "qorcond"; an
    // empty or absent argv[0] keeps "qorcon".
    if (argc > 0 && argv[0] && argv[0][0]) {
        const char* slash = std::strrchr(argv[0], '/');
        opts->prog = slash ? slash + 1 : argv[0];
    }
    std::size_t length = std::strlen(opts->prog);
    // A name ending in 'd' selects daemon mode and a retry value of -1; a -r given on the command
    // line still overrides it, because the option loop runs afterwards.
    if (length > 0 && opts->prog[length - 1] == 'd') {
        opts->daemon = 1;
        opts->r.value = "-1";
    }

    ::opterr = 0;
    int c;
    // opterr is cleared above, so getopt prints nothing and the default case reports instead; l,
    // p, r, s and w take a value.
    while ((c = ::getopt(argc, argv, "hdl:p:r:s:vw:")) != -1) {
        con_opt* entry = nullptr;
        switch (c) {
        case 'h': entry = &opts->h; break;
        case 'd': entry = &opts->d; break;
        case 'v': entry = &opts->v; break;
        case 'l': entry = &opts->l; break;
        case 'p': entry = &opts->p; break;
        case 'r': entry = &opts->r; break;
        case 's': entry = &opts->s; break;
        case 'w': entry = &opts->w; break;
        default: {
            // optopt holds the offending letter both for an unknown option and for one missing its
            // value, so the message reads e.g. "-x".
            const char word[3] = {'-', static_cast<char>(::optopt), '\0'};
            logger(TO_ALL, 3, "Option unknown or requires argument: %s", word);
            print_usage(1, opts->prog, opts->daemon);
            return -1;
        }
        }
        // Repeated options add up, e.g. -v -v gives count 2; for options that take a value, the
        // last occurrence wins.
        ++entry->count;
        if (::optarg && std::strchr("lprsw", c)) entry->value = ::optarg;
    }

    // The first operand is the host and the second the pty; "-" maps to "stdin", the name
    // make_node tests for. Any further operands are ignored.
    if (::optind < argc) opts->rhost = argv[::optind++];
    if (::optind < argc) {
        const char* pty = argv[::optind++];
        opts->pty = std::strcmp(pty, "-") == 0 ? "stdin" : pty;
    }
    // A host of "term1:2001" is cut in place to "term1" with port "2001", writing into the argv
    // string; "term1:" keeps the default port "87".
    if (char* colon = std::strchr(const_cast<char*>(opts->rhost), ':')) {
        *colon = '\0';
        if (colon[1]) opts->port = colon + 1;
    }
    return 0;
}

namespace {

// The cast only fits the iovec field type; the length excludes the terminating zero.
iovec part(const char* text) { return {const_cast<char*>(text), std::strlen(text)}; }

}  // namespace

// Returns the descriptor whether or not the write succeeded; a failure is only logged.
int print_version(int fd, const char* program) {
    iovec parts[] = {part(program), part(": version "), part(qorversion), part("\n")};
    if (!qorio::write_all(fd, parts, 4, qorio::Via::write)) logger(TO_ALL, 4, "Version: write to fd:%d failed: %m", fd);
    return fd;
}

// The daemon form of the synopsis shows pty as required, matching the check in process_opts.
int print_usage(int fd, const char* program, int daemon) {
    iovec parts[] = {
        part("\n"),
        part("Usage: "),
        part(program),
        part(daemon ? " [opts] Xterminal[:port] pty \n\n" : " [opts] Xterminal[:port] [pty] \n\n"),
        part("          -h              Spit out this usage message and exit \n"),
        part("          -d              \"pty\" is a user specified spool device name \n"),
        part("          -l  <level>     Logging level as per syslog levels \n"),
        part("          -p  <file>      Write our process id to a file \n"),
        part("          -r  <retries>   # times to attempt to (re)establish a connection \n"),
        part("          -s  <stty args> Arguments passed to stty (1) \n"),
        part("          -v              Spit out the version message and exit \n"),
        part("          -w  <seconds>   Wait interval before retrying connection \n\n"),
        part("          Xterminal:port  Remote device and port to open TCP connection to \n"),
        part("          pty             Path to local pty device or \"-\" for stdin \n\n"),
    };
    if (!qorio::write_all(fd, parts, static_cast<int>(sizeof parts / sizeof parts[0]), qorio::Via::write))
        logger(TO_ALL, 4, "Usage: write to fd:%d failed: %m", fd);
    return fd;
}

// Null gives 0, while empty text gives 1 because the loop never runs; "12" gives 1, and "1a" and
// "-1" give 0.
int numstring(const char* text) {
    if (!text) return 0;
    for (; *text; ++text)
        if (*text < '0' || *text > '9') return 0;
    return 1;
}

}  // namespace qorcon

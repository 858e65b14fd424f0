/*
 * Starts qorrunterm in one of two personalities, chosen by the basename of argv[0]. As
 * "qorrunterm" it must have an effective uid of root and becomes the runner; under any other name
 * it drops to the real group and user ids and becomes the daemon. Both personalities first fill
 * descriptors 0-2 through stdio_init. Both must end with the connection on descriptor 0, which the
 * common tail checks with getpeername, tunes with keepalive and low-delay TOS, and passes to doit.
 * The runner meets the terminal through a remote shell and a port it binds. The daemon, only under
 * -debug, listens and accepts itself; otherwise descriptor 0 must already be a connected socket,
 * or getpeername fails and the program exits.
 */
#include "shared/clients1/qorrunterm/startup.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shared/clients1/qorrunterm/args.h"
#include "shared/clients1/qorrunterm/connection.h"
#include "shared/clients1/qorrunterm/netio.h"
#include "shared/clients1/qorrunterm/server.h"
#include "shared/clients1/qorrunterm/slave.h"
#include "shared/clients1/qorrunterm/state.h"
#include "shared/clients1/qorrunterm/termmodes.h"

namespace qorrunterm {

namespace {

// Each waiting step gets 127 seconds before SIGALRM ends the program.
constexpr int kStepSeconds = 127;
// The expiry text is formatted ahead of time in start_step_timer, so the handler only has to write
// bytes; a length of 0 means there is nothing to write.
char timer_message[256];
std::size_t timer_message_length = 0;

// The format receives basename and then word as its two %s arguments; a format with only one %s
// leaves the word unused.
[[noreturn]] void fail(const char* format, const char* word = nullptr) {
    std::fprintf(stderr, format, basename, word);
    std::exit(1);
}

[[noreturn]] void fail_perror(const char* what) {
    std::perror(what);
    std::exit(1);
}

// SIGALRM handler. Under debug it writes the prepared text to dbg_fd with write, bypassing stdio.
// It then waits two seconds and leaves with _exit(1), so no exit handlers run and stdio is not
// flushed.
void step_timer(int) {
    if (debug && timer_message_length) {
        ssize_t ignored = ::write(dbg_fd, timer_message, timer_message_length);
        (void)ignored;
    }
    ::sleep(2);
    ::_exit(1);
}

// The head format takes basename and the four mode words in hex; each of up to 19 control
// characters follows, each with a trailing colon.
void dump_modes(const char* head, const struct termios& t) {
    std::fprintf(dbg, head, basename, static_cast<unsigned>(t.c_iflag), static_cast<unsigned>(t.c_oflag),
                 static_cast<unsigned>(t.c_cflag), static_cast<unsigned>(t.c_lflag));
    for (int i = 0; i < 19 && i < NCCS; ++i) std::fprintf(dbg, "%x:", t.c_cc[i]);
    std::fprintf(dbg, "%x\n", static_cast<unsigned>(t.c_lflag));
}

// Descriptor 0, 1 or 2 onto `source` (the null device or the debug file).
void reserve(int fd, int source) {
    if (fd != source) ::dup2(source, fd);
}

// Closes every open descriptor except the debug and null ones, so nothing inherited reaches the
// session. Standard streams are flushed first so their buffered output goes out before the
// descriptor closes.
void sweep_descriptors() {
    for (int fd : open_descriptors()) {
        if (fd == dbg_fd || fd == devnull_fd) continue;
        if (fd <= 2) {
            std::fflush(fd == 0 ? stdin : fd == 1 ? stdout : stderr);
            if (::close(fd) == 0 && debug) std::fprintf(dbg, "%s: closed fd %d\n", basename, fd);
            continue;
        }
        if (::close(fd) == 0 && debug) std::fprintf(dbg, "%s: closed fd %d\n", basename, fd);
    }
}

std::vector<std::string> own_addresses;

void resolve_own_name() {
    struct hostent* entry = ::gethostbyname(host_name);
    if (!entry) fail("%s: unable to determine our own address\n");
    if (entry->h_addrtype != AF_INET) {
        std::fprintf(stderr, "%s: our addr family %d != %d (AF_INET)\n", basename, entry->h_addrtype, AF_INET);
        rsh_ourname = host_name;
        return;
    }
    int count = 0;
    for (; entry->h_addr_list[count] && count < 2; ++count) {
        char dotted[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, entry->h_addr_list[count], dotted, sizeof dotted);
        own_addresses.emplace_back(dotted);
    }
    if (count == 1) {
        // %.256s keeps the copy within kHostNameSize - 1 characters plus the terminator.
        std::snprintf(host_ip_name, sizeof host_ip_name, "%.256s", own_addresses[0].c_str());
        rsh_ourname = host_ip_name;
    } else {
        rsh_ourname = host_name;
    }
}

// Runs the remote shell and waits for it: it asks the terminal to connect
// back to the bound port.
void run_remote_shell() {
    // Words from index 2 on are quoted for the remote shell, so "a b" becomes "'a b'"; words 0 and
    // 1 pass unchanged.
    std::vector<std::string> words;
    for (int i = 0; rsh_argv[i]; ++i)
        words.push_back(i >= 2 ? quote_for_remote_shell(rsh_argv[i]) : std::string(rsh_argv[i]));
    if (debug) {
        std::fprintf(dbg, "%s: rsh command: %s", basename, words[0].c_str());
        for (std::size_t i = 1; i < words.size(); ++i) std::fprintf(dbg, " %s", words[i].c_str());
        std::fprintf(dbg, "\n");
        std::fflush(dbg);
    }
    // argv points into words, so words must not change before execv.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) fail_perror("fork");
    if (pid == 0) {
        std::fclose(stdin);
        // The remote shell's path is fixed at build time, never taken from
        // the caller's environment.
        ::execv(QOR_RSH_PATH, argv.data());
        std::perror("execv in child");
        ::_exit(1);
    }
    // waitpid is retried on EINTR. A death by signal or a nonzero status ends the runner with
    // status 1, so the rest of the rendezvous runs only after the remote shell exits with 0.
    int status;
    pid_t done;
    do done = ::waitpid(pid, &status, 0);
    while (done < 0 && errno == EINTR);
    if (done < 0) fail_perror("waitpid");
    if (WIFSIGNALED(status)) {
        std::fprintf(stderr, "%s: rsh child killed by signal %d\n", basename, WTERMSIG(status));
        std::exit(1);
    }
    if (WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: rsh child exited with status %d\n", basename, WEXITSTATUS(status));
        std::exit(1);
    }
    if (debug) std::fprintf(dbg, "%s: rsh child exited with normally\n", basename);
}

// Accepts the connection only when its source address equals, byte for byte, one of the IPv4
// addresses of rsh_hostname. A failed lookup, a non-IPv4 family or no match exits with status 1.
void check_peer(const struct sockaddr_in& peer) {
    char peer_text[INET_ADDRSTRLEN];
    ::inet_ntop(AF_INET, &peer.sin_addr, peer_text, sizeof peer_text);
    if (debug) std::fprintf(dbg, "%s: connection from %s port %d\n", basename, peer_text, ntohs(peer.sin_port));
    struct hostent* entry = ::gethostbyname(rsh_hostname);
    if (!entry) fail("%s: unable to verify remote terminal address of %s\n", rsh_hostname);
    if (entry->h_addrtype != AF_INET) {
        std::fprintf(stderr, "%s: remote addr family %d != %d (AF_INET)\n", basename, entry->h_addrtype, AF_INET);
        std::exit(1);
    }
    for (char** a = entry->h_addr_list; *a; ++a) {
        char text[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, *a, text, sizeof text);
        if (debug) std::fprintf(dbg, "%s: compare rmt host addr:%s with sock addr:%s\n", basename, text, peer_text);
        if (std::memcmp(*a, &peer.sin_addr, sizeof peer.sin_addr) == 0) return;
    }
    fail("%s: connection addr != remote terminal addr\n");
}

// The steps run in order. The own name is resolved and the arguments parsed before the sweep.
// Descriptors 0 and 1 are then pointed at the null device and 2 at the debug file or the null
// device. Once they are filled, the spare null descriptor is closed.
void runner_sequence(Connection& conn, int argc, char** argv) {
    resolve_own_name();
    qorrunterm_args(argc, argv);
    if (debug) {
        std::fprintf(dbg, "%s: %s %s\n", progname, qorversion, basename);
        dumpfd("before closing");
    }
    sweep_descriptors();
    if (debug) dumpfd("after closing");
    reserve(0, devnull_fd);
    reserve(1, devnull_fd);
    reserve(2, debug ? dbg_fd : devnull_fd);
    ::close(devnull_fd);
    devnull_fd = -1;
    if (debug) {
        dumpfd("after stdin, stdout & stderr reservations");
        std::fprintf(dbg, "%s: grand parent pid: %d\n", basename, static_cast<int>(::getpid()));
        for (const std::string& address : own_addresses)
            std::fprintf(dbg, "%s: gethostbyname returned: %s\n", basename, address.c_str());
        if (rsh_ourname == host_ip_name)
            std::fprintf(dbg, "%s: we call ourself by dotted quad name: %s\n", basename, host_ip_name);
        else
            std::fprintf(dbg, "%s: too many ip addrs, using hostname: %s\n", basename, host_name);
    }
    if (::pipe2(conn.sizepipe, O_CLOEXEC) != 0) {
        std::fprintf(dbg, "%s: sizepipe pipe() call failed\n", basename);
        std::exit(1);
    }
    conn.use_sizepipe = 1;

    // stdinbuf is zeroed first, so if tcgetattr fails the modes stay all zero. ttyinsane rejects
    // an input-mode word of 0, so the defaults are then forced.
    std::memset(&stdinbuf, 0, sizeof stdinbuf);
    ::tcgetattr(0, &stdinbuf);
    if (debug) dump_modes("%s: stty: %x:%x:%x:%x:", stdinbuf);
    if (ttyinsane(stdinbuf)) {
        if (debug) std::fprintf(dbg, "%s: tty state is insane, force default\n", basename);
        ttysane(stdinbuf);
        if (debug) dump_modes("%s: new stty: %x:%x:%x:%x:", stdinbuf);
    } else if (debug) {
        std::fprintf(dbg, "%s: tty state appears to be ok\n", basename);
    }

    // Unless foreground is set, the parent _exits with 0 at once and the child carries on with the
    // rendezvous.
    if (!foreground) {
        if (debug) std::fprintf(dbg, "%s: about to fork into the background\n", basename);
        pid_t pid = ::fork();
        if (pid < 0) {
            std::perror(basename);
            fail("%s: FATAL ERROR fork failed\n");
        }
        if (pid > 0) ::_exit(0);
        if (debug) std::fprintf(dbg, "%s: background fork, parent pid: %d\n", basename, static_cast<int>(::getpid()));
    } else if (debug) {
        std::fprintf(dbg, "%s: no background fork, parent pid: %d\n", basename, static_cast<int>(::getpid()));
    }

    // This single timer bounds every step from giving up the terminal to accepting and checking
    // the peer.
    start_step_timer("rsh");
    give_up_tty("main", "+", true);

    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) fail_perror("socket");
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (debug) {
        if (locport)
            std::fprintf(dbg, "%s: binding listen socket to port %d\n", basename, locport);
        else
            std::fprintf(dbg, "%s: binding listen socket to any non-prov port\n", basename);
    }
    // A locport of 0 lets the kernel choose the port. getsockname reads back the real one, which
    // is written in decimal into rsh_locport and placed at rsh_argv[4] for the remote shell's
    // command. For example, a kernel choice of 40123 becomes "40123".
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(locport));
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail_perror("bind");
    socklen_t length = sizeof address;
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) fail_perror("getsockname");
    locport = ntohs(address.sin_port);
    std::snprintf(rsh_locport, sizeof rsh_locport, "%-d", locport);
    rsh_argv[4] = rsh_locport;
    if (debug) std::fprintf(dbg, "%s: bound listen socket to port %d\n", basename, locport);

    run_remote_shell();

    // A backlog of 1 is enough because only one connection back is expected.
    if (::listen(listener, 1) != 0) fail_perror("listen");
    if (debug) std::fprintf(dbg, "%s: waiting for the incoming connection\n", basename);
    struct sockaddr_in peer {};
    socklen_t peer_length = sizeof peer;
    int connection;
    do connection = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &peer_length, SOCK_CLOEXEC);
    while (connection < 0 && errno == EINTR);
    if (connection < 0) fail_perror("accept");
    if (peer.sin_family != AF_INET) {
        std::fprintf(stderr, "%s: connection addr family %d != %d (AF_INET)\n", basename, peer.sin_family, AF_INET);
        std::exit(1);
    }
    // Once the peer passes, the connection moves to descriptor 0, where the common tail in
    // qorrunterm_main expects it. The listener is closed so no second connection is taken.
    check_peer(peer);
    ::dup2(connection, 0);
    ::close(connection);
    ::close(listener);
    stop_step_timer();
}

// opterr is 0, so getopt prints nothing and unknown options go to usage. "-debug" parses as -d
// with the argument "ebug". -k is accepted and ignored; -S only prints a notice.
void daemon_sequence(int argc, char** argv) {
    int option;
    opterr = 0;
    while ((option = ::getopt(argc, argv, "d:hknS:u:UD:")) != -1) {
        switch (option) {
        case 'd':
            if (std::strcmp(optarg, "ebug") != 0) usage();
            debug++;
            break;
        case 'h': hostinfo = 0; break;
        case 'k': break;
        case 'n': keepalive = 0; break;
        case 'S': std::fprintf(stderr, "%s%s\n", "TOS option unavailable; ", "-S flag not supported\n"); break;
        case 'u': utmp_len = std::atoi(optarg); break;
        case 'U': registerd_host_only = 1; break;
        case 'D':
            if (!set_trace_word(optarg)) usage();
            break;
        default: usage();
        }
    }
    // Operands are allowed only under debug, and then at most one. It may be a tcp service name or
    // a number from 1 to 65535; for example "2323" is not a service, so atoi gives 2323. With no
    // operand the port of the telnet service is used.
    int operands = argc - optind;
    if (!debug) {
        if (operands > 0) usage();
        return;
    }
    if (operands > 1) usage();
    int port;
    if (operands == 1) {
        struct servent* service = ::getservbyname(argv[optind], "tcp");
        if (service) {
            port = ntohs(static_cast<uint16_t>(service->s_port));
        } else {
            port = std::atoi(argv[optind]);
            if (port <= 0 || port > 65535) {
                std::fprintf(dbg, "%s: %s: bad port #\n", basename, argv[optind]);
                usage();
            }
        }
    } else {
        struct servent* service = ::getservbyname("telnet", "tcp");
        if (!service) {
            std::fprintf(dbg, "%s: tcp/telnet: unknown service\n", basename);
            std::exit(1);
        }
        port = ntohs(static_cast<uint16_t>(service->s_port));
    }
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) fail_perror("socket");
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Zero-initialisation leaves sin_addr at INADDR_ANY.
    struct sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) fail_perror("bind");
    if (::listen(listener, 1) != 0) fail_perror("listen");
    int connection;
    do connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    while (connection < 0 && errno == EINTR);
    if (connection < 0) fail_perror("accept");
    ::dup2(connection, 0);
    ::close(connection);
    ::close(listener);
}

}  // namespace

// The empty word is never plain, so it becomes '' and still reaches the remote shell as one
// argument. Any character outside letters, digits and the listed punctuation forces quoting; for
// example "it's" becomes 'it'\''s'.
std::string quote_for_remote_shell(const char* word) {
    bool plain = *word != '\0';
    for (const char* p = word; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (!(std::isalnum(c) || std::strchr("_-+./:,=@%", c))) plain = false;
    }
    if (plain) return word;
    std::string quoted = "'";
    for (const char* p = word; *p; ++p) {
        if (*p == '\'')
            quoted += "'\\''";
        else
            quoted += *p;
    }
    return quoted + "'";
}

// snprintf returns the untruncated length, so the stored length is capped at the buffer size minus
// 1. A 300-character message therefore writes 255 bytes. Each call rearms the alarm with a full
// 127 seconds.
void start_step_timer(const char* name) {
    timer_len = kStepSeconds;
    timer_name = name;
    int n = std::snprintf(timer_message, sizeof timer_message, "%s: %d second timer expired during the %s step\n",
                          basename, timer_len, timer_name);
    timer_message_length = n > 0 ? std::min(static_cast<std::size_t>(n), sizeof timer_message - 1) : 0;
    if (debug) std::fprintf(dbg, "%s: %s timeout will be %d seconds\n", basename, timer_name, timer_len);
    struct sigaction action {};
    action.sa_handler = step_timer;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, nullptr);
    ::alarm(static_cast<unsigned>(timer_len));
}

// alarm(0) cancels the pending alarm; the handler stays installed.
void stop_step_timer() {
    ::alarm(0);
    if (debug) std::fprintf(dbg, "%s: turned off %s alarm\n", basename, timer_name ? timer_name : "(unknown)");
}

// The runner personality defers to help(1); the daemon prints its own usage and exits with status
// 1.
void usage() {
    if (fork_shell) help(1);
    std::fprintf(stderr, "%s%s%s%s%s%s%s%s", "Usage: telrund", " [-debug]",
                 " [-D (options|report|exercise|netdata|ptydata)]\n\t", " [-h]", " [-n]", "\n\t",
                 " [-u utmp_hostname_length] [-U]", " [port]\n");
    std::exit(1);
}

// While the null descriptor lands on 0, 1 or 2, that slot is left filled and a copy is made at the
// lowest free descriptor. For example, with 0-2 all closed, open gives 0, then copies give 1, 2
// and finally 3, which stays in devnull_fd.
void stdio_init() {
    devnull_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull_fd < 0) fail("%s: unable to open %s\n", "/dev/null");
    while (devnull_fd <= 2) {
        int spare = ::fcntl(devnull_fd, F_DUPFD_CLOEXEC, 0);
        if (spare < 0) {
            std::fprintf(stderr, "%s: unable to dup %d\n", basename, devnull_fd);
            std::exit(1);
        }
        // The low descriptor stays as the standard stream it fills; it must
        // survive exec like any standard descriptor.
        ::fcntl(devnull_fd, F_SETFD, 0);
        if (devnull_fd == 2) std::setvbuf(stderr, nullptr, _IONBF, 0);
        devnull_fd = spare;
    }
}

// dbg starts as stderr. The daemon gives up its group id before its user id, because a process
// without root cannot change its effective group id afterwards.
int qorrunterm_main(int argc, char** argv) {
    Connection conn;
    dbg = stderr;
    dbg_fd = 2;
    progname = argc > 0 && argv[0] ? argv[0] : "qorrunterm";
    const char* slash = std::strrchr(progname, '/');
    basename = slash ? slash + 1 : progname;
    stdio_init();
    real_uid = ::getuid();
    real_gid = ::getgid();
    if (!std::strcmp(basename, "qorrunterm")) {
        if (::geteuid() != 0) {
            std::fprintf(stderr, "%s: qorrunterm must be setuid root\n", basename);
            return 1;
        }
        fork_shell = 1;
    } else {
        if (::setegid(real_gid) != 0 || ::seteuid(real_uid) != 0) {
            std::fprintf(stderr, "%s: cannot give up privileges\n", basename);
            return 1;
        }
        fork_shell = 0;
    }
    if (fork_shell) hostinfo = 0;
    // Passing one byte less and terminating by hand keeps a truncated name null-terminated.
    if (::gethostname(host_name, sizeof host_name - 1) != 0) fail_perror("gethostname");
    host_name[sizeof host_name - 1] = '\0';

    if (fork_shell)
        runner_sequence(conn, argc, argv);
    else
        daemon_sequence(argc, argv);

    if (debug) std::fprintf(dbg, "%s: fork_shell:%d, QORRUNTERM defined\n", basename, fork_shell);
    ::openlog("telrund", LOG_PID | LOG_ODELAY, LOG_DAEMON);
    // sockaddr_storage holds an address of any family. Only IPv4 is served, and only after that
    // check is the address read as sockaddr_in.
    struct sockaddr_storage who {};
    socklen_t length = sizeof who;
    if (::getpeername(0, reinterpret_cast<sockaddr*>(&who), &length) != 0) {
        std::fprintf(stderr, "%s: ", progname);
        std::perror("getpeername");
        ::_exit(1);
    }
    if (who.ss_family != AF_INET) fatal(0, "only IPv4 connections are served");
    if (keepalive) {
        int on = 1;
        if (::setsockopt(0, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0)
            syslog(LOG_WARNING, "setsockopt (SO_KEEPALIVE): %m");
    }
    // A missing IP_TOS option (ENOPROTOOPT) is ignored; any other failure is only logged.
    int tos = IPTOS_LOWDELAY;
    if (::setsockopt(0, IPPROTO_IP, IP_TOS, &tos, sizeof tos) != 0 && errno != ENOPROTOOPT)
        syslog(LOG_WARNING, "setsockopt (IP_TOS): %m");
    // Descriptor 0 is the network connection for the TELNET server.
    conn.net = 0;
    doit(conn, *reinterpret_cast<const sockaddr_in*>(&who));
}

// O_NOCTTY keeps the open from acquiring a terminal. If the open fails, the process has no
// controlling terminal to give up.
void give_up_tty(const char* where, const char* joined, bool report_failure) {
    if (debug)
        std::fprintf(dbg, "%s: %s: about to open %s for pid %d\n", basename, where, "/dev/tty",
                     static_cast<int>(::getpid()));
    int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return;
    if (debug)
        std::fprintf(dbg, "%s: %s: TIOCNOTTY %s close %s for pid %d\n", basename, where, joined, "/dev/tty",
                     static_cast<int>(::getpid()));
    if (::ioctl(tty, TIOCNOTTY, 0) != 0 && report_failure) {
        fperror(dbg, basename);
        std::fprintf(stderr, "%s: %s: TIOCNOTTY failed for pid %d\n", basename, where, static_cast<int>(::getpid()));
    }
    ::close(tty);
}

}  // namespace qorrunterm

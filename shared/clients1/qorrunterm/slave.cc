/*
 * Starts and ends the slave side of a session. getpty opens the master in packet mode. startslave
 * arms a SIGCHLD self-pipe and then forks a child, which makes the slave its controlling terminal
 * and standard descriptors and execs either the runner's shell or login; the parent keeps the
 * master and the pipe's read end. For a shell, the first window size is read from the size pipe
 * before exec. cleanup ends the login record and exits, and the remaining functions report open
 * descriptors and errors for debugging.
 */
#include "shared/clients1/qorrunterm/slave.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>
#include <utmpx.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/login_records.h"
#include "platform/pty_packet.h"
#include "shared/clients1/qorrunterm/connection.h"
#include "shared/clients1/qorrunterm/env_policy.h"
#include "shared/clients1/qorrunterm/netio.h"
#include "shared/clients1/qorrunterm/options.h"
#include "shared/clients1/qorrunterm/state.h"
#include "shared/clients1/qorrunterm/termmodes.h"

extern char** environ;

namespace qorrunterm {

namespace {

const char kUtmpxPath[] = QOR_UTMPX_PATH;
const char kLoginPath[] = QOR_LOGIN_PATH;

// The self-pipe's write end, for the SIGCHLD handler (which cannot be
// given the connection).
int child_exit_fd = -1;

// Runs in signal context, so it only writes one byte and restores errno, which the interrupted
// code may still read. The pipe is non-blocking, so a full pipe drops the byte instead of blocking
// the handler.
void child_exited(int) {
    int saved = errno;
    char byte = 0;
    ssize_t ignored = ::write(child_exit_fd, &byte, 1);
    (void)ignored;
    errno = saved;
}

// Every signal back to its default disposition and none blocked, so the
// started program does not inherit the server's handling.
void default_signals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    // SIGKILL and SIGSTOP cannot have their dispositions changed, so they are skipped.
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &action, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

int cleanopen(const char* path) {
    // O_NOCTTY keeps the open itself from acquiring a controlling terminal; login_tty acquires it
    // with TIOCSCTTY after setsid. The copies that dup2 makes do not carry O_CLOEXEC.
    int t = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (t < 0) return -1;
    if (debug) std::fprintf(dbg, "%s: pid: %d slave pty: %s fd: %d\n", basename, static_cast<int>(::getpid()), path, t);
    return t;
}

// Makes t the controlling terminal and descriptors 0 to 2 of a new session, and returns -1 when
// TIOCSCTTY or a dup2 fails. setsid comes first because TIOCSCTTY needs a session leader without a
// controlling terminal.
int login_tty(const Connection& conn, int t) {
    if (::setsid() < 0) fatalperror(conn.net, "setsid()");
    if (::ioctl(t, TIOCSCTTY, 0) < 0) return -1;
    for (int fd = 0; fd <= 2; ++fd) {
        // Each stdio stream is flushed before its descriptor is replaced, so buffered output
        // reaches its old target.
        std::fflush(fd == 0 ? stdin : fd == 1 ? stdout : stderr);
        if (fd != t && ::dup2(t, fd) < 0) return -1;
    }
    // t is closed only when it is not one of the standard descriptors.
    if (t > 2) ::close(t);
    return 0;
}

void getptyslave(Connection& conn) {
    // Without fork_shell the child first detaches from any controlling terminal it inherited.
    if (!fork_shell) {
        int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (tty >= 0) {
            ::ioctl(tty, TIOCNOTTY, 0);
            ::close(tty);
        }
    }
    int t = cleanopen(conn.line);
    if (t < 0) fatalperror(conn.net, conn.line);
    if (debug) dumpfd("after cleanopen");
    conn.modes.termfd = t;
    init_termbuf(conn.modes);
    // A preset size is applied only when rows or columns is nonzero.
    if (conn.def_row || conn.def_col) {
        if (debug)
            std::fprintf(dbg, "%s: getptyslave TIOCSWINSZ rows:%u cols:%u\n", basename,
                         static_cast<unsigned>(conn.def_row), static_cast<unsigned>(conn.def_col));
        struct winsize ws {};
        ws.ws_row = static_cast<unsigned short>(conn.def_row);
        ws.ws_col = static_cast<unsigned short>(conn.def_col);
        ::ioctl(t, TIOCSWINSZ, &ws);
    }
    // Echo, NL to CR-NL on output and CR to NL on input are turned on and IXOFF off. Both speeds
    // default to 9600 when none was negotiated.
    conn.modes.termbuf.c_lflag |= ECHO;
    conn.modes.termbuf.c_oflag |= ONLCR;
    conn.modes.termbuf.c_iflag |= ICRNL;
    conn.modes.termbuf.c_iflag &= ~IXOFF;
    tty_rspeed(conn.modes, conn.def_rspeed > 0 ? conn.def_rspeed : 9600);
    tty_tspeed(conn.modes, conn.def_tspeed > 0 ? conn.def_tspeed : 9600);
    set_termbuf(conn.modes);
    if (login_tty(conn, t) == -1) fatalperror(conn.net, "login_tty");
    // After login_tty the slave is descriptor 0, so later mode changes go there.
    conn.modes.termfd = 0;
    // The socket and the master are closed in the child when above 2, so they are not inherited by
    // the exec'd program.
    if (conn.net > 2) ::close(conn.net);
    if (conn.pty > 2) ::close(conn.pty);
    conn.pty = -1;
}

void write_login_record(Connection& conn, short type, const char* user, pid_t pid) {
    std::string error;
    qorplatform::LoginEntry entry{type, user, conn.line, conn.remote_host_name, pid};
    // A record that cannot be written is logged; the session goes on.
    if (!qorplatform::login_record_write(kUtmpxPath, entry, &error)) {
        syslog(LOG_WARNING, "unable to write the login record: %s", error.c_str());
        if (debug) std::fprintf(dbg, "%s: unable to write the login record: %s\n", basename, error.c_str());
    }
}

// Gives up the set-user-id privilege for good: group first, then user, and
// checks that it cannot be taken back.
bool drop_privileges() {
    // The group is set before the user, since setgid may be refused once the process has given up
    // a root user id.
    if (::setgid(real_gid) != 0 || ::setuid(real_uid) != 0) return false;
    if (::getegid() != real_gid || ::geteuid() != real_uid || ::getgid() != real_gid || ::getuid() != real_uid)
        return false;
    // A non-root user that can still become root has kept a saved set-user-id, so that counts as
    // failure.
    if (real_uid != 0 && ::setuid(0) == 0) return false;
    return true;
}

// Needs the slave as descriptor 0; a failed tcsetpgrp ends the child before anything is read or
// executed.
[[noreturn]] void start_shell(Connection& conn, const ShellCommand& command) {
    if (debug) {
        std::fprintf(dbg, "%s: about to do a setpgrp for pid: %d\n", basename, static_cast<int>(::getpid()));
        dumpfd("child start_shell");
        std::fprintf(dbg, "%s: about to do a tcsetpgrp on stdin for pid: %d\n", basename, static_cast<int>(::getpid()));
    }
    // setsid() made this process a session and group leader already.
    if (::tcsetpgrp(0, ::getpgrp()) != 0) {
        if (debug) std::fprintf(dbg, "%s: tcsetpgrp failed\n", basename);
        fatalperror(conn.net, "tcsetpgrp");
    }
    ::cfsetispeed(&stdinbuf, B38400);
    ::cfsetospeed(&stdinbuf, B38400);
    ::tcsetattr(0, TCSANOW, &stdinbuf);
    if (conn.use_sizepipe) {
        if (debug) std::fprintf(dbg, "%s: about to read from sizepipe\n", basename);
        unsigned short record[4];
        std::size_t got = 0;
        // Reads until the whole 8-byte record has arrived; EINTR retries, and end of file or an
        // error stops short.
        while (got < sizeof record) {
            ssize_t n = ::read(conn.sizepipe[0], reinterpret_cast<char*>(record) + got, sizeof record - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // A short record means the parent closed the pipe without a size, as sizepipe_give_up
        // does, so 24 rows by 80 columns are used.
        if (got < sizeof record) {
            std::fprintf(stderr, "%s: sizepipe read failed\n", basename);
            record[0] = 24;  // rows
            record[1] = 80;  // columns
            record[2] = record[3] = 0;
        }
        conn.use_sizepipe = 0;
        ::close(conn.sizepipe[0]);
        if (debug) std::fprintf(dbg, "%s: start_shell sizepipe had rows:%u cols:%u\n", basename, record[0], record[1]);
        struct winsize ws {};
        ws.ws_row = record[0];
        ws.ws_col = record[1];
        if (::ioctl(0, TIOCSWINSZ, &ws) != 0) std::fprintf(stderr, "%s: start_shell TIOCSWINSZ failed\n", basename);
    } else if (debug) {
        std::fprintf(dbg, "%s: sizepipe not ready to be used\n", basename);
    }
    if (!ignore_utmp) {
        struct passwd* pw = ::getpwuid(real_uid);
        write_login_record(conn, USER_PROCESS, pw && pw->pw_name && *pw->pw_name ? pw->pw_name : "???", ::getpid());
    }
    ::closelog();
    default_signals();
    if (!drop_privileges()) fatal(conn.net, "cannot give up privileges");
    if (debug) {
        const char* term = ::getenv("TERM");
        std::fprintf(dbg, "%s: TERM=%s\n", basename, term ? term : "(NULL)");
        dumpfd("child pre-exec");
        std::fprintf(dbg, "%s: closing debug descriptor: %d\n", basename, dbg_fd);
        ::close(dbg_fd);
    }
    // argv points into command.words, which outlives the exec call. execvp searches PATH when the
    // path has no slash, and words[0] may differ from the path, as with "-sh".
    std::vector<char*> argv;
    for (const std::string& word : command.words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execvp(command.path.c_str(), argv.data());
    // Reached only when exec failed.
    syslog(LOG_ERR, "%s: %m\n", argv[0]);
    fatalperror(conn.net, argv[0]);
}

// Records a LOGIN_PROCESS entry for the line, then execs login with the words from login_words.
[[noreturn]] void start_login(Connection& conn, const char* host, const char* user) {
    write_login_record(conn, LOGIN_PROCESS, ".telnet", ::getpid());
    std::vector<std::string> words = login_words(host, user, environ);
    ::unsetenv("USER");
    // USER is removed only after login_words copied the environment, so the copies in the argument
    // list still hold it.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::closelog();
    default_signals();
    ::execv(kLoginPath, argv.data());
    syslog(LOG_ERR, "%s: %m\n", kLoginPath);
    fatalperror(conn.net, kLoginPath);
}

}  // namespace

int getpty(Connection& conn) {
    int master = qorplatform::pty_open_master(conn.line, sizeof conn.line);
    if (master < 0) return -1;
    // Packet mode before the slave side starts, so no status is missed.
    qorplatform::pty_set_packet_mode(master, true);
    // Mode 0620 gives the tty group write access to the line; without a tty group the real group
    // is used.
    if (fork_shell) {
        // The runner's user owns the terminal line, as after a login.
        struct group* tty_group = ::getgrnam("tty");
        qorplatform::pty_give_slave(conn.line, real_uid, tty_group ? tty_group->gr_gid : real_gid, 0620);
    }
    return master;
}

// Example: no words and the user shell "/bin/bash" with login_shell give path "/bin/bash" and
// words {"-bash"}. Given words {"ls", "-l"} keep path "ls", and become {"-ls", "-l"} only when
// login_shell is set. A missing or empty shell falls back to "/bin/sh".
ShellCommand shell_command(char** e_words, const char* user_shell, bool login_shell) {
    ShellCommand command;
    if (e_words && e_words[0]) {
        for (char** w = e_words; *w; ++w) command.words.emplace_back(*w);
    } else {
        command.words.emplace_back(user_shell && *user_shell ? user_shell : "/bin/sh");
    }
    command.path = command.words[0];
    if (login_shell) {
        std::string& first = command.words[0];
        std::size_t slash = first.rfind('/');
        first = "-" + (slash == std::string::npos ? first : first.substr(slash + 1));
    }
    return command;
}

// Example: host "h" and an acceptable user "u" give login -h h -- u, followed by every environment
// entry. With no user, or a refused one, only login -h h remain. A null host becomes an empty
// argument.
std::vector<std::string> login_words(const char* host, const char* user, char** environment) {
    std::vector<std::string> words{"login", "-h", host ? host : ""};
    if (user && user_name_acceptable(user)) {
        words.emplace_back("--");
        words.emplace_back(user);
        for (char** e = environment; e && *e; ++e) words.emplace_back(*e);
    }
    return words;
}

// The level and user-name arguments are not used. The user comes from USER in the environment, and
// only when user_name_acceptable allows it.
void startslave(Connection& conn, const char* host, int, const char*) {
    ShellCommand command;
    if (fork_shell) {
        struct passwd* pw = ::getpwuid(real_uid);
        // The command is chosen in the parent from loc_argv, the runner's passwd shell and
        // ls_flag.
        command = shell_command(loc_argv, pw ? pw->pw_shell : nullptr, ls_flag);
        if (debug) {
            std::fprintf(dbg, "%s: hostside path: %s\n", basename, command.path.c_str());
            std::fprintf(dbg, "%s: hostside cmd: %s", basename, command.words[0].c_str());
            for (std::size_t i = 1; i < command.words.size(); ++i) std::fprintf(dbg, " %s", command.words[i].c_str());
            std::fprintf(dbg, "\n");
        }
    }
    std::string user;
    if (!fork_shell) {
        const char* value = ::getenv("USER");
        if (value && *value) {
            if (user_name_acceptable(value))
                user = value;
            else if (debug)
                std::fprintf(dbg, "%s: user name from the client refused\n", basename);
        }
    }
    if (debug) {
        std::fprintf(dbg, "%s: about to fork a child process\n", basename);
        dumpfd("pre fork");
    }
    // The child's end is learned through a pipe armed before the fork, so a
    // command that ends at once is not missed.
    if (::pipe2(conn.child_pipe, O_CLOEXEC | O_NONBLOCK) != 0) fatalperror(conn.net, "pipe");
    // The handler is installed before the fork, and the pipe is non-blocking for both the
    // handler's write and the main loop's drain.
    child_exit_fd = conn.child_pipe[1];
    struct sigaction action {};
    action.sa_handler = child_exited;
    ::sigemptyset(&action.sa_mask);
    // SA_RESTART lets interrupted calls resume, and SA_NOCLDSTOP keeps a stopped child from
    // writing a byte.
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    ::sigaction(SIGCHLD, &action, nullptr);

    pid_t pid = ::fork();
    if (pid < 0) fatalperror(conn.net, "fork");
    // The child closes both pipe ends, gives up the master and the socket in getptyslave, and does
    // not come back: start_shell and start_login both exec or end the process.
    if (pid == 0) {
        basename = "qorrunterm_child";
        ::close(conn.child_pipe[0]);
        ::close(conn.child_pipe[1]);
        getptyslave(conn);
        if (fork_shell) {
            // Closing the child's copy of the write end lets its read see end of file once the
            // parent closes its own.
            if (conn.use_sizepipe) ::close(conn.sizepipe[1]);
            start_shell(conn, command);
        }
        start_login(conn, host, user.empty() ? nullptr : user.c_str());
    }
    conn.child_pid = pid;
    // The parent keeps only the write end; its copy of the read end is closed after the fork.
    if (conn.use_sizepipe) {
        ::close(conn.sizepipe[0]);
        conn.sizepipe[0] = -1;
    }
    if (debug) {
        std::fprintf(dbg, "%s: parent pid %d forked pid %d\n", basename, static_cast<int>(::getpid()),
                     static_cast<int>(pid));
        dumpfd("parent post sizepipe read side close");
    }
}

void init_env() {
    const char* tz = ::getenv("TZ");
    // TZ is copied before clearenv, since the pointer from getenv may not survive it; everything
    // else in the environment is dropped.
    std::string saved = tz ? tz : "";
    ::clearenv();
    if (tz) ::setenv("TZ", saved.c_str(), 1);
}

[[noreturn]] void cleanup(Connection& conn) {
    // No login record was written when a shell ran with ignore_utmp, so none is ended then; an
    // empty line name also skips this step.
    if (!(fork_shell && ignore_utmp)) {
        std::string error;
        if (conn.line[0] && !qorplatform::login_record_end(kUtmpxPath, conn.line, &error) && debug)
            std::fprintf(dbg, "%s: login record not ended: %s\n", basename, error.c_str());
    }
    if (conn.pty >= 0) ::close(conn.pty);  // the kernel hangs the slave up
    conn.pty = -1;
    ::shutdown(conn.net, SHUT_RDWR);
    // The socket is shut down in both directions before the process exits with status 1.
    std::exit(1);
}

// The open-file soft limit, capped at 1048576 (1 << 20); an unlimited or unreadable limit gives
// 1024.
int gettbsize() {
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
    return 1024;
}

std::vector<int> open_descriptors() {
    std::vector<int> fds;
    // /proc/self/fd lists open descriptors directly. Without it, each number below gettbsize is
    // probed with F_GETFD.
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) {
        for (int fd = 0; fd < gettbsize(); ++fd)
            if (::fcntl(fd, F_GETFD) >= 0) fds.push_back(fd);
        return fds;
    }
    // The directory stream's own descriptor appears in the listing and is left out.
    int own = ::dirfd(dir);
    while (struct dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        int fd = std::atoi(entry->d_name);
        if (fd != own) fds.push_back(fd);
    }
    ::closedir(dir);
    // readdir order is not numeric, so the list is sorted.
    std::sort(fds.begin(), fds.end());
    return fds;
}

void dumpfd(const char* label) {
    std::fprintf(dbg, "%s: pid: %d fd dump: %s\n", basename, static_cast<int>(::getpid()), label);
    for (int fd : open_descriptors()) {
        struct stat st;
        if (::fstat(fd, &st) == 0)
            std::fprintf(dbg, "  fd %d: dev/inode: %x/%x\n", fd, static_cast<unsigned>(st.st_dev),
                         static_cast<unsigned>(st.st_ino));
    }
}

// Writes a message like perror to any stream; errno is read once, before any call that might
// change it. strerrordesc_np gives null for an unknown number, which gets its own message.
void fperror(FILE* stream, const char* label) {
    int number = errno;
    const char* text = ::strerrordesc_np(number);
    if (text)
        std::fprintf(stream, "%s: %s\n", label, text);
    else
        std::fprintf(stream, "%s: unknown error number %d\n", label, number);
}

}  // namespace qorrunterm

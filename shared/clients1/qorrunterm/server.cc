#include "shared/clients1/qorrunterm/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <syslog.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pty_packet.h"
#include "shared/clients1/qorrunterm/banner.h"
#include "shared/clients1/qorrunterm/netio.h"
#include "shared/clients1/qorrunterm/options.h"
#include "shared/clients1/qorrunterm/slave.h"
#include "shared/clients1/qorrunterm/startup.h"
#include "shared/clients1/qorrunterm/state.h"
#include "shared/clients1/qorrunterm/telcodes.h"
#include "shared/clients1/qorrunterm/termmodes.h"
#include "shared/clients1/qorrunterm/trace.h"

namespace qorrunterm {

int flowison = -1;

namespace {

// How long the server waits for the client's window size before the
// runner's shell starts with the fallback size.
constexpr int kWindowSizeWaitMs = 10000;
// How long the output still queued for the client may take to drain at the
// end of a session.
constexpr int kFinalDrainMs = 10000;

const char kBanner[] = "\r\n\r\nUNIX(r) System V Release 4.0 (%h)\r\n\r\n";

void set_nonblocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// ttloop until `done` holds; with a deadline, false once it has passed.
template <typename Condition>
bool ttloop_until(Condition done, int timeout_ms = -1) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        int left = -1;
        if (timeout_ms >= 0) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (ms <= 0) return false;
            left = static_cast<int>(ms);
        }
        ttloop(left);
    }
    return true;
}

void queue_send_request(int option) {
    const unsigned char request[6] = {IAC, SB, static_cast<unsigned char>(option), TELQUAL_SEND, IAC, SE};
    net_put(request, sizeof request);
    if (diagnostic & kTraceOptions) printsub('>', request + 2, 4);
}

// The peer's name as the login record and login show it.
void name_peer(const struct sockaddr_in &who) {
    char dotted[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &who.sin_addr, dotted, sizeof dotted);
    char name[NI_MAXHOST];
    bool named = ::getnameinfo(reinterpret_cast<const sockaddr *>(&who), sizeof who, name, sizeof name,
                               nullptr, 0, NI_NAMEREQD) == 0;
    if (named) {
        // A name counts only when it leads back to the peer's own address.
        named = false;
        struct addrinfo hints{}, *list = nullptr;
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        if (::getaddrinfo(name, nullptr, &hints, &list) == 0) {
            for (auto *a = list; a; a = a->ai_next)
                if (reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr.s_addr == who.sin_addr.s_addr)
                    named = true;
            ::freeaddrinfo(list);
        }
    }
    if (!named && registerd_host_only)
        fatal(net, "Couldn't resolve your address into a host name.\r\n         Please contact your net administrator");
    std::size_t limit = static_cast<std::size_t>(utmp_len < 0 ? -static_cast<long>(utmp_len) : utmp_len);
    const char *chosen = named && std::strlen(name) <= limit ? name : dotted;
    std::snprintf(remote_host_name, sizeof remote_host_name, "%.256s", chosen);
}

void detach_controlling_terminal(const char *where) {
    if (debug) std::fprintf(dbg, "%s: %s: about to open %s for pid %d\n", basename, where, "/dev/tty", static_cast<int>(::getpid()));
    int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return;
    if (debug) std::fprintf(dbg, "%s: %s: TIOCNOTTY and close %s for pid %d\n", basename, where, "/dev/tty", static_cast<int>(::getpid()));
    ::ioctl(tty, TIOCNOTTY, 0);
    ::close(tty);
}

// Not seen blocked: either polled for writing and ready, or not polled
// for writing at all (its output was queued after the poll).
bool writable(const pollfd &p) { return !(p.events & POLLOUT) || (p.revents & POLLOUT); }

void put_special(int function, unsigned char fallback) {
    *pfrontp++ = slctab[function] ? *slctab[function] : fallback;
}

// Queues pty data for the client: IAC doubled, and without TRANSMIT-BINARY
// a CR followed by its LF or by a NUL. Runs of ordinary bytes are copied
// whole; the copy stops while fewer than 2 bytes of nominal room remain.
void copy_pty_to_net() {
    const bool binary = my_state_is_will(TELOPT_BINARY);
    unsigned char *const end = netobuf + kBufSize;
    while (pcc > 0 && nfrontp + 2 <= end) {
        std::size_t limit = std::min(static_cast<std::size_t>(pcc), static_cast<std::size_t>(end - nfrontp));
        std::size_t run = 0;
        while (run < limit && ptyip[run] != IAC && (binary || ptyip[run] != '\r')) ++run;
        std::memcpy(nfrontp, ptyip, run);
        nfrontp += run;
        ptyip += run;
        pcc -= static_cast<int>(run);
        if (run == limit || nfrontp + 2 > end) continue;
        unsigned char c = *ptyip++;
        pcc--;
        *nfrontp++ = c;
        if (c == IAC) {
            *nfrontp++ = c;
        } else if (pcc > 0 && *ptyip == '\n') {
            *nfrontp++ = *ptyip++;
            pcc--;
        } else {
            *nfrontp++ = '\0';
        }
    }
}

}  // namespace

[[noreturn]] void doit(const struct sockaddr_in &who) {
    pty = getpty();
    if (pty < 0) fatal(net, "All network ports in use");
    termfd = pty;
    set_nonblocking(pty);
    name_peer(who);
    if (!fork_shell) init_env();
    char user_name[256] = "";
    int level = getterminaltype(user_name);
    if (set_term) ::setenv("TERM", terminaltype && *terminaltype ? terminaltype : "network", 1);
    startslave(remote_host_name, level, user_name);
    telnet(net, pty);
}

int getterminaltype(char *) {
    mark(clocks.negotiation_start);
    send_do(TELOPT_TTYPE, 1);
    send_do(TELOPT_TSPEED, 1);
    send_do(TELOPT_XDISPLOC, 1);
    send_do(TELOPT_NEW_ENVIRON, 1);
    send_do(TELOPT_OLD_ENVIRON, 1);
    ttloop_until([] {
        return !his_will_wont_is_changing(TELOPT_TTYPE) && !his_will_wont_is_changing(TELOPT_TSPEED) &&
               !his_will_wont_is_changing(TELOPT_XDISPLOC) && !his_will_wont_is_changing(TELOPT_NEW_ENVIRON) &&
               !his_will_wont_is_changing(TELOPT_OLD_ENVIRON);
    });
    if (his_state_is_will(TELOPT_TSPEED)) queue_send_request(TELOPT_TSPEED);
    if (his_state_is_will(TELOPT_XDISPLOC)) queue_send_request(TELOPT_XDISPLOC);
    if (his_state_is_will(TELOPT_NEW_ENVIRON))
        queue_send_request(TELOPT_NEW_ENVIRON);
    else if (his_state_is_will(TELOPT_OLD_ENVIRON))
        queue_send_request(TELOPT_OLD_ENVIRON);
    if (his_state_is_will(TELOPT_TTYPE)) queue_send_request(TELOPT_TTYPE);
    if (his_state_is_will(TELOPT_TSPEED)) ttloop_until([] { return replied(clocks.tspeed_reply); });
    if (his_state_is_will(TELOPT_XDISPLOC)) ttloop_until([] { return replied(clocks.xdisploc_reply); });
    if (his_state_is_will(TELOPT_NEW_ENVIRON)) ttloop_until([] { return replied(clocks.new_environ_reply); });
    else if (his_state_is_will(TELOPT_OLD_ENVIRON)) ttloop_until([] { return replied(clocks.old_environ_reply); });
    if (his_state_is_will(TELOPT_TTYPE)) ttloop_until([] { return replied(clocks.ttype_reply); });

    if (his_state_is_will(TELOPT_TTYPE) && !terminaltypeok(terminaltype)) {
        char first[257], last[257];
        auto current = [] { return terminaltype ? terminaltype : ""; };
        std::snprintf(first, sizeof first, "%s", current());
        for (;;) {
            std::snprintf(last, sizeof last, "%s", current());
            _gettermname();
            if (terminaltypeok(terminaltype)) break;
            if (std::strncmp(last, current(), 256) == 0 || !his_state_is_will(TELOPT_TTYPE)) {
                // The client's list is exhausted: come back to its first type.
                if (std::strncmp(current(), first, 256) != 0) {
                    _gettermname();
                    if (std::strncmp(current(), first, 256) != 0) {
                        std::snprintf(terminalname, sizeof terminalname, "%.40s", first);
                        terminaltype = terminalname;
                    }
                }
                break;
            }
        }
    }
    return -1;
}

void _gettermname() {
    if (!his_state_is_will(TELOPT_TTYPE)) return;
    mark(clocks.negotiation_start);
    queue_send_request(TELOPT_TTYPE);
    ttloop_until([] { return replied(clocks.ttype_reply); });
}

int terminaltypeok(const char *name) {
    if (!terminaltype) return 1;
    int found = 0;
    // A database that cannot be opened accepts every name.
    if (::setupterm(name, -1, &found) == 0) {
        ::del_curterm(cur_term);
        return 1;
    }
    return found == 0 ? 0 : 1;
}

ssize_t readstream(int p, unsigned char *buffer, std::size_t size) {
    ssize_t n = qorplatform::pty_read_packet(p, buffer, size);
    if (n <= 0 || buffer[0] == qorplatform::kPacketData) return n;
    unsigned char status = buffer[0], header = 0;
    if (status & qorplatform::kPacketFlushWrite) header |= 0x02;
    if (status & (qorplatform::kPacketDoStop | qorplatform::kPacketNoStop)) {
        int ison = (status & qorplatform::kPacketDoStop) ? 1 : 0;
        if (ison != flowison) {
            flowison = ison;
            header |= ison ? 0x20 : 0x10;
        }
    }
    if (!header) {
        errno = EAGAIN;
        return -1;
    }
    buffer[0] = header;
    return 1;
}

void interrupt() {
    ptyflush();
    init_termbuf();
    put_special(SLC_IP, 0x7f);
}

void sendbrk() {
    ptyflush();
    init_termbuf();
    put_special(SLC_ABORT, 0x1c);
}

void sendsusp() {
    ptyflush();
    put_special(SLC_SUSP, 0x1a);
}

void doeof() {
    init_termbuf();
    put_special(SLC_EOF, 0x04);
}

void recv_ayt() { net_put("\r\n[Yes]\r\n", 9); }

namespace {
void close_sizepipe() {
    use_sizepipe = 0;
    if (sizepipe[1] >= 0) ::close(sizepipe[1]);
    sizepipe[1] = -1;
    if (child_pid == 0 && sizepipe[0] >= 0) {  // no child will read it
        ::close(sizepipe[0]);
        sizepipe[0] = -1;
    }
}
}  // namespace

void sizepipe_step(const struct winsize &ws) {
    start_step_timer("sizepipe");
    if (debug) std::fprintf(dbg, "%s: parent writing rows:%u cols:%u\n", basename, ws.ws_row, ws.ws_col);
    unsigned short record[4] = {ws.ws_row, ws.ws_col, 0, 0};
    if (!write_all(sizepipe[1], record, sizeof record)) std::fprintf(stderr, "%s: sizepipe write failed\n", basename);
    close_sizepipe();
    stop_step_timer();
}

void sizepipe_give_up() {
    if (!use_sizepipe) return;
    if (debug) std::fprintf(dbg, "%s: no window size from the client\n", basename);
    close_sizepipe();
}

[[noreturn]] void telnet(int f, int p) {
    get_slc_defaults();
    if (!my_state_is_will(TELOPT_SGA)) send_will(TELOPT_SGA, 1);
    send_do(TELOPT_ECHO, 1);
    send_do(TELOPT_NAWS, 1);
    send_will(TELOPT_STATUS, 1);
    flowmode = 1;
    restartany = -1;
    send_do(TELOPT_LFLOW, 1);

    bool answered = ttloop_until([] { return !his_will_wont_is_changing(TELOPT_NAWS); }, kWindowSizeWaitMs);
    if (answered && his_want_state_is_will(TELOPT_ECHO) && his_state_is_will(TELOPT_NAWS))
        ttloop_until([] { return !his_will_wont_is_changing(TELOPT_ECHO); }, kWindowSizeWaitMs);
    if (his_want_state_is_will(TELOPT_ECHO)) {
        if (diagnostic & kTraceOptions) net_printf("td: simulating recv\r\n");
        willoption(TELOPT_ECHO);
    }
    if (!my_state_is_will(TELOPT_ECHO)) send_will(TELOPT_ECHO, 1);
    if (!answered || !his_want_state_is_will(TELOPT_NAWS)) sizepipe_give_up();
    if (ncc > 0) telrcv();

    set_nonblocking(f);  // the pty is non-blocking since doit
    int on = 1;
    ::setsockopt(f, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
    ::signal(SIGTSTP, SIG_IGN);
    ::signal(SIGTTOU, SIG_IGN);
    if (!fork_shell) detach_controlling_terminal("telnet");

    if (::getenv("USER")) hostinfo = 0;
    edithost(nullptr, host_name);
    if (hostinfo) {
        std::memset(ptyibuf2, 0, sizeof ptyibuf2);
        putf(kBanner, reinterpret_cast<char *>(ptyibuf2), sizeof ptyibuf2);
        ptyip = ptyibuf2;
        pcc = static_cast<int>(std::strlen(reinterpret_cast<char *>(ptyibuf2)));
    } else {
        ptyip = ptyibuf;
        pcc = 0;
    }
    if (diagnostic & kTraceReport) net_printf("td: Entering processing loop\r\n");

    auto size_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowSizeWaitMs);
    bool child_done = false;
    bool pty_closed = false;  // every slave descriptor is closed (EIO)
    for (;;) {
        if (ncc < 0 && pcc < 0) break;
        bool net_pending = nfrontp > nbackp, pty_pending = pfrontp > pbackp;
        pollfd fds[3];
        fds[0] = {f, 0, 0};
        fds[1] = {p, 0, 0};
        fds[2] = {child_pipe[0], POLLIN, 0};
        if (net_pending || pcc > 0)
            fds[0].events |= POLLOUT;
        else if (!pty_closed)
            fds[1].events |= POLLIN;
        if (pty_pending || (ncc > 0 && net_room() >= kSlack))
            fds[1].events |= POLLOUT;
        else if (ncc <= 0)
            fds[0].events |= POLLIN;
        if (!SYNCHing) fds[0].events |= POLLPRI;
        int timeout = -1;
        if (use_sizepipe) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(size_deadline - std::chrono::steady_clock::now()).count();
            timeout = static_cast<int>(std::max<long long>(left, 0));
        }
        // Once the slave-side process has ended, whatever the pty still
        // holds is read without waiting; then the session ends.
        const bool final_read = child_done && (fds[1].events & POLLIN);
        if (child_done && pty_closed && pcc <= 0 && !pty_pending) break;
        if (final_read) timeout = 0;
        int rc = ::poll(fds, 3, timeout);
        if (rc < 0) {
            if (errno == EINTR) continue;
            ::sleep(5);
            continue;
        }
        if (rc == 0 && use_sizepipe) sizepipe_give_up();
        if (fds[2].revents & POLLIN) {
            char drain[64];
            while (::read(child_pipe[0], drain, sizeof drain) > 0) {}
            int wstatus;
            if (child_pid > 0 && ::waitpid(child_pid, &wstatus, WNOHANG) == child_pid) child_done = true;
        }
        if (fds[0].revents & POLLPRI) SYNCHing = 1;
        if ((fds[0].events & POLLIN) && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = ::read(f, netibuf, sizeof netibuf);
            if (n < 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
                ncc = 0;
            } else if (n <= 0) {
                break;
            } else {
                ncc = static_cast<int>(n);
                netip = netibuf;
                if (diagnostic & (kTraceReport | kTraceNetData)) net_printf("td: netread %d chars\r\n", ncc);
                if (diagnostic & kTraceNetData) printdata("nd", netip, ncc);
            }
        }
        if ((fds[1].events & POLLIN) && (final_read || (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))) {
            ssize_t n = readstream(p, ptyibuf, sizeof ptyibuf);
            if (n < 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) {
                pcc = 0;
                if (final_read) break;  // nothing more to come from the slave side
            } else if (n < 0 && errno == EIO) {
                pcc = 0;
                pty_closed = true;
            } else if (n <= 0) {
                break;
            } else {
                pcc = static_cast<int>(n);
                if (ptyibuf[0] & 0x02) {
                    netclear();
                    const unsigned char dm[2] = {IAC, DM};
                    net_put(dm, sizeof dm);
                    neturg = nfrontp - 1;
                }
                if (his_state_is_will(TELOPT_LFLOW) && (ptyibuf[0] & 0x30)) {
                    int newflow = (ptyibuf[0] & 0x20) ? 1 : 0;
                    if (newflow != flowmode) {
                        flowmode = newflow;
                        const unsigned char report[6] = {IAC, SB, TELOPT_LFLOW,
                                                         static_cast<unsigned char>(flowmode ? LFLOW_ON : LFLOW_OFF), IAC, SE};
                        net_put(report, sizeof report);
                    }
                }
                pcc--;
                ptyip = ptyibuf + 1;
            }
        }
        // Shell output is sent as soon as it is copied unless this poll saw
        // the socket unable to take it: a non-blocking send that finds no
        // room costs no more than the poll it saves.
        copy_pty_to_net();
        if (nfrontp > nbackp && writable(fds[0])) netflush();
        if (ncc > 0) telrcv();
        if ((fds[1].revents & POLLOUT) && pfrontp > pbackp) ptyflush();
    }
    netdrain(kFinalDrainMs);
    cleanup();
}

}  // namespace qorrunterm

/*
 * Runs one TELNET connection from accept to exit. doit opens the pseudo-terminal master, names the
 * peer, negotiates the terminal type and environment, starts the slave-side process and hands over
 * to telnet, which does not return. telnet's poll loop passes client bytes through telrcv into the
 * pty output buffer, and passes pty packets through readstream and copy_pty_to_net into the
 * network buffer, while a pipe reports the child's end. The Connection record carries every buffer
 * pointer, count and option state between these steps and the negotiation functions. sizepipe_step
 * writes the first window size into the size pipe; sizepipe_give_up closes the pipe without one.
 */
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
#include "shared/clients1/qorrunterm/connection.h"
#include "shared/clients1/qorrunterm/netio.h"
#include "shared/clients1/qorrunterm/options.h"
#include "shared/clients1/qorrunterm/slave.h"
#include "shared/clients1/qorrunterm/startup.h"
#include "shared/clients1/qorrunterm/state.h"
#include "shared/clients1/qorrunterm/telcodes.h"
#include "shared/clients1/qorrunterm/termmodes.h"
#include "shared/clients1/qorrunterm/trace.h"

namespace qorrunterm {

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
bool ttloop_until(Connection& conn, Condition done, int timeout_ms = -1) {
    // The deadline is computed even without a timeout but is read only when timeout_ms is zero or
    // more. The time left, or -1 with no deadline, bounds each ttloop call. Example: with a 10000
    // ms timeout and 2500 ms gone, left is 7500.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        int left = -1;
        if (timeout_ms >= 0) {
            auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (ms <= 0) return false;
            left = static_cast<int>(ms);
        }
        ttloop(conn, left);
    }
    return true;
}

// Waits for the client's reply to a request, when it does the option.
void await_reply(Connection& conn, int option, int32_t Clocks::*reply) {
    // Without a WILL from the client no subnegotiation reply is expected, so the wait is skipped.
    // The member pointer picks which Clocks field is passed to replied.
    if (conn.his_state_is_will(option)) ttloop_until(conn, [&] { return conn.replied(conn.clocks.*reply); });
}

void queue_send_request(Connection& conn, int option) {
    // The trace gets the 4 bytes after IAC SB: option, SEND, IAC, SE.
    const unsigned char request[6] = {IAC, SB, static_cast<unsigned char>(option), TELQUAL_SEND, IAC, SE};
    net_put(conn, request, sizeof request);
    if (diagnostic & kTraceOptions) printsub(conn, '>', request + 2, 4);
}

// The peer's name as the login record and login show it.
void name_peer(Connection& conn, const struct sockaddr_in& who) {
    // The dotted form is filled in whatever the lookups give, as the fallback name.
    char dotted[INET_ADDRSTRLEN] = "";
    ::inet_ntop(AF_INET, &who.sin_addr, dotted, sizeof dotted);
    char name[NI_MAXHOST];
    // NI_NAMEREQD makes the lookup fail, instead of returning a numeric string, when the address
    // has no name.
    bool named = ::getnameinfo(reinterpret_cast<const sockaddr*>(&who), sizeof who, name, sizeof name, nullptr, 0,
                               NI_NAMEREQD) == 0;
    if (named) {
        // A name counts only when it leads back to the peer's own address.
        named = false;
        struct addrinfo hints {
        }, *list = nullptr;
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        if (::getaddrinfo(name, nullptr, &hints, &list) == 0) {
            for (auto* a = list; a; a = a->ai_next)
                if (reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr == who.sin_addr.s_addr)
                    named = true;
            ::freeaddrinfo(list);
        }
    }
    // With registerd_host_only set, a peer whose name cannot be confirmed is refused through
    // fatal.
    if (!named && registerd_host_only)
        fatal(conn.net,
              "Couldn't resolve your address into a host name.\r\n         Please contact your net administrator");
    // A negative utmp_len counts as its magnitude, so -16 and 16 both allow names of up to 16
    // characters. A longer confirmed name falls back to the dotted address.
    std::size_t limit = static_cast<std::size_t>(utmp_len < 0 ? -static_cast<long>(utmp_len) : utmp_len);
    const char* chosen = named && std::strlen(name) <= limit ? name : dotted;
    // At most 256 characters are copied, and the copy is also cut to the size of remote_host_name.
    std::snprintf(conn.remote_host_name, sizeof conn.remote_host_name, "%.256s", chosen);
}

// Not seen blocked: either polled for writing and ready, or not polled
// for writing at all (its output was queued after the poll).
bool writable(const pollfd& p) { return !(p.events & POLLOUT) || (p.revents & POLLOUT); }

// Appends the character configured for this special function to the pty output buffer, or the
// fallback when the table has no entry for it.
void put_special(Connection& conn, int function, unsigned char fallback) {
    *conn.pfrontp++ = conn.slctab[function] ? *conn.slctab[function] : fallback;
}

// Queues pty data for the client: IAC doubled, and without TRANSMIT-BINARY
// a CR followed by its LF or by a NUL. Runs of ordinary bytes are copied
// whole; the copy stops while fewer than 2 bytes of nominal room remain.
void copy_pty_to_net(Connection& conn) {
    // Decided once per call: with TRANSMIT-BINARY on the server's side, CR needs no padding and
    // only IAC ends a run.
    const bool binary = conn.my_state_is_will(TELOPT_BINARY);
    unsigned char* const end = conn.netobuf + kBufSize;
    // The 2 bytes of room are kept for the pair a special byte expands to: IAC IAC, CR LF or CR
    // NUL.
    while (conn.pcc > 0 && conn.nfrontp + 2 <= end) {
        // A run is no longer than the pty data left or the room left in the network buffer.
        std::size_t limit = std::min(static_cast<std::size_t>(conn.pcc), static_cast<std::size_t>(end - conn.nfrontp));
        std::size_t run = 0;
        while (run < limit && conn.ptyip[run] != IAC && (binary || conn.ptyip[run] != '\r')) ++run;
        std::memcpy(conn.nfrontp, conn.ptyip, run);
        conn.nfrontp += run;
        conn.ptyip += run;
        conn.pcc -= static_cast<int>(run);
        // If the run ended only at the data or room limit, there is no special byte to expand. If
        // the pair no longer fits, the byte stays in the pty buffer for a later call. In both
        // cases the loop test decides what happens next.
        if (run == limit || conn.nfrontp + 2 > end) continue;
        unsigned char c = *conn.ptyip++;
        conn.pcc--;
        *conn.nfrontp++ = c;
        // Example, not binary: pty data "a\rb" gives "a", then CR NUL because the next byte is b,
        // then "b". Data "a\r\n" gives CR LF, with the LF taken from the input. A CR that is the
        // last byte of the data gets NUL as well.
        if (c == IAC) {
            *conn.nfrontp++ = c;
        } else if (conn.pcc > 0 && *conn.ptyip == '\n') {
            *conn.nfrontp++ = *conn.ptyip++;
            conn.pcc--;
        } else {
            *conn.nfrontp++ = '\0';
        }
    }
}

}  // namespace

// init_env clears the inherited environment before negotiation. TERM is set after negotiation but
// before startslave forks, so the slave-side process inherits it. An empty or missing type becomes
// "network".
[[noreturn]] void doit(Connection& conn, const struct sockaddr_in& who) {
    conn.pty = getpty(conn);
    if (conn.pty < 0) fatal(conn.net, "All network ports in use");
    conn.modes.termfd = conn.pty;
    set_nonblocking(conn.pty);
    name_peer(conn, who);
    if (!fork_shell) init_env();
    char user_name[256] = "";
    int level = getterminaltype(conn, user_name);
    if (set_term) ::setenv("TERM", conn.terminaltype && *conn.terminaltype ? conn.terminaltype : "network", 1);
    startslave(conn, conn.remote_host_name, level, user_name);
    telnet(conn);
}

// The user-name buffer is not used, and the only return is -1. All five DO requests go out before
// a single wait, which ends once none of the five is still changing.
int getterminaltype(Connection& conn, char*) {
    conn.mark(conn.clocks.negotiation_start);
    send_do(conn, TELOPT_TTYPE, 1);
    send_do(conn, TELOPT_TSPEED, 1);
    send_do(conn, TELOPT_XDISPLOC, 1);
    send_do(conn, TELOPT_NEW_ENVIRON, 1);
    send_do(conn, TELOPT_OLD_ENVIRON, 1);
    auto settled = [&](int option) { return !conn.his_will_wont_is_changing(option); };
    ttloop_until(conn, [&] {
        return settled(TELOPT_TTYPE) && settled(TELOPT_TSPEED) && settled(TELOPT_XDISPLOC) &&
               settled(TELOPT_NEW_ENVIRON) && settled(TELOPT_OLD_ENVIRON);
    });
    // SEND requests are queued only for options the client agreed to, and all of them are queued
    // before any reply is awaited, so their round trips overlap.
    if (conn.his_state_is_will(TELOPT_TSPEED)) queue_send_request(conn, TELOPT_TSPEED);
    if (conn.his_state_is_will(TELOPT_XDISPLOC)) queue_send_request(conn, TELOPT_XDISPLOC);
    // NEW-ENVIRON is chosen over OLD-ENVIRON when the client does both; the wait below follows the
    // same choice.
    if (conn.his_state_is_will(TELOPT_NEW_ENVIRON))
        queue_send_request(conn, TELOPT_NEW_ENVIRON);
    else if (conn.his_state_is_will(TELOPT_OLD_ENVIRON))
        queue_send_request(conn, TELOPT_OLD_ENVIRON);
    if (conn.his_state_is_will(TELOPT_TTYPE)) queue_send_request(conn, TELOPT_TTYPE);
    await_reply(conn, TELOPT_TSPEED, &Clocks::tspeed_reply);
    await_reply(conn, TELOPT_XDISPLOC, &Clocks::xdisploc_reply);
    if (conn.his_state_is_will(TELOPT_NEW_ENVIRON))
        await_reply(conn, TELOPT_NEW_ENVIRON, &Clocks::new_environ_reply);
    else
        await_reply(conn, TELOPT_OLD_ENVIRON, &Clocks::old_environ_reply);
    await_reply(conn, TELOPT_TTYPE, &Clocks::ttype_reply);

    // A terminal type the terminfo database does not know makes the server walk the client's list
    // of types, one request per type.
    if (conn.his_state_is_will(TELOPT_TTYPE) && !terminaltypeok(conn, conn.terminaltype)) {
        // 257 bytes hold the 256 characters the comparisons look at plus the terminator.
        char first[257], last[257];
        auto current = [&] { return conn.terminaltype ? conn.terminaltype : ""; };
        std::snprintf(first, sizeof first, "%s", current());
        for (;;) {
            std::snprintf(last, sizeof last, "%s", current());
            _gettermname(conn);
            if (terminaltypeok(conn, conn.terminaltype)) break;
            // The client repeating its last type, or no longer doing TTYPE, marks the end of its
            // list.
            if (std::strncmp(last, current(), 256) == 0 || !conn.his_state_is_will(TELOPT_TTYPE)) {
                // The client's list is exhausted: come back to its first type.
                if (std::strncmp(current(), first, 256) != 0) {
                    // One more request should bring the client back to its first type. If the
                    // reply still differs, the first type is set locally in terminalname, cut to
                    // 40 characters.
                    _gettermname(conn);
                    if (std::strncmp(current(), first, 256) != 0) {
                        std::snprintf(conn.terminalname, sizeof conn.terminalname, "%.40s", first);
                        conn.terminaltype = conn.terminalname;
                    }
                }
                break;
            }
        }
    }
    return -1;
}

// Asks the client for its next terminal type and waits without a deadline for the answer. Nothing
// is sent when the client does not do TTYPE.
void _gettermname(Connection& conn) {
    if (!conn.his_state_is_will(TELOPT_TTYPE)) return;
    conn.mark(conn.clocks.negotiation_start);
    queue_send_request(conn, TELOPT_TTYPE);
    ttloop_until(conn, [&] { return conn.replied(conn.clocks.ttype_reply); });
}

int terminaltypeok(Connection& conn, const char* name) {
    // With no negotiated type, every name is accepted whatever name holds.
    if (!conn.terminaltype) return 1;
    int found = 0;
    // A database that cannot be opened accepts every name.
    if (::setupterm(name, -1, &found) == 0) {
        ::del_curterm(cur_term);
        // del_curterm frees the entry setupterm loaded, so repeated checks do not keep entries
        // around.
        return 1;
    }
    // found stays 0 only when the database was read and lacks the name; that case rejects the
    // name, and any other outcome accepts it.
    return found == 0 ? 0 : 1;
}

// Turns a status packet into a one-byte record for the main loop: 0x02 when the write queue was
// flushed, 0x20 or 0x10 when output flow control turned on or off. Example: DOSTOP while flowison
// is 0 gives 0x20 and sets flowison to 1; a second DOSTOP then gives no header.
ssize_t readstream(Connection& conn, int p, unsigned char* buffer, std::size_t size) {
    ssize_t n = qorplatform::pty_read_packet(p, buffer, size);
    // Data packets and errors pass through unchanged, header byte included.
    if (n <= 0 || buffer[0] == qorplatform::kPacketData) return n;
    unsigned char status = buffer[0], header = 0;
    if (status & qorplatform::kPacketFlushWrite) header |= 0x02;
    if (status & (qorplatform::kPacketDoStop | qorplatform::kPacketNoStop)) {
        int ison = (status & qorplatform::kPacketDoStop) ? 1 : 0;
        if (ison != conn.flowison) {
            conn.flowison = ison;
            header |= ison ? 0x20 : 0x10;
        }
    }
    // A status packet that changes nothing reports EAGAIN, which the main loop treats as no data.
    if (!header) {
        errno = EAGAIN;
        return -1;
    }
    buffer[0] = header;
    return 1;
}

void interrupt(Connection& conn) {
    // Queued pty output is written first so the special character follows it; init_termbuf then
    // refreshes the terminal modes before the table is read.
    ptyflush(conn);
    init_termbuf(conn.modes);
    put_special(conn, SLC_IP, 0x7f);
}

void sendbrk(Connection& conn) {
    ptyflush(conn);
    init_termbuf(conn.modes);
    put_special(conn, SLC_ABORT, 0x1c);
}

void sendsusp(Connection& conn) {
    ptyflush(conn);
    put_special(conn, SLC_SUSP, 0x1a);
}

void doeof(Connection& conn) {
    init_termbuf(conn.modes);
    put_special(conn, SLC_EOF, 0x04);
}

// The 9 bytes are the reply text without its terminator, queued behind any other network output.
void recv_ayt(Connection& conn) { net_put(conn, "\r\n[Yes]\r\n", 9); }

namespace {
// Ends the parent's use of the size pipe. The write end is closed when open, which gives a reading
// child end of file. The read end is closed here only before a child exists, because startslave
// closes the parent's copy after the fork.
void close_sizepipe(Connection& conn) {
    conn.use_sizepipe = 0;
    if (conn.sizepipe[1] >= 0) ::close(conn.sizepipe[1]);
    conn.sizepipe[1] = -1;
    if (conn.child_pid == 0 && conn.sizepipe[0] >= 0) {  // no child will read it
        ::close(conn.sizepipe[0]);
        conn.sizepipe[0] = -1;
    }
}
}  // namespace

void sizepipe_step(Connection& conn, const struct winsize& ws) {
    start_step_timer("sizepipe");
    if (debug) std::fprintf(dbg, "%s: parent writing rows:%u cols:%u\n", basename, ws.ws_row, ws.ws_col);
    // Four unsigned shorts: rows, columns and two zeros, 8 bytes in all, matching the record
    // start_shell reads.
    unsigned short record[4] = {ws.ws_row, ws.ws_col, 0, 0};
    if (!write_all(conn.sizepipe[1], record, sizeof record))
        std::fprintf(stderr, "%s: sizepipe write failed\n", basename);
    // The pipe carries a single size, so it is closed right after the write, even when the write
    // failed.
    close_sizepipe(conn);
    stop_step_timer();
}

void sizepipe_give_up(Connection& conn) {
    // Does nothing once the pipe has been used or given up, so both the loop timeout and the
    // negotiation can call it.
    if (!conn.use_sizepipe) return;
    if (debug) std::fprintf(dbg, "%s: no window size from the client\n", basename);
    close_sizepipe(conn);
}

[[noreturn]] void telnet(Connection& conn) {
    const int f = conn.net, p = conn.pty;
    // The server's own offers and its requests to the client all go out before the first wait.
    // flowmode starts at 1, so the first LFLOW report is sent only on a change to off.
    get_slc_defaults(conn);
    if (!conn.my_state_is_will(TELOPT_SGA)) send_will(conn, TELOPT_SGA, 1);
    send_do(conn, TELOPT_ECHO, 1);
    send_do(conn, TELOPT_NAWS, 1);
    send_will(conn, TELOPT_STATUS, 1);
    conn.flowmode = 1;
    conn.restartany = -1;
    send_do(conn, TELOPT_LFLOW, 1);

    // The wait for an answer to DO NAWS is bounded by kWindowSizeWaitMs; false means the client
    // did not answer in time.
    bool answered = ttloop_until(
        conn, [&] { return !conn.his_will_wont_is_changing(TELOPT_NAWS); }, kWindowSizeWaitMs);
    // ECHO is waited for only when NAWS succeeded, with a fresh bound of the same length.
    if (answered && conn.his_want_state_is_will(TELOPT_ECHO) && conn.his_state_is_will(TELOPT_NAWS))
        ttloop_until(
            conn, [&] { return !conn.his_will_wont_is_changing(TELOPT_ECHO); }, kWindowSizeWaitMs);
    // A client still wanted at WILL ECHO after the waits is handled as if its WILL had arrived.
    if (conn.his_want_state_is_will(TELOPT_ECHO)) {
        if (diagnostic & kTraceOptions) net_printf(conn, "td: simulating recv\r\n");
        willoption(conn, TELOPT_ECHO);
    }
    if (!conn.my_state_is_will(TELOPT_ECHO)) send_will(conn, TELOPT_ECHO, 1);
    // With no window size on its way, the size pipe is closed, so start_shell reads end of file
    // and falls back to 24 by 80.
    if (!answered || !conn.his_want_state_is_will(TELOPT_NAWS)) sizepipe_give_up(conn);
    // Bytes read during negotiation but not yet parsed are handled before the loop starts.
    if (conn.ncc > 0) telrcv(conn);

    set_nonblocking(f);  // the pty is non-blocking since doit
    int on = 1;
    ::setsockopt(f, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
    ::signal(SIGTSTP, SIG_IGN);
    ::signal(SIGTTOU, SIG_IGN);
    if (!fork_shell) give_up_tty("telnet", "and", false);

    // USER in the environment turns the banner off.
    if (::getenv("USER")) hostinfo = 0;
    edithost(nullptr, host_name);
    // The banner is placed in the pty input buffer, so the main loop sends it to the client like
    // shell output.
    if (hostinfo) {
        std::memset(conn.ptyibuf2, 0, sizeof conn.ptyibuf2);
        putf(kBanner, conn.line, reinterpret_cast<char*>(conn.ptyibuf2), sizeof conn.ptyibuf2);
        conn.ptyip = conn.ptyibuf2;
        conn.pcc = static_cast<int>(std::strlen(reinterpret_cast<char*>(conn.ptyibuf2)));
    } else {
        conn.ptyip = conn.ptyibuf;
        conn.pcc = 0;
    }
    if (diagnostic & kTraceReport) net_printf(conn, "td: Entering processing loop\r\n");

    // One deadline for the size pipe, counted from entry to the loop, not per poll.
    auto size_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowSizeWaitMs);
    bool child_done = false;
    bool pty_closed = false;  // every slave descriptor is closed (EIO)
    for (;;) {
        if (conn.ncc < 0 && conn.pcc < 0) break;
        bool net_pending = conn.nfrontp > conn.nbackp, pty_pending = conn.pfrontp > conn.pbackp;
        pollfd fds[3];
        fds[0] = {f, 0, 0};
        fds[1] = {p, 0, 0};
        fds[2] = {conn.child_pipe[0], POLLIN, 0};
        // Network writes are polled while output waits or pty data remains to be copied. Only
        // otherwise is the pty read, so new pty input is taken only after the earlier input has
        // gone out.
        if (net_pending || conn.pcc > 0)
            fds[0].events |= POLLOUT;
        else if (!pty_closed)
            fds[1].events |= POLLIN;
        // The pty is written when its buffer holds bytes, or when client input waits and at least
        // kSlack bytes of room remain. The socket is read only after all earlier client input was
        // consumed.
        if (pty_pending || (conn.ncc > 0 && net_room(conn) >= kSlack))
            fds[1].events |= POLLOUT;
        else if (conn.ncc <= 0)
            fds[0].events |= POLLIN;
        // Urgent data is watched for only while not already in SYNCH mode.
        if (!conn.SYNCHing) fds[0].events |= POLLPRI;
        int timeout = -1;
        // While the size pipe is open, the poll wakes at its deadline, and a poll that times out
        // closes the pipe.
        if (conn.use_sizepipe) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(size_deadline - std::chrono::steady_clock::now())
                    .count();
            timeout = static_cast<int>(std::max<long long>(left, 0));
        }
        // Once the slave-side process has ended, whatever the pty still
        // holds is read without waiting; then the session ends.
        const bool final_read = child_done && (fds[1].events & POLLIN);
        // Example: the child exits while the pty still holds output. final_read polls without
        // waiting and keeps reading until a read would block, which ends the loop at once.
        // Alternatively EIO marks the slave closed, and this test then ends the loop once nothing
        // is left to copy or write.
        if (child_done && pty_closed && conn.pcc <= 0 && !pty_pending) break;
        if (final_read) timeout = 0;
        int rc = ::poll(fds, 3, timeout);
        // Poll errors other than EINTR are retried after a 5-second pause.
        if (rc < 0) {
            if (errno == EINTR) continue;
            ::sleep(5);
            continue;
        }
        if (rc == 0 && conn.use_sizepipe) sizepipe_give_up(conn);
        // Each byte in the pipe stands for one SIGCHLD. All of them are drained, the child is then
        // reaped without blocking, and only that child's exit sets child_done.
        if (fds[2].revents & POLLIN) {
            char drain[64];
            while (::read(conn.child_pipe[0], drain, sizeof drain) > 0) {
            }
            int wstatus;
            if (conn.child_pid > 0 && ::waitpid(conn.child_pid, &wstatus, WNOHANG) == conn.child_pid) child_done = true;
        }
        if (fds[0].revents & POLLPRI) conn.SYNCHing = 1;
        // POLLHUP and POLLERR also lead to a read, so a closed or failed socket shows up as a read
        // of 0 or an error and ends the loop.
        if ((fds[0].events & POLLIN) && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = ::read(f, conn.netibuf, sizeof conn.netibuf);
            if (n < 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
                conn.ncc = 0;
            } else if (n <= 0) {
                break;
            } else {
                conn.ncc = static_cast<int>(n);
                conn.netip = conn.netibuf;
                if (diagnostic & (kTraceReport | kTraceNetData)) net_printf(conn, "td: netread %d chars\r\n", conn.ncc);
                if (diagnostic & kTraceNetData) printdata(conn, "nd", conn.netip, conn.ncc);
            }
        }
        // During the final read the pty is read even when the zero-timeout poll reported nothing.
        if ((fds[1].events & POLLIN) && (final_read || (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))) {
            ssize_t n = readstream(conn, p, conn.ptyibuf, sizeof conn.ptyibuf);
            // EAGAIN also covers a status packet that readstream swallowed.
            if (n < 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) {
                conn.pcc = 0;
                if (final_read) break;  // nothing more to come from the slave side
            } else if (n < 0 && errno == EIO) {
                // EIO means every slave descriptor is closed; from here on the pty is no longer
                // polled for input.
                conn.pcc = 0;
                pty_closed = true;
            } else if (n <= 0) {
                break;
            } else {
                conn.pcc = static_cast<int>(n);
                // A write-flush status drops the queued network output and sends IAC DM, and
                // neturg records the position of the DM byte.
                if (conn.ptyibuf[0] & 0x02) {
                    netclear(conn);
                    const unsigned char dm[2] = {IAC, DM};
                    net_put(conn, dm, sizeof dm);
                    conn.neturg = conn.nfrontp - 1;
                }
                // Flow-control changes are reported only to a client doing LFLOW, and only when
                // they differ from the last state sent.
                if (conn.his_state_is_will(TELOPT_LFLOW) && (conn.ptyibuf[0] & 0x30)) {
                    int newflow = (conn.ptyibuf[0] & 0x20) ? 1 : 0;
                    if (newflow != conn.flowmode) {
                        conn.flowmode = newflow;
                        const unsigned char report[6] = {
                            IAC, SB, TELOPT_LFLOW, static_cast<unsigned char>(conn.flowmode ? LFLOW_ON : LFLOW_OFF),
                            IAC, SE};
                        net_put(conn, report, sizeof report);
                    }
                }
                // The header byte is dropped from both the count and the data: a status-only
                // packet of n = 1 leaves pcc at 0.
                conn.pcc--;
                conn.ptyip = conn.ptyibuf + 1;
            }
        }
        // Shell output is sent as soon as it is copied unless this poll saw
        // the socket unable to take it: a non-blocking send that finds no
        // room costs no more than the poll it saves.
        copy_pty_to_net(conn);
        if (conn.nfrontp > conn.nbackp && writable(fds[0])) netflush(conn);
        if (conn.ncc > 0) telrcv(conn);
        // The pty is written only when this poll saw it writable.
        if ((fds[1].revents & POLLOUT) && conn.pfrontp > conn.pbackp) ptyflush(conn);
    }
    // Queued output gets up to kFinalDrainMs to reach the client before cleanup, which does not
    // return.
    netdrain(conn, kFinalDrainMs);
    cleanup(conn);
}

}  // namespace qorrunterm

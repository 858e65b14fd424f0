/*
 * Moves one connection's bytes. Output for the client queues in netobuf between nbackp (next byte
 * to send) and nfrontp (end of queued data) and leaves through netflush; output for the pty works
 * the same way in ptyobuf. ttloop reads client input and hands it to telrcv, and each buffer goes
 * back to its start once emptied. Waits for a client that reads nothing are bounded by
 * kStalledClientMs, after which output is dropped or the connection ended.
 */
#include "shared/clients1/qorrunterm/netio.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/clients1/qorrunterm/connection.h"
#include "shared/clients1/qorrunterm/options.h"
#include "shared/clients1/qorrunterm/slave.h"
#include "shared/clients1/qorrunterm/state.h"
#include "shared/clients1/qorrunterm/telcodes.h"
#include "shared/clients1/qorrunterm/trace.h"

namespace qorrunterm {

namespace {

// How long the server waits for a client that does not read its output
// before giving the output (or the connection) up.
constexpr int kStalledClientMs = 10000;

bool wait_for(int fd, short events, int timeout_ms) {
    pollfd p{fd, events, 0};
    int rc;
    do rc = ::poll(&p, 1, timeout_ms);
    while (rc < 0 && errno == EINTR);
    return rc > 0;
}

// Flushes the network output until `need` bytes fit, waiting a bounded
// time for a client that reads nothing. False when they still do not fit.
bool make_net_room(Connection& conn, std::size_t need) {
    if (net_room(conn) >= need) return true;
    netflush(conn);
    if (net_room(conn) < need && wait_for(conn.net, POLLOUT, kStalledClientMs)) netflush(conn);
    return net_room(conn) >= need;
}

}  // namespace

// Room below kBufSize, leaving the slack aside, and negative once the slack is in use; net_room
// counts the slack too.
long net_nominal_room(Connection& conn) { return static_cast<long>(kBufSize) - (conn.nfrontp - conn.netobuf); }
std::size_t net_room(Connection& conn) {
    return static_cast<std::size_t>(conn.netobuf + sizeof conn.netobuf - conn.nfrontp);
}
long pty_nominal_room(Connection& conn) { return static_cast<long>(kBufSize) - (conn.pfrontp - conn.ptyobuf); }

bool write_all(int fd, const void* bytes, std::size_t count) {
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of SIGPIPE; a descriptor
        // that is not a socket falls back to write().
        ssize_t n = ::send(fd, p, count, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) n = ::write(fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full non-blocking descriptor gets one bounded wait per attempt; a timeout or any
            // other error returns false, possibly after part of the data was written.
            if (errno == EAGAIN && wait_for(fd, POLLOUT, kStalledClientMs)) continue;
            return false;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

void net_put(Connection& conn, const void* bytes, std::size_t count) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    while (count > 0) {
        if (!make_net_room(conn, 1)) return;  // the client reads nothing: drop
        std::size_t n = std::min(count, net_room(conn));
        std::memcpy(conn.nfrontp, p, n);
        conn.nfrontp += n;
        p += n;
        count -= n;
    }
}

void net_printf(Connection& conn, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf reports the untruncated length, and the clamp sends only the 511 bytes actually in
    // text.
    if (n > 0) net_put(conn, text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
}

void writenet(Connection& conn, const unsigned char* bytes, std::size_t count) {
    // Flushing when the data would pass kBufSize keeps the slack free for short command sequences.
    if (net_nominal_room(conn) < static_cast<long>(count)) netflush(conn);
    net_put(conn, bytes, count);
}

[[noreturn]] static void peer_gone(Connection& conn, const char* what) {
    // syslog replaces %m with the current errno text; the slave side is cleaned up only if it was
    // forked.
    syslog(LOG_INFO, what);
    if (conn.child_pid > 0) cleanup(conn);
    std::exit(1);
}

bool ttloop(Connection& conn, int timeout_ms) {
    if (diagnostic & kTraceReport) net_printf(conn, "td: ttloop\r\n");
    // Pending output goes first, so the client sees earlier replies before the server waits on it.
    if (conn.nfrontp > conn.nbackp) netflush(conn);
    // False means the timeout passed with nothing to read; EAGAIN below counts as a read of
    // nothing.
    if (!wait_for(conn.net, POLLIN, timeout_ms)) return false;
    ssize_t got;
    do got = ::read(conn.net, conn.netibuf, sizeof conn.netibuf);
    while (got < 0 && errno == EINTR);
    if (got < 0 && errno == EAGAIN) return true;
    if (got < 0) peer_gone(conn, "ttloop:  read: %m\n");
    if (got == 0) peer_gone(conn, "ttloop:  peer died: %m\n");
    conn.ncc = static_cast<int>(got);
    if (diagnostic & kTraceReport) net_printf(conn, "td: ttloop read %d chars\r\n", conn.ncc);
    conn.netip = conn.netibuf;
    telrcv(conn);
    // Input left over: the pty buffer or the network output is full. Typed
    // input is kept for the pty as far as the pty takes it; replies wait for
    // the client to read, for a bounded time.
    while (conn.ncc > 0) {
        if (!make_net_room(conn, kSlack)) peer_gone(conn, "ttloop:  peer stopped reading\n");
        if (pty_nominal_room(conn) < 2) {
            ptyflush(conn);
            // A pty that still takes nothing loses its queued output, so telrcv can make progress
            // on the rest.
            if (pty_nominal_room(conn) < 2) conn.pfrontp = conn.pbackp = conn.ptyobuf;
        }
        telrcv(conn);
    }
    return true;
}

// A zero-timeout poll that gives 1 while urgent data is still pending on s; a poll failure is
// fatal.
int stilloob(int s) {
    pollfd p{s, POLLPRI, 0};
    int rc;
    do rc = ::poll(&p, 1, 0);
    while (rc < 0 && errno == EINTR);
    if (rc < 0) fatalperror(s, "select");
    return rc > 0 && (p.revents & POLLPRI) ? 1 : 0;
}

void ptyflush(Connection& conn) {
    long n = conn.pfrontp - conn.pbackp;
    if (n > 0) {
        if (diagnostic & (kTraceReport | kTracePtyData)) net_printf(conn, "td: ptyflush %ld chars\r\n", n);
        if (diagnostic & kTracePtyData) printdata(conn, "pd", conn.pbackp, static_cast<int>(n));
        n = ::write(conn.pty, conn.pbackp, static_cast<std::size_t>(n));
    }
    // EWOULDBLOCK and EINTR leave the data queued for the next call; a partial write advances
    // pbackp by what was written.
    if (n < 0) {
        if (errno == EWOULDBLOCK || errno == EINTR) return;
        cleanup(conn);
    }
    conn.pbackp += n;
    if (conn.pbackp == conn.pfrontp) conn.pbackp = conn.pfrontp = conn.ptyobuf;
}

void netflush(Connection& conn) {
    long n = conn.nfrontp - conn.nbackp;
    if (n > 0) {
        if (diagnostic & kTraceReport) {
            // The trace line goes out in this same write.
            char text[64];
            int len = std::snprintf(text, sizeof text, "td: netflush %ld chars\r\n", n);
            if (len > 0 && static_cast<std::size_t>(len) <= net_room(conn)) {
                std::memcpy(conn.nfrontp, text, static_cast<std::size_t>(len));
                conn.nfrontp += len;
                n += len;
            }
        }
        // When an urgent mark is set and not42 is set, the bytes before the mark go out normally
        // except the last one, which is sent alone with MSG_OOB. Example: with nbackp at 0 and
        // neturg at 5, this call sends 4 bytes, and the next call sends byte 4 out of band.
        if (!conn.neturg || !conn.not42) {
            n = ::send(conn.net, conn.nbackp, static_cast<std::size_t>(n), MSG_NOSIGNAL);
        } else {
            long m = conn.neturg - conn.nbackp;
            if (m > 1)
                n = ::send(conn.net, conn.nbackp, static_cast<std::size_t>(m - 1), MSG_NOSIGNAL);
            else
                n = ::send(conn.net, conn.nbackp, static_cast<std::size_t>(m), MSG_OOB | MSG_NOSIGNAL);
        }
    }
    if (n < 0) {
        if (errno == EWOULDBLOCK || errno == EINTR) return;
        cleanup(conn);
    }
    conn.nbackp += n;
    if (conn.neturg && conn.nbackp >= conn.neturg) conn.neturg = nullptr;
    if (conn.nbackp == conn.nfrontp) conn.nbackp = conn.nfrontp = conn.netobuf;
}

bool netdrain(Connection& conn, int timeout_ms) {
    while (conn.nfrontp > conn.nbackp) {
        unsigned char* before = conn.nbackp;
        netflush(conn);
        // A flush that made progress loops at once; only a flush that sent nothing waits, and a
        // timed-out wait returns false.
        if (conn.nfrontp == conn.nbackp) break;
        if (conn.nbackp == before && !wait_for(conn.net, POLLOUT, timeout_ms)) return false;
    }
    return true;
}

// Steps over one TELNET item: a plain byte, a three-byte option command, a subnegotiation through
// IAC SE (or the rest of the buffer if unterminated), or any other two-byte IAC command. An IAC as
// the last queued byte counts as one byte.
unsigned char* nextitem(Connection& conn, unsigned char* current) {
    if (*current != IAC) return current + 1;
    if (current + 1 >= conn.nfrontp) return current + 1;
    switch (current[1]) {
    case WILL:
    case WONT:
    case DO:
    case DONT: return current + 3;
    case SB: {
        unsigned char* look = current + 2;
        while (look < conn.nfrontp) {
            if (*look++ == IAC && look < conn.nfrontp && *look++ == SE) return look;
        }
        return conn.nfrontp;
    }
    default: return current + 2;
    }
}

namespace {
bool wewant(Connection& conn, const unsigned char* p) {
    // Commands other than erase character and erase line are kept.
    return p[0] == IAC && p + 1 < conn.nfrontp && p[1] != EC && p[1] != EL;
}
}  // namespace

void netclear(Connection& conn) {
    // Items ending at or before nbackp have been sent and are skipped.
    unsigned char *thisitem = conn.netobuf, *next, *good = conn.netobuf;
    while ((next = nextitem(conn, thisitem)) <= conn.nbackp) thisitem = next;
    // thisitem is the first item not wholly sent; keep the commands among
    // what is still pending.
    while (thisitem < conn.nfrontp) {
        // Runs of wanted commands slide down to the start of netobuf, and plain data is discarded;
        // the queue then restarts at netobuf with no urgent mark.
        if (wewant(conn, thisitem)) {
            unsigned char* end = thisitem;
            do end = nextitem(conn, end);
            while (end < conn.nfrontp && wewant(conn, end));
            end = std::min(end, conn.nfrontp);
            long length = end - thisitem;
            std::memmove(good, thisitem, static_cast<std::size_t>(length));
            good += length;
            thisitem = end;
        } else {
            thisitem = nextitem(conn, thisitem);
        }
    }
    conn.nbackp = conn.netobuf;
    conn.nfrontp = good;
    conn.neturg = nullptr;
}

[[noreturn]] void fatal(int f, const char* message) {
    char text[BUFSIZ];
    // The message goes to descriptor f with a prefix and CRLF, truncated to BUFSIZ; the process
    // then waits a second and exits with status 1.
    int n = std::snprintf(text, sizeof text, "telrund: %s.\r\n", message);
    if (n > 0) write_all(f, text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
    ::sleep(1);
    std::exit(1);
}

[[noreturn]] void fatalperror(int f, const char* message) {
    char text[BUFSIZ];
    // errno is read into the message before fatal() writes anything.
    std::snprintf(text, sizeof text, "%s: %s\r\n", message, std::strerror(errno));
    fatal(f, text);
}

}  // namespace qorrunterm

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
bool make_net_room(std::size_t need) {
    if (net_room() >= need) return true;
    netflush();
    if (net_room() < need && wait_for(net, POLLOUT, kStalledClientMs)) netflush();
    return net_room() >= need;
}

}  // namespace

long net_nominal_room() { return static_cast<long>(kBufSize) - (nfrontp - netobuf); }
std::size_t net_room() { return static_cast<std::size_t>(netobuf + sizeof netobuf - nfrontp); }
long pty_nominal_room() { return static_cast<long>(kBufSize) - (pfrontp - ptyobuf); }

bool write_all(int fd, const void *bytes, std::size_t count) {
    const char *p = static_cast<const char *>(bytes);
    while (count > 0) {
        ssize_t n = ::send(fd, p, count, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) n = ::write(fd, p, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN && wait_for(fd, POLLOUT, kStalledClientMs)) continue;
            return false;
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

void net_put(const void *bytes, std::size_t count) {
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    while (count > 0) {
        if (!make_net_room(1)) return;  // the client reads nothing: drop
        std::size_t n = std::min(count, net_room());
        std::memcpy(nfrontp, p, n);
        nfrontp += n;
        p += n;
        count -= n;
    }
}

void net_printf(const char *format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n > 0) net_put(text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
}

void writenet(const unsigned char *bytes, std::size_t count) {
    if (net_nominal_room() < static_cast<long>(count)) netflush();
    net_put(bytes, count);
}

[[noreturn]] static void peer_gone(const char *what) {
    syslog(LOG_INFO, what);
    if (child_pid > 0) cleanup();
    std::exit(1);
}

bool ttloop(int timeout_ms) {
    if (diagnostic & kTraceReport) net_printf("td: ttloop\r\n");
    if (nfrontp > nbackp) netflush();
    if (!wait_for(net, POLLIN, timeout_ms)) return false;
    ssize_t got;
    do got = ::read(net, netibuf, sizeof netibuf);
    while (got < 0 && errno == EINTR);
    if (got < 0 && errno == EAGAIN) return true;
    if (got < 0) peer_gone("ttloop:  read: %m\n");
    if (got == 0) peer_gone("ttloop:  peer died: %m\n");
    ncc = static_cast<int>(got);
    if (diagnostic & kTraceReport) net_printf("td: ttloop read %d chars\r\n", ncc);
    netip = netibuf;
    telrcv();
    // Input left over: the pty buffer or the network output is full. Typed
    // input is kept for the pty as far as the pty takes it; replies wait for
    // the client to read, for a bounded time.
    while (ncc > 0) {
        if (!make_net_room(kSlack)) peer_gone("ttloop:  peer stopped reading\n");
        if (pty_nominal_room() < 2) {
            ptyflush();
            if (pty_nominal_room() < 2) pfrontp = pbackp = ptyobuf;
        }
        telrcv();
    }
    return true;
}

int stilloob(int s) {
    pollfd p{s, POLLPRI, 0};
    int rc;
    do rc = ::poll(&p, 1, 0);
    while (rc < 0 && errno == EINTR);
    if (rc < 0) fatalperror(net, "select");
    return rc > 0 && (p.revents & POLLPRI) ? 1 : 0;
}

void ptyflush() {
    long n = pfrontp - pbackp;
    if (n > 0) {
        if (diagnostic & (kTraceReport | kTracePtyData)) net_printf("td: ptyflush %ld chars\r\n", n);
        if (diagnostic & kTracePtyData) printdata("pd", pbackp, static_cast<int>(n));
        n = ::write(pty, pbackp, static_cast<std::size_t>(n));
    }
    if (n < 0) {
        if (errno == EWOULDBLOCK || errno == EINTR) return;
        cleanup();
    }
    pbackp += n;
    if (pbackp == pfrontp) pbackp = pfrontp = ptyobuf;
}

void netflush() {
    long n = nfrontp - nbackp;
    if (n > 0) {
        if (diagnostic & kTraceReport) {
            // The trace line goes out in this same write.
            char text[64];
            int len = std::snprintf(text, sizeof text, "td: netflush %ld chars\r\n", n);
            if (len > 0 && static_cast<std::size_t>(len) <= net_room()) {
                std::memcpy(nfrontp, text, static_cast<std::size_t>(len));
                nfrontp += len;
                n += len;
            }
        }
        if (!neturg || !not42) {
            n = ::send(net, nbackp, static_cast<std::size_t>(n), MSG_NOSIGNAL);
        } else {
            long m = neturg - nbackp;
            if (m > 1)
                n = ::send(net, nbackp, static_cast<std::size_t>(m - 1), MSG_NOSIGNAL);
            else
                n = ::send(net, nbackp, static_cast<std::size_t>(m), MSG_OOB | MSG_NOSIGNAL);
        }
    }
    if (n < 0) {
        if (errno == EWOULDBLOCK || errno == EINTR) return;
        cleanup();
    }
    nbackp += n;
    if (neturg && nbackp >= neturg) neturg = nullptr;
    if (nbackp == nfrontp) nbackp = nfrontp = netobuf;
}

bool netdrain(int timeout_ms) {
    while (nfrontp > nbackp) {
        unsigned char *before = nbackp;
        netflush();
        if (nfrontp == nbackp) break;
        if (nbackp == before && !wait_for(net, POLLOUT, timeout_ms)) return false;
    }
    return true;
}

unsigned char *nextitem(unsigned char *current) {
    if (*current != IAC) return current + 1;
    if (current + 1 >= nfrontp) return current + 1;
    switch (current[1]) {
    case WILL: case WONT: case DO: case DONT:
        return current + 3;
    case SB: {
        unsigned char *look = current + 2;
        while (look < nfrontp) {
            if (*look++ == IAC && look < nfrontp && *look++ == SE) return look;
        }
        return nfrontp;
    }
    default:
        return current + 2;
    }
}

namespace {
bool wewant(const unsigned char *p) {
    return p[0] == IAC && p + 1 < nfrontp && p[1] != EC && p[1] != EL;
}
}  // namespace

void netclear() {
    unsigned char *thisitem = netobuf, *next, *good = netobuf;
    while ((next = nextitem(thisitem)) <= nbackp) thisitem = next;
    // thisitem is the first item not wholly sent; keep the commands among
    // what is still pending.
    while (thisitem < nfrontp) {
        if (wewant(thisitem)) {
            unsigned char *end = thisitem;
            do end = nextitem(end);
            while (end < nfrontp && wewant(end));
            end = std::min(end, nfrontp);
            long length = end - thisitem;
            std::memmove(good, thisitem, static_cast<std::size_t>(length));
            good += length;
            thisitem = end;
        } else {
            thisitem = nextitem(thisitem);
        }
    }
    nbackp = netobuf;
    nfrontp = good;
    neturg = nullptr;
}

[[noreturn]] void fatal(int f, const char *message) {
    char text[BUFSIZ];
    int n = std::snprintf(text, sizeof text, "telrund: %s.\r\n", message);
    if (n > 0) write_all(f, text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
    ::sleep(1);
    std::exit(1);
}

[[noreturn]] void fatalperror(int f, const char *message) {
    char text[BUFSIZ];
    std::snprintf(text, sizeof text, "%s: %s\r\n", message, std::strerror(errno));
    fatal(f, text);
}

}  // namespace qorrunterm

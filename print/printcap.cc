#include "print/printcap.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#ifndef QOR_PRINTCAP_PATH
#define QOR_PRINTCAP_PATH "/etc/printcap"
#endif

const char* printcap_file = QOR_PRINTCAP_PATH;
char* tbuf = nullptr;

namespace {

constexpr int max_tc_hops = 32;
constexpr std::size_t max_tc_name = 15;

int hopcount = 0;      // "tc=" references followed in the current lookup
int lookup_depth = 0;  // nesting of pgetent through "tc=" splices
FILE* pfp = nullptr;   // the sequential reader's open file

void diagnose(const char* text) {
    // Written straight to descriptor 2, unbuffered and without a program name.
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

constexpr const char too_long[] = "Termcap entry too long\n";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Advances over the field whose name is `id`; returns the character position
// after the two-letter name, or null at the end of the entry. Ids are
// compared on their first two characters; shorter ids match nothing.
char* next_field_named(char* bp, const char* id) {
    bool usable = id[0] != '\0' && id[1] != '\0';
    for (;;) {
        bp = pskip(bp);
        if (*bp == '\0') return nullptr;
        if (usable && bp[0] == id[0] && bp[1] == id[1]) return bp + 2;
    }
}

}  // namespace

int pgetent(char* bp, const char* name) {
    if (lookup_depth == 0) hopcount = 0;  // each top-level lookup has its own budget of splices
    tbuf = bp;
    int fd = ::open(printcap_file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;

    char block[4096];
    std::size_t next = 0, filled = 0;
    for (;;) {
        char* cp = bp;
        for (;;) {
            if (next == filled) {
                ssize_t n;
                do n = ::read(fd, block, sizeof block);
                while (n < 0 && errno == EINTR);
                if (n <= 0) {
                    ::close(fd);
                    return 0;
                }
                filled = static_cast<std::size_t>(n);
                next = 0;
            }
            char c = block[next++];
            if (c == '\n') {
                // A backslash ending the line continues the entry, unless it
                // is all the entry holds.
                if (cp > bp + 1 && cp[-1] == '\\') {
                    cp--;
                    continue;
                }
                break;
            }
            if (cp >= bp + printcap_entry_max) {
                diagnose(too_long);
                next--;  // the rest of the line starts the next entry
                break;
            }
            *cp++ = c;
        }
        *cp = '\0';
        if (pnamatch(name)) {
            ::close(fd);
            return pnchktc();
        }
    }
}

int pnamatch(const char* name) {
    const char* bp = tbuf;
    if (*bp == '#') return 0;
    for (;;) {
        const char* np = name;
        while (*np != '\0' && *bp == *np) {
            bp++;
            np++;
        }
        if (*np == '\0' && (*bp == '|' || *bp == ':' || *bp == '\0')) return 1;
        while (*bp != '\0' && *bp != ':' && *bp != '|') bp++;
        if (*bp == '\0' || *bp == ':') return 0;
        bp++;
    }
}

int pnchktc() {
    char* holdtbuf = tbuf;
    std::size_t length = std::strlen(tbuf);

    // The last field begins after the last ':' that precedes the entry's
    // closing ':'; the scan starts at the third-last character.
    char* p = nullptr;
    for (std::size_t i = length >= 3 ? length - 3 + 1 : 0; i > 0; i--) {
        if (tbuf[i - 1] == ':') {
            p = tbuf + i;
            break;
        }
    }
    if (p == nullptr) {
        diagnose("Bad termcap entry\n");
        return 0;
    }
    if (p[0] != 't' || p[1] != 'c') return 1;

    // The referenced name follows "tc=" and runs to the next ':'.
    const char* start = p[2] != '\0' ? p + 3 : p + 2;
    std::size_t name_length = std::strcspn(start, ":");
    if (name_length > max_tc_name) {
        // Too long for the name's storage: refused, never cut down to the
        // name of some other entry.
        diagnose("Bad termcap entry\n");
        return 0;
    }
    char tcname[max_tc_name + 1];
    std::memcpy(tcname, start, name_length);
    tcname[name_length] = '\0';

    if (++hopcount > max_tc_hops) {
        diagnose("Infinite tc= loop\n");
        return 0;
    }

    char tcbuf[printcap_buffer_size];
    lookup_depth++;
    int found = pgetent(tcbuf, tcname);
    lookup_depth--;
    tbuf = holdtbuf;
    if (found != 1) return 0;

    // Splice the referenced capabilities (after its names and their ':') in
    // place of the "tc=" field.
    const char* q = std::strchr(tcbuf, ':');
    const char* caps = q != nullptr ? q + 1 : tcbuf + std::strlen(tcbuf);
    std::size_t kept = static_cast<std::size_t>(p - holdtbuf);
    std::size_t caps_length = std::strlen(caps);
    if (kept + caps_length > printcap_entry_max) {
        diagnose(too_long);
        caps_length = printcap_entry_max - kept;
    }
    std::memcpy(p, caps, caps_length);
    p[caps_length] = '\0';
    return 1;
}

char* pskip(char* bp) {
    while (*bp != '\0' && *bp != ':') bp++;
    if (*bp == ':') bp++;
    return bp;
}

int pgetnum(const char* id) {
    for (char* bp = tbuf; (bp = next_field_named(bp, id)) != nullptr;) {
        if (*bp == '@') return -1;
        if (*bp != '#') continue;
        bp++;
        unsigned base = *bp == '0' ? 8 : 10;
        long long value = 0;
        for (; is_digit(*bp); bp++) {
            value = value * base + (*bp - '0');
            if (value > INT_MAX) value = INT_MAX;  // saturate rather than overflow
        }
        return static_cast<int>(value);
    }
    return -1;
}

int pgetflag(const char* id) {
    for (char* bp = tbuf; (bp = next_field_named(bp, id)) != nullptr;) {
        if (*bp == '\0' || *bp == ':') return 1;
        if (*bp == '@') return 0;
    }
    return 0;
}

char* pgetstr(const char* id, char** area) {
    for (char* bp = tbuf; (bp = next_field_named(bp, id)) != nullptr;) {
        if (*bp == '@') return nullptr;
        if (*bp == '=') return pdecode(bp + 1, area);
    }
    return nullptr;
}

char* pdecode(char* str, char** area) {
    // Pairs of (escape character, result).
    static const char escapes[] = "E\033^^\\\\::n\nr\rt\tb\bf\f";
    char* cp = *area;
    for (char c; (c = *str) != '\0' && c != ':';) {
        str++;
        if (c == '^' || c == '\\') {
            char e = *str;
            if (e == '\0') break;  // an escape cut off by the end of the entry yields nothing
            str++;
            if (c == '^') {
                c = static_cast<char>(e & 037);
            } else if (is_digit(e)) {
                // Up to three digits, read as octal.
                int value = e - '0';
                for (int more = 2; more > 0 && is_digit(*str); more--) value = (value << 3) | (*str++ - '0');
                c = static_cast<char>(value);
            } else {
                c = e;
                for (const char* dp = escapes; *dp != '\0'; dp += 2) {
                    if (*dp == e) {
                        c = dp[1];
                        break;
                    }
                }
            }
        }
        *cp++ = c;
    }
    *cp++ = '\0';
    char* start = *area;
    *area = cp;
    return start;
}

int getprent(char* bp) {
    if (pfp == nullptr && (pfp = std::fopen(printcap_file, "re")) == nullptr) return -1;
    tbuf = bp;
    bool comment = false;
    for (;;) {
        int c = std::getc(pfp);
        switch (c) {
        case EOF:
            std::fclose(pfp);
            pfp = nullptr;
            return 0;
        case '\n':
            if (bp == tbuf) {
                comment = false;
                continue;
            }
            if (bp[-1] == '\\') {
                bp--;
                continue;
            }
            *bp = '\0';
            return 1;
        default:
            if (c == '#' && bp == tbuf) comment = true;
            if (comment) continue;
            if (bp >= tbuf + printcap_entry_max) {
                diagnose(too_long);
                std::ungetc(c, pfp);  // the rest of the line starts the next entry
                *bp = '\0';
                return 1;
            }
            *bp++ = static_cast<char>(c);
        }
    }
}

void endprent() {
    if (pfp != nullptr) {
        std::fclose(pfp);
        pfp = nullptr;
    }
}

/*
 * Builds the login banner. edithost shapes a host name into the fixed editedhost buffer by
 * following a pattern. putf expands the banner's escapes into a caller's buffer and takes %h from
 * editedhost, so edithost must run first for %h to show a host.
 */
#include "shared/clients1/qorrunterm/banner.h"

#include <cstring>
#include <ctime>

#include "shared/clients1/qorrunterm/state.h"

namespace qorrunterm {

char editedhost[32];

// In the pattern, '#' skips one host character, '@' copies one, and anything else is copied as is;
// the rest of the host follows, capped at 31 characters. Example: "##@@" with host "alpha" skips
// "al", copies "ph", then appends "a": "pha".
void edithost(const char* pattern, const char* host) {
    char* res = editedhost;
    char* const last = editedhost + sizeof editedhost - 1;
    if (!pattern) pattern = "";
    for (; *pattern; ++pattern) {
        switch (*pattern) {
        case '#':
            if (*host) host++;
            break;
        case '@':
            if (*host) *res++ = *host++;
            break;
        default: *res++ = *pattern; break;
        }
        if (res == last) {
            *res = '\0';
            return;
        }
    }
    while (*host && res < last) *res++ = *host++;
    *res = '\0';
}

namespace {

struct Output {
    char* at;
    char* end;
    void put(char c) {
        if (at < end) *at++ = c;
    }
    void put(const char* s) {
        while (*s) put(*s++);
    }
};

}  // namespace

void putf(const char* format, const char* line, char* destination, std::size_t size) {
    // The end stops one short of size so the caller's zero byte survives; size 0 writes nothing,
    // and put() drops whatever does not fit.
    Output out{destination, destination + (size ? size - 1 : 0)};
    while (*format) {
        if (*format != '%') {
            out.put(*format++);
            continue;
        }
        ++format;
        // Unknown escapes print nothing, and a lone '%' at the end stops the expansion.
        switch (*format) {
        case '\0': return;
        case 't': {
            // The slave's name after its first '/' past the first character:
            // pts/3 for /dev/pts/3.
            const char* slash = line[0] ? std::strchr(line + 1, '/') : nullptr;
            out.put(slash ? slash + 1 : line);
            break;
        }
        case 'h': out.put(editedhost); break;
        case 'd': {
            char text[100];
            std::time_t now = std::time(nullptr);
            struct tm local;
            ::localtime_r(&now, &local);
            if (std::strftime(text, sizeof text, "%l:%M%P on %A, %d %B %Y", &local) > 0) out.put(text);
            break;
        }
        case '%': out.put('%'); break;
        default: break;
        }
        ++format;
    }
}

}  // namespace qorrunterm

// Heap copies of strings, Latin-1 case-insensitive comparison and the
// maker's name prefixes.
#include <cstdint>
#include <cstring>

#include "toolkit/runtime/runtime.h"

const char* const QOR_WM_PROGRAM_NAME = "qorwm";
const char* const QOR_WM_CLASS_NAME = "QORwm";
const char* const CONSOLE_CLASS_NAME = "QORconsole";

namespace {

constexpr size_t kPrefixLength = 3;

// Upper-case letters of ISO 8859-1 fold to lower case; the multiplication
// sign (0xD7) and sharp s (0xDF) have no case partner and stay.
unsigned char fold_latin1(unsigned char c) {
    if ((c >= 0x41 && c <= 0x5A) || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xDE)) return c + 0x20;
    return c;
}

// Compares at most limit positions; a null string counts as "".
int compare_nocase(const char* a, const char* b, size_t limit) {
    const auto* pa = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
    const auto* pb = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
    for (size_t matched = 0; *pa != 0 && *pb != 0; ++pa, ++pb) {
        if (*pa != *pb) {
            int fa = fold_latin1(*pa);
            int fb = fold_latin1(*pb);
            if (fa != fb) return fa - fb;
        }
        if (++matched == limit) return 0;
    }
    return static_cast<int>(*pa) - static_cast<int>(*pb);
}

}  // namespace

char* stralloc(const char* s) {
    if (s == nullptr) return nullptr;
    size_t length = strlen(s);
    auto* copy = static_cast<char*>(MemMalloc(length + 1));
    if (copy != nullptr) memcpy(copy, s, length + 1);
    return copy;
}

char* strnalloc(const char* s, int n) {
    if (s == nullptr || n < 0) return nullptr;
    size_t count = static_cast<size_t>(n);
    auto* copy = static_cast<char*>(MemMalloc(count + 1));
    if (copy == nullptr) return nullptr;
    strncpy(copy, s, count);  // pads a shorter string with NULs
    copy[count] = '\0';
    return copy;
}

int strcmpnocase(const char* a, const char* b) { return compare_nocase(a, b, SIZE_MAX); }

int strncmpnocase(const char* a, const char* b, int n) {
    if (n < 1) return 0;
    return compare_nocase(a, b, static_cast<size_t>(n));
}

char* AddOEMPrefix(char* dest, const char* name, int which) {
    memcpy(dest, which != 0 ? QOR_WM_CLASS_NAME : QOR_WM_PROGRAM_NAME, kPrefixLength);
    strcpy(dest + kPrefixLength, name != nullptr ? name : "");
    return dest;
}

char* AddTitlePrefix(char* dest, const char* text) {
    static const char kTitle[] = " User Services:  ";
    memcpy(dest, QOR_WM_CLASS_NAME, kPrefixLength);
    memcpy(dest + kPrefixLength, kTitle, sizeof kTitle - 1);
    strcpy(dest + kPrefixLength + sizeof kTitle - 1, text != nullptr ? text : "");
    return dest;
}

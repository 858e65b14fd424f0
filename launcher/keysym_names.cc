// Keysyms by name from a table made at build time from the X keysym
// headers (sorted by name), with the Unicode and numeric forms X accepts.
#include "launcher/keysym_names.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

struct KeysymName {
    const char* name;
    unsigned long keysym;
};

constexpr KeysymName kNames[] = {
#include "keysym_table.inc"
};

// The value of hexadecimal digits, all of them; false for none, anything
// else, or a value too large.
bool hex_value(const char* digits, unsigned long& value) {
    if (!*digits) return false;
    for (const char* c = digits; *c; ++c)
        if (!std::isxdigit(static_cast<unsigned char>(*c))) return false;
    errno = 0;
    value = std::strtoul(digits, nullptr, 16);
    return errno == 0 && value != ULONG_MAX;
}

KeySym table_keysym(const char* name) {
    auto found =
        std::lower_bound(std::begin(kNames), std::end(kNames), name,
                         [](const KeysymName& entry, const char* key) { return std::strcmp(entry.name, key) < 0; });
    return found != std::end(kNames) && std::strcmp(found->name, name) == 0 ? found->keysym : NoSymbol;
}

// "U" and hexadecimal digits: a Unicode character. Latin-1 characters are
// their own keysyms; control characters have none.
KeySym unicode_keysym(const char* digits) {
    unsigned long code = 0;
    if (!hex_value(digits, code) || code < 0x20 || (code > 0x7e && code < 0xa0) || code > 0x10ffff) return NoSymbol;
    return code < 0x100 ? code : code | 0x01000000;
}

}  // namespace

KeySym keysym_from_name(const char* name) {
    if (!name || !*name) return NoSymbol;
    if (KeySym keysym = table_keysym(name)) return keysym;
    // "XF86_" names are the "XF86" names with an underscore some older
    // files wrote; as in Xlib, every underscore after "XF86" goes.
    if (std::strncmp(name, "XF86_", 5) == 0) {
        const char* rest = name + 5;
        while (*rest == '_') ++rest;
        if (KeySym keysym = table_keysym((std::string("XF86") + rest).c_str())) return keysym;
    }
    if (name[0] == 'U') return unicode_keysym(name + 1);
    unsigned long value = 0;
    if (name[0] == '0' && name[1] == 'x' && hex_value(name + 2, value)) return value;
    return NoSymbol;
}

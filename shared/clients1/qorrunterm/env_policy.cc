/*
 * Checks a client's requests by fixed rules. Variable names are tested against an allow-list or
 * the LC_ locale family, and values for control characters and file-like text. User names and
 * terminal types are checked for their form.
 */
#include "shared/clients1/qorrunterm/env_policy.h"

namespace qorrunterm {

namespace {

constexpr std::string_view kAllowed[] = {
    "USER", "DISPLAY", "PRINTER", "LANG", "LANGUAGE", "TZ", "COLORTERM",
};

// At least one character must follow LC_, so "LC_" alone fails.
bool is_locale_name(std::string_view name) { return name.substr(0, 3) == "LC_" && name.size() > 3; }

}  // namespace

bool env_name_allowed(std::string_view name) {
    for (std::string_view allowed : kAllowed)
        if (name == allowed) return true;
    if (is_locale_name(name)) {
        // Only upper case and '_' may follow: LC_ALL passes, while LC_all and LC_1 do not.
        for (char c : name.substr(3))
            if (!((c >= 'A' && c <= 'Z') || c == '_')) return false;
        return true;
    }
    return false;
}

bool env_value_allowed(std::string_view name, std::string_view value) {
    // Bytes above 0x7f pass; only C0 controls and DEL are refused.
    for (unsigned char c : value)
        if (c < 0x20 || c == 0x7f) return false;
    if (name == "TZ" || name == "LANG" || name == "LANGUAGE" || is_locale_name(name))
        return value.find('/') == std::string_view::npos && value.find("..") == std::string_view::npos;
    return true;
}

bool user_name_acceptable(std::string_view name) {
    // Between 1 and 256 bytes.
    if (name.empty() || name.size() > 256 || name.front() == '-') return false;
    for (unsigned char c : name)
        if (c <= 0x20 || c == 0x7f || c == '/') return false;
    return true;
}

bool terminal_type_acceptable(std::string_view name) {
    if (name.empty() || name.size() > 40) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '+' || c == '-'))
            return false;
    return true;
}

}  // namespace qorrunterm

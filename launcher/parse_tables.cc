// The rc notation's keyword tables: f.function names with their codes, and
// the contexts, button events and modifier words of bindings.
#include <strings.h>

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "launcher/parse.h"
#include "launcher/parse_reader.h"
#include "launcher/screens.h"

namespace {

// Code of names that are accepted but not carried out.
constexpr int kNotImplemented = -2;

struct FunctionName {
    std::string_view name;
    int code;
};

// In lower case, sorted, searched by halving.
constexpr FunctionName kFunctions[] = {
    {"beep", kNotImplemented},      {"circle_down", kNotImplemented}, {"circle_up", kNotImplemented},
    {"close", LaunchClose},         {"exec", LaunchExec},             {"focus_color", kNotImplemented},
    {"focus_key", kNotImplemented}, {"kill", LaunchClose},            {"killqorwm", LaunchQuit},
    {"line", LaunchSeparator},      {"lower", LaunchLower},           {"maximize", LaunchMaximize},
    {"menu", LaunchMenuFunction},   {"minimize", LaunchMinimize},     {"move", LaunchMove},
    {"next_cmap", kNotImplemented}, {"next_key", kNotImplemented},    {"nop", LaunchNothing},
    {"normalize", LaunchRestore},   {"pack_icons", kNotImplemented},  {"pass_keys", kNotImplemented},
    {"post_wmenu", kNotImplemented}, {"prev_cmap", kNotImplemented},  {"prev_key", kNotImplemented},
    {"quit", LaunchQuit},           {"quit_mwm", LaunchQuit},         {"raise", kNotImplemented},
    {"raise_lower", kNotImplemented}, {"refresh", kNotImplemented},   {"refresh_win", kNotImplemented},
    {"resize", LaunchResize},       {"restart", LaunchRestart},       {"restartqorwm", LaunchRestart},
    {"restore", LaunchRestore},     {"send_msg", kNotImplemented},    {"separator", LaunchSeparator},
    {"set_behavior", kNotImplemented}, {"title", LaunchTitle},
};
static_assert(std::size(kFunctions) == 38);

// A name of up to 16 characters, its ASCII letters in lower case, as two
// numbers that compare as the names do: its bytes first to last from the
// high end, padded with zeros. One compares in two steps, not byte by byte.
struct PackedName {
    uint64_t high = 0, low = 0;
    auto operator<=>(const PackedName&) const = default;
};

constexpr bool pack_name(std::string_view name, PackedName& packed)
{
    if (name.size() > 16) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        uint64_t c = static_cast<unsigned char>(name[i]);
        if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        (i < 8 ? packed.high : packed.low) |= c << (8 * (7 - i % 8));
    }
    return true;
}

// kFunctions' names packed, in the same order.
constexpr auto kPackedFunctions = [] {
    std::array<PackedName, std::size(kFunctions)> packed{};
    for (size_t i = 0; i < packed.size(); ++i) pack_name(kFunctions[i].name, packed[i]);
    return packed;
}();
static_assert(std::is_sorted(kPackedFunctions.begin(), kPackedFunctions.end()) &&
              std::adjacent_find(kPackedFunctions.begin(), kPackedFunctions.end()) == kPackedFunctions.end());

struct Keyword {
    const char* word;
    unsigned int value;
};

constexpr Keyword kContexts[] = {
    {"app", 0}, {"border", 0}, {"frame", 0}, {"icon", 0}, {"root", 1}, {"title", 0}, {"window", 0},
};

constexpr Keyword kSetModifiers[] = {
    {"Alt", 0x08},  {"Ctrl", 0x04}, {"Lock", 0x02}, {"Meta", 0x08}, {"Mod1", 0x08},
    {"Mod2", 0x10}, {"Mod3", 0x20}, {"Mod4", 0x40}, {"Mod5", 0x80}, {"Shift", 0x01},
};

constexpr Keyword kLineModifiers[] = {
    {"control", 0x04}, {"c", 0x04}, {"lock", 0x02}, {"l", 0x02},   {"meta", 0x08},  {"m", 0x08},
    {"mod1", 0x08},    {"m1", 0x08}, {"mod2", 0x10}, {"m2", 0x10}, {"mod3", 0x20}, {"m3", 0x20},
    {"mod4", 0x40},    {"m4", 0x40}, {"mod5", 0x80}, {"m5", 0x80}, {"shift", 0x01}, {"s", 0x01},
};

template <size_t N>
const Keyword* find_keyword(const Keyword (&table)[N], const char* word)
{
    for (const Keyword& keyword : table)
        if (strcasecmp(keyword.word, word) == 0) return &keyword;
    return nullptr;
}

}  // namespace

int launch_function_code(std::string_view name, bool* warn)
{
    if (warn) *warn = false;
    PackedName key;
    if (!pack_name(name, key)) return -1;
    const auto found = std::lower_bound(kPackedFunctions.begin(), kPackedFunctions.end(), key);
    if (found == kPackedFunctions.end() || *found != key) return -1;
    const int code = kFunctions[found - kPackedFunctions.begin()].code;
    if (code == kNotImplemented) {
        if (warn) *warn = true;
        return LaunchNothing;
    }
    return code;
}

namespace rc {

int context_value(const char* word)
{
    const Keyword* keyword = find_keyword(kContexts, word);
    return keyword ? static_cast<int>(keyword->value) : -1;
}

int set_modifier(const char* word)
{
    const Keyword* keyword = find_keyword(kSetModifiers, word);
    return keyword ? static_cast<int>(keyword->value) : -1;
}

int line_modifier(const char* word)
{
    const Keyword* keyword = find_keyword(kLineModifiers, word);
    return keyword ? static_cast<int>(keyword->value) : -1;
}

ButtonEvent button_event(const char* word)
{
    ButtonEvent event{};
    static constexpr const char* kKinds[] = {"Down", "Click", "Click2", "Up"};
    if (strncasecmp(word, "Btn", 3) != 0 || word[3] < '1' || word[3] > '5') return event;
    for (int kind = 0; kind < 4; ++kind)
        if (strcasecmp(word + 4, kKinds[kind]) == 0) {
            event.button = word[3] - '0';
            event.down = kind == 0;
            return event;
        }
    return event;
}

}  // namespace rc

// The rc notation's keyword tables: f.function names with their codes, and
// the contexts, button events and modifier words of bindings.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "launcher/parse.h"
#include "launcher/parse_reader.h"
#include "launcher/screens.h"

namespace {

// Code of names that are accepted but not carried out.
constexpr int kNotImplemented = -2;

// One table entry: the name in lower case, as launch_function_code compares it after folding, and
// the code it maps to, where kNotImplemented marks a name that is accepted but runs nothing.
struct FunctionName {
    std::string_view name;
    int code;
};

// In lower case, sorted, searched by halving.
constexpr FunctionName kFunctions[] = {
    {"beep", kNotImplemented},
    {"circle_down", kNotImplemented},
    {"circle_up", kNotImplemented},
    {"close", LaunchClose},
    {"exec", LaunchExec},
    {"focus_color", kNotImplemented},
    {"focus_key", kNotImplemented},
    {"kill", LaunchClose},
    {"killqorwm", LaunchQuit},
    {"line", LaunchSeparator},
    {"lower", LaunchLower},
    {"maximize", LaunchMaximize},
    {"menu", LaunchMenuFunction},
    {"minimize", LaunchMinimize},
    {"move", LaunchMove},
    {"next_cmap", kNotImplemented},
    {"next_key", kNotImplemented},
    {"nop", LaunchNothing},
    {"normalize", LaunchRestore},
    {"pack_icons", kNotImplemented},
    {"pass_keys", kNotImplemented},
    {"post_wmenu", kNotImplemented},
    {"prev_cmap", kNotImplemented},
    {"prev_key", kNotImplemented},
    {"quit", LaunchQuit},
    {"quit_mwm", LaunchQuit},
    {"raise", kNotImplemented},
    {"raise_lower", kNotImplemented},
    {"refresh", kNotImplemented},
    {"refresh_win", kNotImplemented},
    {"resize", LaunchResize},
    {"restart", LaunchRestart},
    {"restartqorwm", LaunchRestart},
    {"restore", LaunchRestore},
    {"send_msg", kNotImplemented},
    {"separator", LaunchSeparator},
    {"set_behavior", kNotImplemented},
    {"title", LaunchTitle},
};
// Fixes the table at 38 entries, so a name added or removed must change this count as well.
static_assert(std::size(kFunctions) == 38);

// lower_bound in launch_function_code relies on this order; an entry out of place fails the build
// instead of making lookups miss names.
static_assert(std::is_sorted(std::begin(kFunctions), std::end(kFunctions),
                             [](const FunctionName& a, const FunctionName& b) { return a.name < b.name; }));

// No function name is longer: a longer name is unknown without a look.
constexpr size_t kFunctionNameMax = 16;

// A keyword with its value: 0 or 1 for contexts, a modifier bit mask for the two modifier tables.
struct Keyword {
    const char* word;
    unsigned int value;
};

// Only "root" gives 1; every other context word gives 0.
constexpr Keyword kContexts[] = {
    {"app", 0}, {"border", 0}, {"frame", 0}, {"icon", 0}, {"root", 1}, {"title", 0}, {"window", 0},
};

// Alt, Meta and Mod1 share 0x08, so they name the same modifier bit; the mixed case does not
// matter because find_keyword compares without case.
constexpr Keyword kSetModifiers[] = {
    {"Alt", 0x08},  {"Ctrl", 0x04}, {"Lock", 0x02}, {"Meta", 0x08}, {"Mod1", 0x08},
    {"Mod2", 0x10}, {"Mod3", 0x20}, {"Mod4", 0x40}, {"Mod5", 0x80}, {"Shift", 0x01},
};

// Each long word has a short form with the same mask, for example "shift" and "s" both give 0x01.
constexpr Keyword kLineModifiers[] = {
    {"control", 0x04}, {"c", 0x04},  {"lock", 0x02}, {"l", 0x02},     {"meta", 0x08}, {"m", 0x08},
    {"mod1", 0x08},    {"m1", 0x08}, {"mod2", 0x10}, {"m2", 0x10},    {"mod3", 0x20}, {"m3", 0x20},
    {"mod4", 0x40},    {"m4", 0x40}, {"mod5", 0x80}, {"shift", 0x01}, {"s", 0x01},
};

// A linear scan, case-insensitive through strcasecmp, where the first match wins; null for an
// unknown word, which the callers turn into -1.
template <size_t N>
const Keyword* find_keyword(const Keyword (&table)[N], const char* word) {
    for (const Keyword& keyword : table)
        if (strcasecmp(keyword.word, word) == 0) return &keyword;
    return nullptr;
}

}  // namespace

// Rejects long names, folds the rest into a fixed buffer and finds them by halving; `warn` may be
// null and is reset first, so it is true only for a name that is accepted but not carried out.
int launch_function_code(std::string_view name, bool* warn) {
    if (warn) *warn = false;
    // Checked before copying: `folded` has exactly kFunctionNameMax bytes, so this check is what
    // keeps the transform inside the buffer.
    if (name.size() > kFunctionNameMax) return -1;
    // The names are ASCII keywords: only ASCII letters are folded.
    char folded[kFunctionNameMax];
    std::transform(name.begin(), name.end(), folded,
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    // Views only the folded bytes, with no terminator; an empty name gives an empty key, which
    // lower_bound places on "beep" and the check below rejects.
    const std::string_view key(folded, name.size());
    const auto found = std::lower_bound(std::begin(kFunctions), std::end(kFunctions), key,
                                        [](const FunctionName& entry, std::string_view k) { return entry.name < k; });
    // lower_bound gives the first entry not less than the key, which may only start with it: "res"
    // lands on "resize", and the exact comparison returns -1.
    if (found == std::end(kFunctions) || found->name != key) return -1;
    const int code = found->code;
    // For example "Beep" folds to "beep", finds kNotImplemented and returns LaunchNothing with
    // *warn set.
    if (code == kNotImplemented) {
        if (warn) *warn = true;
        return LaunchNothing;
    }
    return code;
}

namespace rc {

int context_value(const char* word) {
    const Keyword* keyword = find_keyword(kContexts, word);
    return keyword ? static_cast<int>(keyword->value) : -1;
}

int set_modifier(const char* word) {
    const Keyword* keyword = find_keyword(kSetModifiers, word);
    return keyword ? static_cast<int>(keyword->value) : -1;
}

int line_modifier(const char* word) {
    const Keyword* keyword = find_keyword(kLineModifiers, word);
    return keyword ? static_cast<int>(keyword->value) : -1;
}

ButtonEvent button_event(const char* word) {
    ButtonEvent event{};
    static constexpr const char* kKinds[] = {"Down", "Click", "Click2", "Up"};
    // Needs "Btn" in any case followed by a digit 1 to 5; a word that is just "Btn" stops here,
    // because its terminator is below '1'.
    if (strncasecmp(word, "Btn", 3) != 0 || word[3] < '1' || word[3] > '5') return event;
    for (int kind = 0; kind < 4; ++kind)
        if (strcasecmp(word + 4, kKinds[kind]) == 0) {
            // The digit gives the row of the button table: "btn3click2" gives button 3 with down
            // false, and only the "Down" kind sets down.
            event.button = word[3] - '0';
            event.down = kind == 0;
            return event;
        }
    return event;
}

}  // namespace rc

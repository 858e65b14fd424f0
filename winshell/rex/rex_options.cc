/*
 * Parses zqsh's command line in one pass: options come first, each checked by its exact name, and
 * the first word not starting with '-' and every word after it become the command. An option that
 * takes a value consumes the next word whatever it looks like, so "-access -d" sets access to
 * "-d". Every failure returns nullopt with the message in *error; an unknown option gives the bare
 * usage text without a complaint line.
 */
#include "winshell/rex/rex_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace rex {

std::string UsageText(const char* program) {
    std::string p = program ? program : "zqsh";
    return p + " : usage : " + p + " [-display \"name:0.0\"] " +
           "\n                    [-access \"tftp\"|\"nfs\"|\"nfs/tftp\"|\"dap\"|\"szq\"] " +
           "\n                    [-zqenv \"name=value [name=value]\"] " + "\n                    [-timeout minutes] " +
           "command [arg...]\n";
}

namespace {

std::string UsageError(const char* program, const char* what) {
    return std::string(program ? program : "zqsh") + " : usage error : " + what + "\n" + UsageText(program);
}

// Minutes as a whole number from 0 on, small enough that the time slice in
// milliseconds stays within range.
bool ParseMinutes(const char* text, long long* minutes) {
    // An empty string, a sign, a space or any other non-digit is refused before strtoull, which
    // would otherwise accept leading blanks and signs.
    if (!*text) return false;
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    errno = 0;
    unsigned long long value = std::strtoull(text, nullptr, 10);
    // ERANGE from strtoull and any value over a billion minutes fail alike.
    if (errno || value > 1000000000ull) return false;
    *minutes = static_cast<long long>(value);
    return true;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, char** argv, std::string* error) {
    const char* program = argc > 0 ? argv[0] : "zqsh";
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        const char* word = argv[i];
        // An empty word also ends the options, since its first byte is '\0'.
        if (word[0] != '-') break;
        bool has_value = i + 1 < argc;
        if (std::strcmp(word, "-display") == 0) {
            if (!has_value) return *error = UsageError(program, "Missing display argument"), std::nullopt;
            options.display = argv[++i];
            // -display also adds a DISPLAY entry, so a later -zqenv "DISPLAY=..." replaces it when
            // the entries are applied in order.
            options.env_entries.push_back("DISPLAY=" + *options.display);
            options.bits |= kOptDisplay;
        } else if (std::strcmp(word, "-access") == 0) {
            if (!has_value) return *error = UsageError(program, "Missing access argument"), std::nullopt;
            options.access = argv[++i];
        } else if (std::strcmp(word, "-timeout") == 0) {
            if (!has_value) return *error = UsageError(program, "Missing 'timeout' argument"), std::nullopt;
            long long minutes = 0;
            if (!ParseMinutes(argv[++i], &minutes))
                return *error = UsageError(program, "Bad 'timeout' argument"), std::nullopt;
            // The timeout is split into ten slices of this many seconds: 30 minutes gives 1800 /
            // 10 = 180, the default; 1 minute gives 6; 0 gives 0.
            options.slice_seconds = minutes * 60 / 10;
        } else if (std::strcmp(word, "-zqenv") == 0) {
            if (!has_value) return *error = UsageError(program, "Missing zqenv argument"), std::nullopt;
            std::string value = argv[++i];
            std::size_t at = 0;
            while (at < value.size()) {
                std::size_t start = value.find_first_not_of(" \t", at);
                if (start == std::string::npos) break;
                std::size_t end = value.find_first_of(" \t", start);
                if (end == std::string::npos) end = value.size();
                std::string piece = value.substr(start, end - start);
                // Every blank-separated piece must hold '='; "A=1 B" fails on "B" after "A=1" was
                // added, and the error return discards all the options.
                if (piece.find('=') == std::string::npos)
                    return *error = UsageError(program, "Missing '=' in zqenv argument"), std::nullopt;
                options.env_entries.push_back(piece);
                at = end;
            }
        } else if (std::strcmp(word, "-nohome") == 0) {
            options.nohome = true;
        } else if (std::strcmp(word, "-console") == 0) {
            options.bits |= kOptConsole;
        } else if (std::strcmp(word, "-d") == 0) {
            options.bits |= kOptDebug;
        } else if (std::strcmp(word, "-n") == 0) {
            options.bits |= kOptN;
        } else {
            *error = UsageText(program);
            return std::nullopt;
        }
    }
    // Everything left, including words that begin with '-', belongs to the command.
    for (; i < argc; ++i) options.command.emplace_back(argv[i]);
    return options;
}

}  // namespace rex

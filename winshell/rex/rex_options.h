// The command line: zqsh [options] command [arguments].
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rex {

enum OptionBits : long {
    kOptDisplay = 1,
    kOptConsole = 2,
    kOptDebug = 4,
    kOptN = 8,
};

struct Options {
    std::optional<std::string> display;
    std::optional<std::string> access;
    std::optional<long long> slice_seconds;  // from -timeout; 0 waits without limit
    bool nohome = false;
    long bits = 0;
    // Environment entries set by the options, in their order ("name=value").
    std::vector<std::string> env_entries;
    // The command word and the words after it; empty when none was given.
    std::vector<std::string> command;
};

// Parses argv. On a usage error, returns nullopt with the text for standard
// error (the complaint, then the usage text) in *error.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error);

// The usage text, with the program's name.
std::string UsageText(const char* program);

constexpr long long kDefaultSliceSeconds = 180;

}  // namespace rex

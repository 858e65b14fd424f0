// Command-line option scanning in the POSIX getopt manner, without global
// state and without messages of its own: options come before the operands,
// letters may be clustered ("-lp"), an option's argument is attached
// ("-n66") or the next word ("-n 66"), and "--" ends the options.
#pragma once

struct OptionScan {
    int index = 1;   // next word of the command line to look at
    int letter = 0;  // position inside a cluster of letters, 0 between words
};

constexpr int option_end = -1;     // no more options: scan.index is the first operand
constexpr int option_error = '?';  // unknown letter, or an option without its argument

// `letters` lists the accepted option letters; a letter followed by ':'
// takes an argument, which is returned through `value`.
int next_option(int argc, char* const argv[], const char* letters, OptionScan& scan, const char** value);

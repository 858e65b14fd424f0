/*
 * Returns one option letter per call. OptionScan carries the word and letter position between
 * calls, so the caller loops until option_end and then reads operands from scan.index.
 */
#include "print/options.h"

#include <cstring>

namespace {

void advance_word(OptionScan& scan) {
    scan.index++;
    // Resetting the letter makes the next call start a new word.
    scan.letter = 0;
}

}  // namespace

int next_option(int argc, char* const argv[], const char* letters, OptionScan& scan, const char** value) {
    *value = nullptr;
    if (scan.letter == 0) {
        if (scan.index >= argc || argv[scan.index] == nullptr) return option_end;
        const char* word = argv[scan.index];
        if (word[0] != '-' || word[1] == '\0') return option_end;  // an operand ("-" alone is one too)
        if (std::strcmp(word, "--") == 0) {
            // "--" itself is consumed, so scan.index points at the first operand.
            scan.index++;
            return option_end;
        }
        scan.letter = 1;
    }

    const char* word = argv[scan.index];
    int c = static_cast<unsigned char>(word[scan.letter++]);
    const char* rest = word + scan.letter;
    // ':' marks an argument in letters, so it is never accepted as an option letter itself.
    const char* entry = c == ':' ? nullptr : std::strchr(letters, c);

    if (entry == nullptr || entry[1] != ':') {
        // An unknown letter still moves the scan along: "-lx" with letters "l" returns 'l', then
        // option_error, and then the scan moves on to the next word.
        if (*rest == '\0') advance_word(scan);
        return entry == nullptr ? option_error : c;
    }

    // The argument is the rest of this word, else the whole next word.
    advance_word(scan);
    if (*rest != '\0') {
        *value = rest;
        return c;
    }
    // A missing argument at the end of the command line is an error, and scan.index is already
    // past the option's word.
    if (scan.index >= argc || argv[scan.index] == nullptr) return option_error;
    *value = argv[scan.index++];
    return c;
}

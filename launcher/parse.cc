// Finding the rc file and reading its top level: binding sets, one-line
// bindings and menus.
#include "launcher/parse.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/parse_reader.h"

#ifndef QOR_SYSTEM_LAUNCHRC
#define QOR_SYSTEM_LAUNCHRC "/usr/lib/X11/system.launchrc"
#endif
#ifndef QOR_SYSTEM_MWMRC
#define QOR_SYSTEM_MWMRC "/usr/lib/X11/system.mwmrc"
#endif

const char* rc_program_name = "qorwm";

// The named file is tried first when given; otherwise the home directory's .launchrc and then
// .mwmrc are tried. Both system files are always added at the end, and only the first candidate
// that opens is read.
void ParseLrc(const char* name) {
    std::vector<std::string> candidates;
    if (name) {
        candidates.emplace_back(name);
    } else if (const char* home = std::getenv("HOME")) {
        candidates.push_back(std::string(home) + "/.launchrc");
        candidates.push_back(std::string(home) + "/.mwmrc");
    }
    candidates.emplace_back(QOR_SYSTEM_LAUNCHRC);
    candidates.emplace_back(QOR_SYSTEM_MWMRC);
    const char* program = rc_program_name;
    for (size_t i = 0; i < candidates.size(); ++i) {
        // The "e" in the mode is glibc's close-on-exec flag, so the descriptor is not inherited by
        // programs the launcher starts.
        FILE* file = std::fopen(candidates[i].c_str(), "re");
        if (!file) continue;
        // An index above 0 with a name given means the named file (candidate 0) failed to open.
        if (name && i > 0)
            std::fprintf(stderr, "%s:  unable to open launchrc file %s, using %s instead\n", program, name,
                         candidates[i].c_str());
        ReadMwmrc(file);
        std::fclose(file);
        return;
    }
    // Without a name, a failure to open any candidate is silent, and the store keeps only what it
    // already had.
    if (name)
        std::fprintf(stderr, "%s:  unable to open launchrc file %s, using built-in defaults instead\n", program, name);
}

namespace {

// The top level of a file: binding sets, one-line bindings and menus.
void read_top_level(FILE* file) {
    using namespace rc;
    start_file(file);
    std::string line, word, name;
    for (LineKind kind; (kind = read_line(line)) != LineKind::End;) {
        if (kind != LineKind::Text) continue;
        size_t start = skip_blanks(line, 0);
        if (start >= line.size()) continue;
        size_t end = line.find_first_of(" \t\n", start);
        if (end == std::string::npos) end = line.size();
        word = line.substr(start, end - start);
        size_t pos = end;
        // A missing second word leaves the name empty, so a Buttons or Keys line without a name
        // has its block skipped.
        bool named = next_word(line, pos, name);
        if (!named) name.clear();
        if (word == "Buttons") {
            read_buttons_set(name);
        } else if (word == "Keys") {
            read_keys_set(name);
        } else if (word == "Menu" || word == "TearOffMenu") {
            if (!named) {
                skip_block();
                continue;
            }
            std::string brace;
            // For Menu, a word after the name is pushed back as a line of its own, so read_menu
            // reads it before the file's next line; TearOffMenu lines get no such push-back.
            if (word == "Menu" && next_word(line, pos, brace)) push_back(brace);
            // A false result from read_menu ends the reading of the whole file, not just the menu.
            if (!read_menu(name, word == "Menu" ? 0 : 1)) return;
        } else if (word.compare(0, 6, "Button") == 0) {
            read_button_line(line);
        } else if (word.size() >= 2 && word.front() == '"' && word.back() == '"') {
            read_key_line(line);
        }
    }
}

}  // namespace

void ReadMwmrc(FILE* file) {
    using namespace rc;
    // The store takes about four times the file's size (records with their
    // texts, and a menu's map of item positions).
    struct stat status;
    // A 1 MB file asks for 4 MB. ready_heap does nothing below 8 MB, so files under 2 MB change
    // nothing, and neither does a failed fstat or an empty file.
    if (fstat(fileno(file), &status) == 0 && status.st_size > 0) ready_heap(static_cast<size_t>(status.st_size) * 4);
    read_top_level(file);
    // This runs even when nothing was readied; it restores the heap's padding only if ready_heap
    // changed it.
    heap_ready_done();
}

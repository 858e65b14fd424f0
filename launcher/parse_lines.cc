// The rc reader's lines and words: reading a line with its comment and
// escape rules, the push-back, decoding quoted strings, the diagnostics and
// the parsing of a function reference.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>

#include "launcher/parse.h"
#include "launcher/parse_reader.h"
#include "launcher/screens.h"

namespace rc {

bool warned_mnemonics = false;
bool warned_context = false;
bool warned_accelerators = false;

namespace {

FILE* input = nullptr;
// The file is read in blocks, and lines are found in them with memchr.
char block[1 << 16];
size_t block_pos = 0, block_end = 0;
// Position of the first NUL byte at or after block_pos (block_end when the
// rest of the block has none), so a line is searched for one only when the
// block holds one.
size_t block_nul = 0;
int line_number = 0;
std::string pushed;
bool has_pushed = false;
// Function names already warned about as not implemented, for the run.
std::set<std::string> warned_functions;

void message(const char* kind, const char* format, va_list args) {
    char text[2048];
    std::vsnprintf(text, sizeof text, format, args);
    std::fprintf(stderr, "%s line %d: %s\n", kind, line_number, text);
}

// Makes the next bytes of the file available; false at its end.
bool fill_block() {
    if (block_pos < block_end) return true;
    block_pos = 0;
    block_end = std::fread(block, 1, sizeof block, input);
    block_nul = block_end + 1;  // not looked for yet
    return block_end > 0;
}

// Reads one line of at most kLineMax characters. The rest of a longer
// line is left to be read as the next line; the newline right behind a
// line of exactly kLineMax characters ends that line. Text from a NUL byte
// on is not kept, though its bytes count toward the line's length. False
// at the end of the file.
bool read_physical(std::string& line) {
    line.clear();
    if (!input) return false;
    bool any = false, hidden = false;
    size_t taken = 0;
    for (;;) {
        if (!fill_block()) return any;
        if (block_nul < block_pos || block_nul > block_end) {
            const void* nul = std::memchr(block + block_pos, 0, block_end - block_pos);
            block_nul = nul ? static_cast<size_t>(static_cast<const char*>(nul) - block) : block_end;
        }
        any = true;
        const char* start = block + block_pos;
        const size_t available = std::min(block_end - block_pos, kLineMax - taken);
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', available));
        const size_t length = newline ? static_cast<size_t>(newline - start) : available;
        if (!hidden) {
            size_t kept = length;
            if (block_nul < block_pos + length) {
                kept = block_nul - block_pos;
                hidden = true;
            }
            line.append(start, kept);
        }
        taken += length;
        block_pos += length + (newline ? 1 : 0);
        if (newline) return true;
        if (taken == kLineMax) {
            if (fill_block() && block[block_pos] == '\n') ++block_pos;
            return true;
        }
    }
}

// Bytes that end a run of ordinary characters in cut_line; the NUL behind
// a std::string's characters is one, so the run needs no length check.
constexpr auto kLineSpecial = [] {
    std::array<bool, 256> special{};
    for (unsigned char c : {'\\', '"', '#', '\n', '\0'}) special[c] = true;
    return special;
}();

// Cuts the line at its newline or at a "#" outside double quotes; a
// backslash makes the next character ordinary and ends the line before a
// newline. A quoted string left open is closed. The line holds no NUL byte
// (read_physical cut it there).
void cut_line(std::string& line) {
    const char* text = line.c_str();
    const size_t size = line.size();
    bool quoted = false;
    size_t i = 0;
    for (;; ++i) {
        while (!kLineSpecial[static_cast<unsigned char>(text[i])]) ++i;
        if (i >= size) break;
        const char c = text[i];
        if (c == '\\') {
            if (i + 1 >= size || text[i + 1] == '\n') break;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '\n' || !quoted) {
            break;  // a newline, or a "#" outside quotes
        }
    }
    line.resize(i);
    if (quoted) line += '"';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void start_file(FILE* file) {
    input = file;
    block_pos = block_end = block_nul = 0;
    line_number = 0;
    pushed.clear();
    has_pushed = false;
}

LineKind read_line(std::string& line) {
    if (has_pushed) {
        // A line given back is the same line again: it is not counted twice.
        line = pushed;
        has_pushed = false;
    } else {
        if (!read_physical(line)) return LineKind::End;
        ++line_number;
        if (!line.empty() && line[0] == '\x04') return LineKind::BlockEnd;
        if (!line.empty() && line[0] == '!') line.clear();
        cut_line(line);
    }
    return LineKind::Text;
}

void push_back(const std::string& line) {
    pushed = line.substr(0, kLineMax);
    has_pushed = true;
}

void warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    message("Warning:", format, args);
    va_end(args);
}

void error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    message("Error:", format, args);
    va_end(args);
}

void warning_once(bool& given, const char* text) {
    if (given) return;
    given = true;
    warning("%s", text);
}

size_t skip_blanks(std::string_view text, size_t pos) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    return pos;
}

void decode_quoted(std::string_view text, size_t& pos, std::string& out) {
    out.clear();
    size_t i = pos + 1;
    while (i < text.size() && text[i] != '"') {
        // A run of ordinary characters is taken whole.
        size_t run = i;
        while (run < text.size() && text[run] != '"' && text[run] != '\\') ++run;
        if (run > i) {
            out.append(text.data() + i, run - i);
            i = run;
            continue;
        }
        char c = text[i++];
        if (i >= text.size()) {
            out += c;  // a backslash that ends the text stands for itself
            continue;
        }
        char e = text[i++];
        switch (e) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'x':
        case '0':
            if (e == '0' && !(i < text.size() && (text[i] == 'x' || text[i] == 'X'))) {
                // \0 followed by octal digits.
                int value = 0, digits = 1;
                while (digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
                    value = value * 8 + (text[i++] - '0');
                    ++digits;
                }
                out += static_cast<char>(value);
                break;
            }
            if (e == '0') ++i;  // the x of \0x
            {
                int value = 0, digits = 0;
                while (digits < 2 && i < text.size() && hex_value(text[i]) >= 0) {
                    value = value * 16 + hex_value(text[i++]);
                    ++digits;
                }
                out += static_cast<char>(value);
            }
            break;
        default:
            if (e >= '1' && e <= '7') {
                int value = e - '0', digits = 1;
                while (digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
                    value = value * 8 + (text[i++] - '0');
                    ++digits;
                }
                out += static_cast<char>(value);
            } else {
                out += e;  // \" \' \? \\ and any other character stand for themselves
            }
        }
    }
    pos = i < text.size() ? i + 1 : i;
}

bool next_word(std::string_view text, size_t& pos, std::string& word, bool* quoted) {
    pos = skip_blanks(text, pos);
    if (quoted) *quoted = false;
    if (pos >= text.size()) return false;
    if (text[pos] == '"') {
        if (quoted) *quoted = true;
        decode_quoted(text, pos, word);
        return true;
    }
    size_t end = text.find_first_of(" \t\n", pos);
    if (end == std::string_view::npos) end = text.size();
    word.assign(text.substr(pos, end - pos));
    pos = end;
    return true;
}

bool has_function(std::string_view text) { return text.find_first_of(".!") != std::string_view::npos; }

FunctionRef parse_function(std::string_view text) {
    FunctionRef ref;
    size_t dot = text.find('.');
    size_t bang = text.find('!');
    if (dot == std::string_view::npos && bang == std::string_view::npos) {
        error("can't find function");
        return ref;
    }
    ref.found = true;
    size_t pos;
    if (bang != std::string_view::npos && (dot == std::string_view::npos || bang < dot)) {
        ref.code = LaunchExec;
        ref.before.assign(text.substr(0, bang));
        pos = bang + 1;
    } else {
        ref.before.assign(text.substr(0, dot > 0 ? dot - 1 : 0));
        size_t end = dot + 1;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '"') ++end;
        const std::string_view name = text.substr(dot + 1, end - dot - 1);
        pos = end;
        bool not_implemented = false;
        ref.code = launch_function_code(name, &not_implemented);
        if (ref.code < 0) {
            error("function \"%s\" unknown", std::string(name).c_str());
            ref.code = LaunchNothing;
        } else if (not_implemented) {
            if (warned_functions.emplace(name).second)
                warning("function \"f.%s\" not implemented", std::string(name).c_str());
        }
    }
    ref.has_argument = next_word(text, pos, ref.argument);
    if ((ref.code == LaunchExec || ref.code == LaunchMenuFunction) && !ref.has_argument) {
        error("f.exec argument missing");
        ref.code = LaunchNothing;
    }
    return ref;
}

}  // namespace rc

// Inside the rc reader: the line reader with its push-back, the words of a
// line, the diagnostics, the function references and the keyword tables.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

struct LaunchMenu;

namespace rc {

// Longest line read at once, as the reader's 1024-byte buffer holds it; the
// rest of a longer line is read as the next line.
constexpr size_t kLineMax = 1023;

enum class LineKind { End, BlockEnd, Text };

// Reads the next line (the pushed-back one first) into `line`, cut at a
// comment or a line end as the notation says.
LineKind read_line(std::string& line);
// Readies the heap for a store growing by about `bytes` while a file is
// read; heap_ready_done() ends it.
void ready_heap(size_t bytes);
void heap_ready_done();

// Pushes a line back; it is read next.
void push_back(const std::string& line);
// Starts a file: the line number and the push-back are reset.
void start_file(FILE* file);

void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Gives the warning only the first time for this flag.
void warning_once(bool& given, const char* text);
// One-time flags of the three "not supported" warnings (kept for the run).
extern bool warned_mnemonics, warned_context, warned_accelerators;

// A word of a line, read from `pos` on: a double-quoted string (decoded) or
// the text up to the next blank. Sets `quoted`; false when no word is left.
bool next_word(std::string_view text, size_t& pos, std::string& word, bool* quoted = nullptr);
// Skips blanks and tabs.
size_t skip_blanks(std::string_view text, size_t pos);
// Decodes a double-quoted string that starts at `pos` (on the quote) into
// `out`; `pos` ends after the closing quote or at the end of the text.
void decode_quoted(std::string_view text, size_t& pos, std::string& out);

struct FunctionRef {
    bool found = false;  // a function reference was in the text
    int code = 0;
    bool has_argument = false;
    std::string argument;
    std::string before;  // the text before the reference
};
// Parses the function reference of `text`, giving the reader's messages.
FunctionRef parse_function(std::string_view text);
// True when the text holds something parse_function would take as a reference.
bool has_function(std::string_view text);

// Keyword tables: -1 for a word not in them.
int context_value(const char* word);
int set_modifier(const char* word);
int line_modifier(const char* word);
struct ButtonEvent {
    int button = 0;  // 0: not a button event
    bool down = false;
};
ButtonEvent button_event(const char* word);

// Binding sets and one-line bindings.
void read_buttons_set(const std::string& name);
void read_keys_set(const std::string& name);
void read_button_line(const std::string& line);
void read_key_line(const std::string& line);
// Menu bodies; false when the opening brace was not found (the file ends).
bool read_menu(const std::string& name, int style);
// Gives the errors of a key binding's key description; false when it is malformed.
bool key_spec_errors(const std::string& text);
// Skips to the line with the block's opening brace; false at the end of the file.
bool find_open_brace();
// Skips a block that is not used, up to its closing brace.
void skip_block();
// Splits the words of a context or modifier list at "|", tabs and spaces.
template <typename Visit>
void split_words(const std::string& text, const char* separators, Visit visit) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t start = text.find_first_not_of(separators, pos);
        if (start == std::string::npos) break;
        size_t end = text.find_first_of(separators, start);
        if (end == std::string::npos) end = text.size();
        visit(text.substr(start, end - start));
        pos = end;
    }
}

}  // namespace rc

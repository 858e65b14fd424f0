// qortxt2ps: plain text to a DSC PostScript document, one page per form
// feed, lines set in one font sized to fit a number of lines per page on
// US Letter paper, portrait or landscape.
#pragma once

#include <cstddef>
#include <string>

class FdWriter;

struct Txt2psSettings {
    std::string font = "Courier";
    int landscape = 0;  // non-zero: landscape
    int lines = 64;     // lines per page, never 0
};

// Reads the options "f:ln:p" and refuses operands. Returns false on any
// command-line error, including a lines-per-page value of 0 or one too
// large for an int.
bool parse_txt2ps_args(int argc, char* const argv[], Txt2psSettings& settings);

// The usage line, as printed on standard error.
std::string txt2ps_usage(const char* program);

// The header comments and procedure definitions.
void Prologue(std::string& out, int landscape, const std::string& font, int lines);

// "%%Trailer" with the page count.
void Trailer(std::string& out, int pages);

// The body's state machine: bytes in, page and string operators out.
class Txt2psBody {
public:
    void feed(const char* data, std::size_t size, std::string& out);
    // Closes an open string and ends an open page; returns the page count.
    int finish(std::string& out);

private:
    void begin_page_unless_dirty(std::string& out);
    void close_string(std::string& out, const char* op);

    int page_ = 1;             // number of the next page to begin
    bool page_dirty_ = false;  // a page has begun and not ended yet
    bool string_open_ = false;
};

// Converts everything readable on `in_fd` into `out`, flushing as it goes.
// A read error ends the input like its end. Returns the page count, or -1
// once writing has failed.
int FormatText(int in_fd, FdWriter& out);

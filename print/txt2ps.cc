/*
 * Converts plain text on standard input into a PostScript document with document-structuring
 * comments. The program calls Prologue first, then FormatText, then Trailer with the page count
 * that FormatText returns. Prologue defines the procedures TOP, BOP, s, l, r, d and n, sizing the
 * font from the page height and the lines per page. Txt2psBody classifies every byte through one
 * table and turns text runs into escaped string literals followed by these operators. It keeps its
 * open string and open page across feed calls, so a line may span input blocks.
 */
#include "print/txt2ps.h"

#include <array>
#include <cerrno>
#include <climits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <unistd.h>
#include <vector>

#include "print/fd_wait.h"
#include "print/fd_writer.h"
#include "print/options.h"

namespace {

// Leading decimal digits of `text`; 0 when there are none, -1 when they
// do not fit in an int.
int leading_number(const char* text) {
    // The sum is kept in a long long and checked after each digit, so overflow is caught before it
    // happens: "2147483648" gives -1 at its last digit. The scan stops at the first non-digit, so
    // "12x" gives 12.
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        value = value * 10 + (*text - '0');
        if (value > INT_MAX) return -1;
    }
    return static_cast<int>(value);
}

// These strings are pasted verbatim into the PostScript prologue.
struct Geometry {
    const char* height;
    const char* width;
    const char* translation;
    int rotation;
};

constexpr Geometry portrait = {"11.0 inches", "8.5 inches", "0 inches", 0};
// Height and width are swapped, and the origin is moved 8.5 inches right before the 90-degree
// rotation, so the rotated page stays on the paper.
constexpr Geometry landscape_page = {"8.5 inches", "11.0 inches", "8.5 inches", 90};

enum ByteClass : unsigned char { plain, line_feed, form_feed, carriage_return, escaped };

// Value-initialisation leaves every other byte as plain (0). The six bytes set here must match the
// specials in end_of_plain_run.
constexpr std::array<ByteClass, 256> make_byte_classes() {
    std::array<ByteClass, 256> table{};
    table['\n'] = line_feed;
    table['\f'] = form_feed;
    table['\r'] = carriage_return;
    table['('] = escaped;
    table[')'] = escaped;
    table['\\'] = escaped;
    return table;
}

constexpr std::array<ByteClass, 256> byte_classes = make_byte_classes();

// The first byte at or after `p` that is not plain text, or `end`. Text is
// mostly plain, so this scan is where the filter spends its time: sixteen
// bytes at a time where the processor allows.
const char* end_of_plain_run(const char* p, const char* end) {
#ifdef __SSE2__
    // These six must match the byte_classes table. A byte that is special there but missing here
    // would be copied without its operator or escape.
    const __m128i specials[] = {_mm_set1_epi8('\n'), _mm_set1_epi8('\f'), _mm_set1_epi8('\r'),
                                _mm_set1_epi8('('),  _mm_set1_epi8(')'),  _mm_set1_epi8('\\')};
    for (; end - p >= 16; p += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_setzero_si128();
        for (const __m128i& special : specials) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, special));
        // Bit i of the mask is set when byte i matched any special, so the lowest set bit marks
        // the first special byte: mask 0b1000 returns p + 3.
        if (int mask = _mm_movemask_epi8(hits)) return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    while (p < end && byte_classes[static_cast<unsigned char>(*p)] == plain) p++;
    return p;
}

}  // namespace

bool parse_txt2ps_args(int argc, char* const argv[], Txt2psSettings& settings) {
    OptionScan scan;
    const char* value;
    for (int c; (c = next_option(argc, argv, "f:ln:p", scan, &value)) != option_end;) {
        switch (c) {
        case 'f': settings.font = value; break;
        // -l counts up, and -p resets to portrait, so the last of them wins: "-l -p" gives
        // portrait.
        case 'l': settings.landscape++; break;
        case 'p': settings.landscape = 0; break;
        case 'n':
            // 0 lines per page would divide by zero on every printer.
            settings.lines = leading_number(value);
            // 0 (no digits) and -1 (overflow) are both refused; "-n 60x" is accepted as 60.
            if (settings.lines <= 0) return false;
            break;
        default: return false;
        }
    }
    // Any operand left after the options fails the parse.
    return scan.index >= argc;  // the filter reads standard input only
}

std::string txt2ps_usage(const char* program) {
    std::string line = program;
    line += ": Usage: ";
    line += program;
    line += " [-f font] [-l] [-n length] [-p]\n";
    return line;
}

// The point size is ps = (height - margins) / lines, for example (792 - 72) / 64 = 11.25 points on
// a portrait page. The current y position stays on the operand stack between operators. d lowers
// it by one line, n shows the text and moves down, r shows the text and returns to the left margin
// of the same line, and BOP pops y and ends the page.
void Prologue(std::string& out, int landscape, const std::string& font, int lines) {
    const Geometry& g = landscape != 0 ? landscape_page : portrait;
    out += "%!PS\n";
    out += "%%DocumentFonts: " + font + "\n";
    out +=
        "%%Title: stdin\n"
        "%%Creator: txt2ps\n"
        "%%CreationDate: date/time\n"
        "%%For: username\n"
        "%%Pages: (atend)\n"
        "%%EndComments\n"
        "/inches { 72 mul } def\n";
    out += std::string("/height ") + g.height + " def\n";
    out += std::string("/width ") + g.width + " def\n";
    out += "/lines " + std::to_string(lines) + " def\n";
    out +=
        "/topmargin 0.5 inches def\n"
        "/bottommargin 0.5 inches def\n"
        "/leftmargin 0.5 inches def\n"
        "/rightmargin 0.5 inches def\n"
        "/ps height topmargin sub bottommargin sub lines div def\n";
    // The font name is inserted after '/' as a literal name, without quoting.
    out += "/TOP { /" + font + " findfont ps scalefont setfont\n";
    out += std::string(g.translation) + " 0 translate\n";
    out += std::to_string(g.rotation) + " rotate\n";
    out +=
        "height topmargin sub ps sub dup leftmargin exch moveto } def\n"
        "/BOP { pop showpage } def\n"
        "/s { show } def\n"
        "/l { dup leftmargin exch moveto } def\n"
        "/r { s l } def\n"
        "/d { ps sub l } def\n"
        "/n { s d } def\n"
        "gsave\n"
        "%%EndProlog\n";
}

void Trailer(std::string& out, int pages) {
    out += "%%Trailer\n";
    out += "%%Pages: " + std::to_string(pages) + "\n";
    out += "grestore\n";
}

// The page comment and TOP are emitted only when something is about to be output, so empty input
// begins no page at all.
void Txt2psBody::begin_page_unless_dirty(std::string& out) {
    if (page_dirty_) return;
    std::string number = std::to_string(page_);
    out += "%%Page: " + number + " " + number + "\nTOP\n";
    page_++;
    page_dirty_ = true;
}

void Txt2psBody::close_string(std::string& out, const char* op) {
    out += ')';
    out += op;
    string_open_ = false;
}

// string_open_ and page_dirty_ carry over between calls, so text split across two blocks continues
// the same string without a second '('.
void Txt2psBody::feed(const char* data, std::size_t size, std::string& out) {
    const char* end = data + size;
    for (const char* p = data; p < end;) {
        unsigned char byte = static_cast<unsigned char>(*p);
        switch (byte_classes[byte]) {
        case line_feed:
            if (string_open_) {
                // An open string is shown and followed by a line feed ("n"). An empty line only
                // moves down ("d").
                close_string(out, "n\n");
            } else {
                begin_page_unless_dirty(out);
                out += "d\n";
            }
            p++;
            break;
        // Pending text is shown in place. The page is begun first, so "\f\f" yields a blank page,
        // then BOP ends it and the next output starts a new page.
        case form_feed:
            if (string_open_) close_string(out, "s\n");
            begin_page_unless_dirty(out);
            out += "BOP\n";
            page_dirty_ = false;
            p++;
            break;
        case carriage_return:
            // With text open, "r" shows it and returns to the line start for overprinting.
            // Otherwise the return only makes sure a page has begun.
            if (string_open_)
                close_string(out, "r ");
            else
                begin_page_unless_dirty(out);
            p++;
            break;
        case escaped:
        // An escaped byte falls into the same loop, where it forms a plain run of length zero
        // followed by its escape.
        case plain:
            begin_page_unless_dirty(out);
            if (!string_open_) {
                out += '(';
                string_open_ = true;
            }
            // Text up to the next line end, form feed or carriage return:
            // runs of ordinary bytes are copied whole, '(' ')' '\\' escaped.
            for (;;) {
                const char* run = p;
                p = end_of_plain_run(p, end);
                out.append(run, static_cast<std::size_t>(p - run));
                // Stops at the end of the data or at a line feed, form feed or carriage return,
                // which the outer switch then handles.
                if (p == end || byte_classes[static_cast<unsigned char>(*p)] != escaped) break;
                const char escape[2] = {'\\', *p++};
                out.append(escape, 2);
            }
            break;
        }
    }
}

int Txt2psBody::finish(std::string& out) {
    if (string_open_) close_string(out, "s\n");
    if (page_dirty_) {
        out += "BOP\n";
        page_dirty_ = false;
    }
    // page_ starts at 1 and rises once per begun page: "a\fb" begins two pages and returns 2.
    return page_ - 1;
}

namespace {

// One block of standard input; 0 at its end or on a read error.
std::size_t read_block(int fd, char* block, std::size_t size) {
    // EINTR retries at once. EAGAIN on non-blocking input waits for readability and retries. Any
    // other failure returns 0, the same as end of input.
    for (;;) {
        ssize_t n = ::read(fd, block, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_ready(fd, POLLIN)) continue;
        return 0;
    }
}

}  // namespace

int FormatText(int in_fd, FdWriter& out) {
    // One 64 KiB buffer is reused for every read.
    std::vector<char> block(64 * 1024);
    Txt2psBody body;
    while (std::size_t n = read_block(in_fd, block.data(), block.size())) {
        body.feed(block.data(), n, out.buffer());
        // Flushing after each block bounds the buffered output. A failed write stops reading at
        // once.
        if (!out.flush_if_full()) return -1;
    }
    int pages = body.finish(out.buffer());
    // The finished page's BOP is still in the buffer; the caller appends the trailer and flushes.
    return out.error() == 0 ? pages : -1;
}

/*
 * Turns telnet negotiation bytes into readable trace text and queues that text on the connection's
 * network output. Three name tables map option codes 0 to 39, command codes 236 to 255 and SLC
 * function codes 0 to 18 to names. The file-local add helper appends printf-style text to a
 * string, and one formatter per option decodes each subnegotiation body. format_sub and
 * format_data build the text without touching the network, so printsub and printdata only wrap
 * them with net_put. format_sub calls itself for subnegotiations nested inside a STATUS IS reply.
 */
#include "shared/clients1/qorrunterm/trace.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "shared/clients1/qorrunterm/connection.h"
#include "shared/clients1/qorrunterm/netio.h"
#include "shared/clients1/qorrunterm/telcodes.h"

namespace qorrunterm {

// Indexed by option code, so the row order must match the option numbering; option_name answers
// null for any code outside 0 to 39.
const char* const telopts[40] = {
    "BINARY",
    "ECHO",
    "RCP",
    "SUPPRESS GO AHEAD",
    "NAME",
    "STATUS",
    "TIMING MARK",
    "RCTE",
    "NAOL",
    "NAOP",
    "NAOCRD",
    "NAOHTS",
    "NAOHTD",
    "NAOFFD",
    "NAOVTS",
    "NAOVTD",
    "NAOLFD",
    "EXTEND ASCII",
    "LOGOUT",
    "BYTE MACRO",
    "DATA ENTRY TERMINAL",
    "SUPDUP",
    "SUPDUP OUTPUT",
    "SEND LOCATION",
    "TERMINAL TYPE",
    "END OF RECORD",
    "TACACS UID",
    "OUTPUT MARKING",
    "TTYLOC",
    "3270 REGIME",
    "X.3 PAD",
    "NAWS",
    "TSPEED",
    "LFLOW",
    "LINEMODE",
    "XDISPLOC",
    "OLD-ENVIRON",
    "AUTHENTICATION",
    "ENCRYPT",
    "NEW-ENVIRON",
};
// Indexed by code minus 236, so EOF (236) is the first row and IAC (255) the last; add_status
// indexes it directly for WILL to DONT, which lie in that range.
const char* const telcmds[20] = {
    "EOF", "SUSP", "ABORT", "EOR", "SE", "NOP",  "DMARK", "BRK", "IP",   "AO",
    "AYT", "EC",   "EL",    "GA",  "SB", "WILL", "WONT",  "DO",  "DONT", "IAC",
};
// Indexed by SLC function code; add_linemode prints the bare number for codes 19 and up.
const char* const slc_names[19] = {
    "0",  "SYNCH", "BRK", "IP", "AO",    "AYT", "EOR",  "ABORT", "EOF",   "SUSP",
    "EC", "EL",    "EW",  "RP", "LNEXT", "XON", "XOFF", "FORW1", "FORW2",
};

namespace {

// The attribute lets the compiler check each call's arguments against its format string.
void add(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats through a 256-byte buffer. vsnprintf returns the untruncated length, so longer output is
// cut to 255 characters: a 300-character result appends 255. A result of 0, or a negative error,
// appends nothing.
void add(std::string& out, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n > 0)
        out.append(text, static_cast<std::size_t>(n) < sizeof text ? static_cast<std::size_t>(n) : sizeof text - 1);
}

// The range check keeps the table look-up in bounds; null means no name, so callers fall back to
// printing the number.
const char* option_name(int c) { return c >= 0 && c < 40 ? telopts[c] : nullptr; }
const char* command_name(int c) { return c >= 236 && c <= 255 ? telcmds[c - 236] : nullptr; }
// Option names are tried first; the two ranges don't overlap, so at most one table answers.
const char* any_name(int c) { return option_name(c) ? option_name(c) : command_name(c); }

// With blank set a space follows the text; this is used for the first of two bytes printed side by
// side.
void add_name_or_number(std::string& out, int c, bool blank) {
    if (const char* name = any_name(c))
        add(out, blank ? "%s " : "%s", name);
    else
        add(out, blank ? "%d " : "%d", c);
}

// Marks each leftover byte from `from` up to `length` as unexpected by wrapping its decimal value
// in question marks, so 7 becomes " ?7?".
void add_rest(std::string& out, const unsigned char* p, int from, int length) {
    for (int i = from; i < length; i++) add(out, " ?%d?", p[i]);
}

// Used for TERMINAL-TYPE and X-DISPLAY-LOCATION. Byte 1 chooses IS, which quotes the remaining
// bytes verbatim, or SEND. When only the option byte is present, just the name is printed.
void add_qualified(std::string& out, const char* name, const unsigned char* p, int length) {
    add(out, "%s ", name);
    if (length < 2) return;
    if (p[1] == TELQUAL_IS) {
        add(out, "IS \"");
        // The bytes are copied raw, so a non-printable byte in the reply goes into the trace as it
        // stands.
        out.append(reinterpret_cast<const char*>(p + 2), static_cast<std::size_t>(length - 2));
        out.push_back('"');
    } else if (p[1] == TELQUAL_SEND) {
        add(out, "SEND");
    } else {
        add(out, "- unknown qualifier %d (0x%x).", p[1], p[1]);
    }
}

// Byte 1 of a LINEMODE body selects the form: a negotiation verb (with option 2 shown as the
// forward mask), MODE (1), SLC (3), or anything else, which is printed as numbers.
void add_linemode(std::string& out, const unsigned char* p, int length) {
    add(out, "LINEMODE ");
    if (length < 2) {
        add(out, " (empty suboption?\?\?)");
        return;
    }
    switch (p[1]) {
    case WILL:
    case WONT:
    case DO:
    case DONT:
        add(out, "%s", p[1] == WILL ? "WILL " : p[1] == WONT ? "WONT " : p[1] == DO ? "DO " : "DONT ");
        if (length < 3) {
            add(out, "(no option?\?\?)");
        } else if (p[2] == 2) {
            add(out, "Forward Mask");
            for (int i = 3; i < length; i++) add(out, " %x", p[i]);
        } else {
            add(out, "%d (unknown)", p[2]);
            for (int i = 3; i < length; i++) add(out, " %d", p[i]);
        }
        break;
    case 1: {
        add(out, "MODE ");
        if (length < 3) {
            add(out, "(no mode?\?\?)");
            break;
        }
        // Each set bit that has a name is printed, joined by bars: 0x03 prints EDIT|TRAPSIG and 0
        // prints 0.
        int mode = p[2];
        std::string flags;
        const struct {
            int bit;
            const char* name;
        } names[] = {{0x01, "EDIT"}, {0x02, "TRAPSIG"}, {0x08, "SOFT_TAB"}, {0x10, "LIT_ECHO"}, {0x04, "ACK"}};
        for (const auto& n : names)
            if (mode & n.bit) {
                if (!flags.empty()) flags.push_back('|');
                flags += n.name;
            }
        out += flags.empty() ? "0" : flags;
        // Any bit outside mask 0x07 also prints the whole byte in hex, so 0x0B gives
        // "EDIT|TRAPSIG|SOFT_TAB (0xb)".
        if (mode & ~0x07) add(out, " (0x%x)", mode);
        for (int i = 3; i < length; i++) add(out, " ?0x%x?", p[i]);
        break;
    }
    case 3: {
        add(out, "SLC");
        // SLC triplets of function, flags and value start at byte 2. The loop runs only while a
        // whole triplet remains, and add_rest prints the one or two bytes left over.
        int i = 2;
        for (; i + 2 < length; i += 3) {
            if (p[i] < 19)
                add(out, " %s", slc_names[p[i]]);
            else
                add(out, " %d", p[i]);
            static const char* const levels[] = {" NOSUPPORT", " CANTCHANGE", " VARIABLE", " DEFAULT"};
            // The low two bits give the support level, so the index is always 0 to 3. Bits 0x1c
            // have no name, so when any is set the whole flag byte is shown in hex.
            add(out, "%s", levels[p[i + 1] & 0x03]);
            if (p[i + 1] & 0x80) add(out, "|ACK");
            if (p[i + 1] & 0x40) add(out, "|FLUSHIN");
            if (p[i + 1] & 0x20) add(out, "|FLUSHOUT");
            if (p[i + 1] & 0x1c) add(out, "(0x%x)", p[i + 1]);
            add(out, " %d;", p[i + 2]);
            // A value of 255 arrives doubled as IAC IAC; stepping over the second copy keeps the
            // following triplets aligned.
            if (p[i + 2] == IAC && i + 3 < length && p[i + 3] == IAC) i++;
        }
        add_rest(out, p, i, length);
        break;
    }
    default:
        add(out, "%d (unknown)", p[1]);
        for (int i = 2; i < length; i++) add(out, " %d", p[i]);
        break;
    }
}

// Only IS is decoded: it lists option states as verb-option pairs, one per line, along with any
// embedded subnegotiations. SEND and unknown qualifiers print the rest of the bytes as unexpected.
void add_status(std::string& out, const unsigned char* p, int length) {
    add(out, "STATUS");
    if (length < 2) return;
    if (p[1] != TELQUAL_IS) {
        if (p[1] == TELQUAL_SEND)
            add(out, " SEND");
        else
            add(out, " %d (unknown)", p[1]);
        add_rest(out, p, 2, length);
        return;
    }
    add(out, " IS\r\n");
    for (int i = 2; i < length; i++) {
        switch (p[i]) {
        case WILL:
        case WONT:
        case DO:
        case DONT:
            // A verb as the last byte has no option after it, so it is printed alone.
            if (i + 1 < length) {
                const char* cmd = telcmds[p[i] - 236];
                if (option_name(p[i + 1]))
                    add(out, " %s %s", cmd, option_name(p[i + 1]));
                else
                    add(out, " %s %d", cmd, p[i + 1]);
                i++;
            } else {
                add(out, " %s", telcmds[p[i] - 236]);
            }
            add(out, "\r\n");
            break;
        case SB: {
            add(out, " SB ");
            // Scans for the first lone SE to end the nested body; a doubled SE is stepped over as
            // an escaped byte. If no lone SE is found, the nested body runs to the end of the
            // reply.
            int j = i + 1, k = j;
            while (k < length) {
                if (p[k] == SE) {
                    if (k + 1 < length && p[k + 1] == SE) {
                        k += 2;
                        continue;
                    }
                    break;
                }
                k++;
            }
            // Direction 0 keeps format_sub from adding a header or dropping two trailing bytes,
            // because k already stops before the terminator.
            out += format_sub(0, p + j, k - j);
            // SE is printed only when a terminator was found. Setting i to k then lets the outer
            // loop's increment move past it.
            if (k < length) add(out, " SE");
            add(out, "\r\n");
            i = k;
            break;
        }
        default: add(out, " %d", p[i]); break;
        }
    }
}

// Both environment options share one layout: from byte 2 on, VAR, VALUE, ESC and USERVAR markers
// separate names and values. An unknown qualifier ends the trace after the option name.
void add_environ(std::string& out, const unsigned char* p, int length) {
    add(out, "%s ", p[0] == TELOPT_OLD_ENVIRON ? "OLD-ENVIRON" : "NEW-ENVIRON");
    if (length < 2) return;
    if (p[1] == TELQUAL_IS)
        add(out, "IS ");
    else if (p[1] == TELQUAL_SEND)
        add(out, "SEND ");
    else if (p[1] == TELQUAL_INFO)
        add(out, "INFO ");
    else
        return;
    // Printable characters are gathered into one quoted run, and any marker or non-printable byte
    // closes the run first. Non-printable bytes and double quotes print as three octal digits, so
    // a tab becomes 011.
    bool open = false;
    auto close_run = [&] {
        if (open) {
            add(out, "\" ");
            open = false;
        }
    };
    for (int i = 2; i < length; i++) {
        int c = p[i];
        switch (c) {
        case ENV_VAR:
            close_run();
            add(out, "VAR ");
            break;
        case ENV_VALUE:
            close_run();
            add(out, "VALUE ");
            break;
        case ENV_ESC:
            close_run();
            add(out, "ESC ");
            break;
        case ENV_USERVAR:
            close_run();
            add(out, "USERVAR ");
            break;
        default:
            if (std::isprint(c) && c != '"') {
                if (!open) {
                    out.push_back('"');
                    open = true;
                }
                out.push_back(static_cast<char>(c));
            } else {
                close_run();
                add(out, "%03o ", c);
            }
        }
    }
    // A run still open at the end gets its closing quote, without the trailing blank that
    // close_run would add.
    if (open) out.push_back('"');
}

}  // namespace

// With a direction, the header names it ('<' is receive, anything else send), and the last two
// bytes are taken as the IAC SE terminator. When those two bytes aren't IAC SE, they are named in
// a warning. Direction 0 formats the whole buffer as a body.
std::string format_sub(char direction, const unsigned char* pointer, int length) {
    std::string out;
    if (direction) {
        add(out, "td: %s suboption ", direction == '<' ? "recv" : "send");
        if (length >= 3 && !(pointer[length - 2] == IAC && pointer[length - 1] == SE)) {
            add(out, "(terminated by ");
            add_name_or_number(out, pointer[length - 2], true);
            add_name_or_number(out, pointer[length - 1], false);
            add(out, ", not IAC SE!) ");
        }
        // The two bytes are dropped even when the warning fired. A 6-byte buffer leaves a 4-byte
        // body, and a 2-byte buffer gives the empty-suboption text.
        length -= 2;
    }
    if (length < 1) {
        add(out, "(Empty suboption?\?\?)");
        return out;
    }
    const unsigned char* p = pointer;
    switch (p[0]) {
    case TELOPT_TTYPE: add_qualified(out, "TERMINAL-TYPE", p, length); break;
    case TELOPT_XDISPLOC: add_qualified(out, "X-DISPLAY-LOCATION", p, length); break;
    case TELOPT_TSPEED:
        add(out, "TERMINAL-SPEED");
        if (length < 2) {
            add(out, " (empty suboption?\?\?)");
            break;
        }
        // %.*s stops at a zero byte as well as at the length.
        if (p[1] == TELQUAL_IS) {
            add(out, " IS %.*s", length - 2, reinterpret_cast<const char*>(p + 2));
        } else {
            if (p[1] == TELQUAL_SEND)
                add(out, " SEND");
            else
                add(out, " %d (unknown)", p[1]);
            add_rest(out, p, 2, length);
        }
        break;
    case TELOPT_LFLOW: {
        add(out, "TOGGLE-FLOW-CONTROL");
        if (length < 2) {
            add(out, " (empty suboption?\?\?)");
            break;
        }
        static const char* const names[] = {" OFF", " ON", " RESTART-ANY", " RESTART-XON"};
        // LFLOW values 0 to 3 have names; larger values print as unknown numbers.
        if (p[1] < 4)
            add(out, "%s", names[p[1]]);
        else
            add(out, " %d (unknown)", p[1]);
        add_rest(out, p, 2, length);
        break;
    }
    case TELOPT_NAWS:
        add(out, "NAWS");
        if (length < 2) {
            add(out, " (empty suboption?\?\?)");
            break;
        }
        if (length == 2) {
            add(out, " ?%d?", p[1]);
            break;
        }
        // Width and height are 16-bit values built from byte pairs: bytes 0 80 0 24 print as " 0
        // 80 (80) 0 24 (24)". A lone trailing byte is printed as unexpected.
        add(out, " %d %d (%d)", p[1], p[2], (p[1] << 8) | p[2]);
        if (length == 4) {
            add(out, " ?%d?", p[3]);
            break;
        }
        if (length >= 5) {
            add(out, " %d %d (%d)", p[3], p[4], (p[3] << 8) | p[4]);
            add_rest(out, p, 5, length);
        }
        break;
    case TELOPT_LINEMODE: add_linemode(out, p, length); break;
    case TELOPT_STATUS: add_status(out, p, length); break;
    case TELOPT_OLD_ENVIRON:
    case TELOPT_NEW_ENVIRON: add_environ(out, p, length); break;
    default:
        // An unhandled option is printed by name when it has one, and every body byte follows as a
        // number.
        if (option_name(p[0]))
            add(out, "%s (unknown)", option_name(p[0]));
        else
            add(out, "%d (unknown)", p[0]);
        for (int i = 1; i < length; i++) add(out, " %d", p[i]);
        break;
    }
    // Every trace ends in CRLF because it is shown on the client's terminal.
    add(out, "\r\n");
    return out;
}

// The text goes through net_put into the network output, so the client sees the trace inline with
// the session.
void printsub(Connection& conn, char direction, const unsigned char* pointer, int length) {
    std::string text = format_sub(direction, pointer, length);
    net_put(conn, text.data(), text.size());
}

// Prints the label and then the code's option or command name, or the bare number when it has
// neither.
void printoption(Connection& conn, const char* label, int code) {
    if (const char* name = any_name(code))
        net_printf(conn, "%s %s\r\n", label, name);
    else
        net_printf(conn, "%s %d\r\n", label, code);
}

// Builds the dump in lines of up to 20 bytes: hex in two-byte groups separated by blanks, then the
// bytes as text with non-printables shown as dots. Bytes 41 42 0a give "tag: 4142 0a AB." followed
// by CRLF.
std::string format_data(const char* tag, const unsigned char* bytes, int count) {
    std::string out;
    while (count > 0) {
        int n = count < 20 ? count : 20;
        add(out, "%s: ", tag);
        for (int i = 0; i < n; i++) {
            add(out, "%02x", bytes[i]);
            if (i % 2 == 1) out.push_back(' ');
        }
        // Pad a short line so that the characters line up (one blank left
        // after the hex column).
        if (out.empty() || out.back() != ' ') {
        }
        add(out, " ");
        for (int i = 0; i < n; i++) out.push_back(std::isprint(bytes[i]) ? static_cast<char>(bytes[i]) : '.');
        add(out, "\r\n");
        bytes += n;
        count -= n;
    }
    return out;
}

void printdata(Connection& conn, const char* tag, const unsigned char* bytes, int count) {
    while (count > 0) {
        int n = count < 20 ? count : 20;
        // Formats one 20-byte line at a time and flushes the network output first whenever the
        // nominal room left is under 80 bytes.
        if (net_nominal_room(conn) < 80) netflush(conn);
        std::string text = format_data(tag, bytes, n);
        net_put(conn, text.data(), text.size());
        bytes += n;
        count -= n;
    }
}

}  // namespace qorrunterm

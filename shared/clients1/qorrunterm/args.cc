/*
 * Turns the runner's command line into the remote shell's argument vector rsh_argv. The vector
 * starts with the shell path, the display's host, "telnet", a copy of rsh_ourname and a null slot,
 * followed by -xrm resources and the passed-through words. rsh_cur indexes the current word:
 * store() writes after it, consume() steps it back so the next store overwrites a word the runner
 * keeps for itself, and xrm_arg() rewrites the current word as -xrm. Resource word indexes go into
 * rsh_fixup, so xrm_fixup(), run last, can rename their class once -name is known.
 */
#include "shared/clients1/qorrunterm/args.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "shared/clients1/qorrunterm/startup.h"
#include "shared/clients1/qorrunterm/state.h"

namespace qorrunterm {

const char qorversion[] = "@(#)Orvane version 5.1.140.1 qorrunterm";
const char* dbg_dir = "/tmp";

namespace {

// Growth step, in entries, for both rsh_argv and rsh_fixup.
constexpr int kGrowth = 32;
constexpr const char* kEmulatorClass = "QORterm";

// Indexes in rsh_argv of the resource words xrm_arg built, used by xrm_fixup.
int* rsh_fixup = nullptr;
int rsh_fixup_used = 0;
int rsh_fixup_max = 0;

// The format's first %s takes basename and the second the optional word; exits with status 1.
[[noreturn]] void die(const char* format, const char* word = nullptr) {
    std::fprintf(stderr, format, basename, word);
    std::exit(1);
}

[[noreturn]] void missing(const char* format, const char* word) {
    std::fprintf(stderr, format, basename, word);
    usage();
}

// Room for one more word and the terminating null.
void make_room(const char* failure) {
    // rsh_argv holds rsh_argv_max + 1 entries, so this keeps both rsh_cur + 1 and a terminating
    // slot after it in range. Example: at max 32 and rsh_cur 31 it grows to 64, allocating 65
    // entries and nulling 33 to 64.
    if (rsh_cur + 1 < rsh_argv_max) return;
    int capacity = rsh_argv_max + kGrowth;
    auto grown = static_cast<char**>(std::realloc(rsh_argv, (static_cast<std::size_t>(capacity) + 1) * sizeof(char*)));
    if (!grown) die(failure);
    for (int i = rsh_argv_max + 1; i <= capacity; ++i) grown[i] = nullptr;
    rsh_argv = grown;
    rsh_argv_max = capacity;
}

void store(const char* word) {
    make_room("%s: realloc #1 failed\n");
    // Pre-increment: the word goes after the current one and becomes current.
    rsh_argv[++rsh_cur] = const_cast<char*>(word);
}

// Steps rsh_cur back so the runner's own option words are overwritten by the next store and never
// reach the remote shell.
void consume(int words) { rsh_cur -= words; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool has_space(const char* text) {
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) < 128 && is_space(*text)) return true;
    return false;
}

bool one_of(const char* word, std::initializer_list<const char*> list) {
    for (const char* entry : list)
        if (!std::strcmp(word, entry)) return true;
    return false;
}

}  // namespace

bool set_trace_word(const char* word) {
    // "report" also turns on the options trace.
    if (!std::strcmp(word, "report"))
        diagnostic |= kTraceReport | kTraceOptions;
    else if (!std::strcmp(word, "exercise"))
        diagnostic |= kTraceExercise;
    else if (!std::strcmp(word, "netdata"))
        diagnostic |= kTraceNetData;
    else if (!std::strcmp(word, "ptydata"))
        diagnostic |= kTracePtyData;
    else if (!std::strcmp(word, "options"))
        diagnostic |= kTraceOptions;
    else
        return false;
    return true;
}

// Builds the word QORterm.name:value, where the 2 counts the dot and the colon. It writes -xrm
// over the current word, so an option the loop has just stored is replaced by -xrm and its
// resource. Example: -sl 500 becomes -xrm QORterm.saveLines:500. Names and values with white space
// are refused.
void xrm_arg(const char* option, const char* name, const char* value) {
    if (!option || !name || !value) die("%s: name or value is NULL\n");
    if (has_space(name)) die("%s: %s name contains whitespace\n", option);
    if (has_space(value)) die("%s: the %s operand may contain whitespace\n", option);
    std::size_t length = std::strlen(kEmulatorClass) + std::strlen(name) + std::strlen(value) + 2;
    auto word = static_cast<char*>(std::malloc(length + 1));
    if (!word) die("%s: malloc #5 failed\n");
    std::snprintf(word, length + 1, "%s.%s:%s", kEmulatorClass, name, value);
    make_room("%s: realloc #2 failed\n");
    rsh_argv[rsh_cur] = const_cast<char*>("-xrm");
    rsh_argv[++rsh_cur] = word;
    // The fixup list grows in kGrowth steps, like rsh_argv.
    if (!rsh_fixup) {
        rsh_fixup = static_cast<int*>(std::malloc(kGrowth * sizeof(int)));
        if (!rsh_fixup) die("%s: malloc #5 failed\n");
        rsh_fixup_max = kGrowth;
    } else if (rsh_fixup_used >= rsh_fixup_max) {
        auto grown = static_cast<int*>(std::realloc(rsh_fixup, (rsh_fixup_max + kGrowth) * sizeof(int)));
        if (!grown) die("%s: realloc #3 failed\n");
        rsh_fixup = grown;
        rsh_fixup_max += kGrowth;
    }
    rsh_fixup[rsh_fixup_used++] = rsh_cur;
}

void xrm_fixup() {
    // Nothing is renamed without -name, when -name equals the class, or when no resources exist.
    // Otherwise each recorded word keeps everything from its dot on: with -name demo,
    // QORterm.autoWrap:true becomes demo.autoWrap:true. Each index is checked for range and each
    // word for the class prefix and dot before the allocated original is freed.
    if (!rsh_appname || !std::strcmp(rsh_appname, kEmulatorClass) || rsh_fixup_used == 0) return;
    const std::size_t prefix = std::strlen(kEmulatorClass);
    for (int i = 0; i < rsh_fixup_used; ++i) {
        int index = rsh_fixup[i];
        if (index <= 0) {
            std::fprintf(stderr, "%s: fixup index: %d not > 0\n", basename, index);
            std::exit(1);
        }
        if (index >= rsh_argv_max) {
            std::fprintf(stderr, "%s: fixup index: %d not <= %d\n", basename, index, rsh_cur);
            std::exit(1);
        }
        const char* word = rsh_argv[index];
        if (std::strlen(word) < 11 || word[prefix] != '.' || std::strncmp(word, kEmulatorClass, prefix) != 0) {
            std::fprintf(stderr, "%s: rsh_argv[%d]:%s does not begin with %s.\n", basename, index, word,
                         kEmulatorClass);
            std::exit(1);
        }
        std::size_t length = std::strlen(rsh_appname) + std::strlen(word + prefix);
        auto fixed = static_cast<char*>(std::malloc(length + 1));
        if (!fixed) die("%s: malloc #6 failed\n");
        std::snprintf(fixed, length + 1, "%s%s", rsh_appname, word + prefix);
        std::free(rsh_argv[index]);
        rsh_argv[index] = fixed;
    }
}

// Creates dbg_dir/name for the -dbg trace; names over 59 characters or containing '/' are refused,
// so the file lies directly in dbg_dir.
FILE* open_dbgerr(const char* name) {
    if (std::strlen(name) > 59) die("%s: -dbg file is too long\n");
    if (std::strchr(name, '/')) die("%s: -dbg file must not have a / in it\n");
    std::snprintf(dbg_file, sizeof dbg_file, "%s/%s", dbg_dir, name);
    // A new file only: an existing one (or a link planted in its place) is
    // never opened.
    int fd = ::open(dbg_file, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot exclusivly create %s\n", basename, dbg_file);
        std::perror(basename);
        std::exit(1);
    }
    FILE* stream = ::fdopen(fd, "a");
    if (!stream) {
        std::fprintf(stderr, "%s: cannot fdopen %s\n", basename, dbg_file);
        std::perror(basename);
        std::exit(1);
    }
    // Unbuffered, so each trace line is written as soon as it is printed.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    // When the effective ids differ from the real ones, the file is handed to the real user and
    // group; fchmod then widens the 0600 creation mode to 0644.
    if ((::geteuid() != real_uid || ::getegid() != real_gid) && ::fchown(fd, real_uid, real_gid) != 0) {
        std::fprintf(stderr, "%s: cannot chown %d.%d %s\n", basename, static_cast<int>(real_uid),
                     static_cast<int>(real_gid), dbg_file);
        std::perror(basename);
        std::exit(1);
    }
    if (::fchmod(fd, 0644) != 0) {
        std::fprintf(stderr, "%s: cannot chmod 0644 %s\n", basename, dbg_file);
        std::perror(basename);
        std::exit(1);
    }
    return stream;
}

void help(int status) {
    std::fprintf(stderr, "usage: %s [-V] [-nofork] [-port portnum] [-{dbg|err} file]\n", basename);
    std::fprintf(stderr, "\t\t  [-D opt] [qorterm_args ...]\n\n");
    std::fprintf(stderr, "\t-V\t\tprint qorrunterm version and exit\n");
    std::fprintf(stderr, "\t-nofork\t\trun in foreground\n");
    std::fprintf(stderr, "\t-port portnum\tattempt to use a specific local port\n");
    std::fprintf(stderr, "\t-dbg file\twrite debug and error messages to %s/file\n", dbg_dir);
    std::fprintf(stderr, "\t-D opt\t\topt is usually: options, report, netdata or ptydata\n");
    std::fprintf(stderr, "\tqorterm_args\tany qorterm arg (see qorterm(1) man page)\n");
    std::fprintf(stderr, "\t\t\t    except -host and -ctype\n");
    std::fprintf(stderr, "\t\t\tand most xterm args (see xterm(1) man page)\n");
    std::fprintf(stderr, "\t\t\t    except -ah, -fb, +si, +sk, -tm, -C, +/-im,\n");
    std::fprintf(stderr, "\t\t\t           +/-l, -lf, -S, +/-sf, +/-t, +/-wf\n");
    std::exit(status);
}

void not_implemented(const char* word) {
    std::fprintf(stderr, "%s: %s is not implemented (yet)\n", basename, word);
    usage();
}

void not_meaningful(const char* word) {
    std::fprintf(stderr, "%s: %s is not meaningful\n", basename, word);
    usage();
}

void qorrunterm_args(int argc, char** argv) {
    // rsh_argv starts with kGrowth + 1 null entries. The checks below confirm the fixed layout: 0
    // is the shell path, 1 the host (filled in after the loop), 2 "telnet", 3 rsh_ourname, 4 left
    // null, and 5 and 6 the first resource.
    rsh_argv_max = kGrowth;
    rsh_argv = static_cast<char**>(std::calloc(static_cast<std::size_t>(rsh_argv_max) + 1, sizeof(char*)));
    if (!rsh_argv) die("%s: malloc #1 failed\n");
    rsh_argv[0] = const_cast<char*>(QOR_RSH_PATH);
    rsh_argv[1] = nullptr;
    rsh_cur = 1;
    if (rsh_cur != 1) die("%s: assertion failed: rsh_argv index after the host word\n");
    rsh_argv[2] = const_cast<char*>("telnet");
    rsh_argv[3] = ::strdup(rsh_ourname);
    if (!rsh_argv[3]) die("%s: malloc #2 failed\n");
    rsh_argv[4] = nullptr;
    rsh_cur = 4;
    if (rsh_cur != 4) die("%s: assertion failed: rsh_argv index after the port word\n");
    rsh_cur = 5;
    // exitOnDisconnect=true is always the first resource, filling slots 5 and 6.
    xrm_arg("(default)", "exitOnDisconnect", "true");
    if (rsh_cur != 6) die("%s: assertion failed: rsh_argv index after the first resource\n");

    // Each word is stored first, so every non-option word and every option the runner does not
    // know is passed through unchanged.
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        store(word);
        if (word[0] != '-' && word[0] != '+') continue;
        // Takes the option's value and advances i past it, or reports the value missing through
        // the message; the value is forwarded only where a branch stores it.
        auto argument = [&](const char* message) -> const char* {
            if (i + 1 >= argc) missing(message, word);
            return argv[++i];
        };
        // Options whose value goes through unchanged with them.
        if (one_of(word, {"-b", "-bd", "-bg", "-bw", "-cr", "-fg", "-fn", "-geometry", "-ms", "-n", "-nb", "-title",
                          "-xrm"})) {
            store(argument("%s: missing %s arg\n"));
        } else if (!std::strcmp(word, "-name")) {
            // Remembered so xrm_fixup can rename the resources to this application name.
            rsh_appname = argument("%s: missing -name arg\n");
            store(rsh_appname);
        } else if (!std::strcmp(word, "-T")) {
            // -T and -w are renamed in place to -title and -bw, keeping their values.
            rsh_argv[rsh_cur] = const_cast<char*>("-title");
            store(argument("%s: missing -T arg\n"));
        } else if (!std::strcmp(word, "-w")) {
            rsh_argv[rsh_cur] = const_cast<char*>("-bw");
            store(argument("%s: missing -w arg\n"));
        } else if (!std::strcmp(word, "-aw")) {
            xrm_arg(word, "autoWrap", "true");
        } else if (!std::strcmp(word, "+aw")) {
            xrm_arg(word, "autoWrap", "false");
        } else if (one_of(word, {"+cb", "+cn"})) {
            xrm_arg(word, "cutNewline", "true");
        } else if (one_of(word, {"-cb", "-cn"})) {
            xrm_arg(word, "cutNewline", "false");
        } else if (!std::strcmp(word, "-cc")) {
            xrm_arg(word, "charClass", argument("%s: missing -cc arg\n"));
        } else if (!std::strcmp(word, "-mc")) {
            xrm_arg(word, "multiClockTime", argument("%s: missing -mc arg\n"));
        } else if (!std::strcmp(word, "-sl")) {
            xrm_arg(word, "saveLines", argument("%s: missing -sl arg\n"));
        } else if (!std::strcmp(word, "-display")) {
            // The display is not forwarded; after the loop it decides the host in rsh_argv[1].
            rsh_display = argument("%s: missing -display arg\n");
            consume(1);
        } else if (!std::strcmp(word, "-dbg")) {
            const char* name = argument("%s: missing -dbg name\n");
            consume(1);
            dbg = open_dbgerr(name);
            dbg_fd = ::fileno(dbg);
            debug = 1;
        } else if (!std::strcmp(word, "-D")) {
            const char* option = argument("%s: missing -D arg\n");
            consume(1);
            if (!set_trace_word(option)) usage();
        } else if (!std::strcmp(word, "-e")) {
            // Everything after -e becomes the local command loc_argv and ends the parsing; -e
            // needs at least one word after it.
            if (i + 1 >= argc) missing("%s: missing -e args\n", word);
            consume(1);
            loc_argv = argv + i + 1;
            break;
        } else if (!std::strcmp(word, "-ls")) {
            consume(1);
            ls_flag = 1;
        } else if (!std::strcmp(word, "-nofork")) {
            consume(1);
            foreground = 1;
        } else if (!std::strcmp(word, "-port")) {
            const char* port = argument("%s: missing -port arg\n");
            consume(1);
            std::fprintf(stderr, "%s: -port used, set uid=%d gid=%d\n", basename, static_cast<int>(real_uid),
                         static_cast<int>(real_gid));
            // The effective ids drop to the real user and group before the port is used; a port
            // that is not a number reads as 0.
            if (::setegid(real_gid) != 0 || ::seteuid(real_uid) != 0) die("%s: cannot give up privileges\n");
            locport = std::atoi(port);
        } else if (!std::strcmp(word, "-tn")) {
            const char* term = argument("%s: missing %s arg\n");
            consume(1);
            ::setenv("TERM", term, 1);
            set_term = 0;
        } else if (!std::strcmp(word, "-ut")) {
            consume(1);
            ignore_utmp = 1;
        } else if (!std::strcmp(word, "-help")) {
            consume(1);
            help(0);
        } else if (!std::strcmp(word, "-V")) {
            std::printf("%s %s\n", qorversion, basename);
            std::exit(0);
        } else if (one_of(word, {"+ah", "-si", "-sk"})) {
            consume(1);
        } else if (one_of(word, {"-C", "-ctype", "-host", "-im", "+im", "-sf", "+sf"}) ||
                   !std::strncmp(word, "-S", 2)) {
            not_meaningful(word);
        } else if (one_of(word, {"-ah", "-l", "+l", "-lf", "+si", "+sk", "-t", "+t", "-wf", "+wf"})) {
            not_implemented(word);
        } else if (!std::strcmp(word, "-fb")) {
            argument("%s: missing %s arg\n");
            not_implemented(word);
        } else if (!std::strcmp(word, "-tm")) {
            argument("%s: missing -tm arg\n");
            not_implemented(word);
        } else if (!std::strcmp(word, "-debug")) {
            std::fprintf(stderr, "%s: use -dbg name instead of -debug\n", basename);
            usage();
        }
    }
    // Terminates the vector; make_room kept this slot allocated.
    rsh_argv[rsh_cur + 1] = nullptr;

    // Without -display, $DISPLAY is used. The host is the text before the first colon, or the
    // whole string: "alpha:0.0" gives "alpha", while ":0" is refused because it names no host.
    if (!rsh_display) rsh_display = ::getenv("DISPLAY");
    if (!rsh_display) die("%s: -display not given and $DISPLAY not set\n");
    if (rsh_display[0] == ':') die("%s: display cannot be defaulted\n");
    // The host becomes the remote shell's first operand: it may not read as
    // an option.
    if (rsh_display[0] == '-') die("%s: display host may not begin with '-': %s\n", rsh_display);
    const char* colon = std::strchr(rsh_display, ':');
    rsh_hostname =
        colon ? ::strndup(rsh_display, static_cast<std::size_t>(colon - rsh_display)) : ::strdup(rsh_display);
    if (!rsh_hostname) die("%s: malloc #3 failed\n");
    // Slot 1 gets its own copy of the host.
    rsh_argv[1] = ::strdup(rsh_hostname);
    if (!rsh_argv[1]) die("%s: malloc #4 failed\n");
    // Runs last, because -name may appear anywhere on the line.
    xrm_fixup();
}

}  // namespace qorrunterm

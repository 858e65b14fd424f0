// qordm: answers the terminals' requests for the user logged in at them.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "unix/networking/qordm/config.h"
#include "unix/networking/qordm/error.h"
#include "unix/networking/qordm/io.h"
#include "unix/networking/qordm/clients.h"
#include "unix/networking/qordm/os.h"

using namespace qordm;

namespace {

// Idle sweeps run after a turn of ProcessClients once at least this many seconds have passed since
// the last sweep, going by the time that ProcessClients returns.
constexpr time_t kIdleCheckInterval = 30;

// Prints the message with the offending word filled in, then the usage text, and exits with status
// 1, so parseArgs never has to handle an error return.
[[noreturn]] void badUsage(const char* format, const char* word) {
    std::fprintf(stderr, format, word);
    std::fputs("    Usage: qordm [-logdir LogDirectory] [-error ErrorFile] [-nodaemon]\n", stderr);
    std::fputs("\t\t[-debug DebugLevel] [-port TcpPort] [-maxidle Seconds]\n", stderr);
    std::fputs("\t\t[-nomount] [-rsize ReadSize] [-wsize WriteSize] [-tcpnfs]\n", stderr);
    std::exit(1);
}

// An option that takes no value: a match stores value in *flag, so "-nodaemon" clears daemon_mode
// and "-tcpnfs" sets use_tcpnfs.
struct FlagOption {
    const char* name;
    bool* flag;
    bool value;
};

const FlagOption flag_options[] = {
    {"nodaemon", &daemon_mode, false},
    {"nomount", &mount_home, false},
    {"tcpnfs", &use_tcpnfs, true},
    {"nosymlinkmount", &no_sym_mount, true},
};

// An option that takes the next argument as a number, converted with atoi, so text that is not a
// number stores 0.
struct NumberOption {
    const char* name;
    int* value;
};

const NumberOption number_options[] = {
    {"debug", &debug_level}, {"port", &request_port}, {"maxidle", &max_idletime},
    {"rsize", &read_size},   {"wsize", &write_size},
};

// Stores a pointer into argv itself; those strings stay valid for the whole run.
struct TextOption {
    const char* name;
    const char** value;
};

const TextOption text_options[] = {
    {"error", &logfile},
    {"logdir", &logdir},
};

// Every word must start with '-'. The name after the dash is looked up in the flag table, then the
// number table, then the text table. A word that matches none of them ends the run through
// badUsage. For example, "-port 4000" stores 4000 in request_port and moves i past "4000".
void parseArgs(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (word[0] != '-') badUsage("Unknown argument: %s\n", word);
        const char* name = word + 1;
        bool known = false;
        for (const FlagOption& o : flag_options)
            if (std::strcmp(name, o.name) == 0) {
                *o.flag = o.value;
                known = true;
            }
        if (known) continue;
        for (const NumberOption& o : number_options)
            if (std::strcmp(name, o.name) == 0) {
                // The check comes before ++i, so a value option given last, such as a bare
                // "-debug", fails here instead of reading past argv.
                if (i + 1 >= argc) badUsage("Missing value for %s\n", word);
                *o.value = std::atoi(argv[++i]);
                known = true;
            }
        if (known) continue;
        for (const TextOption& o : text_options)
            if (std::strcmp(name, o.name) == 0) {
                if (i + 1 >= argc) badUsage("Missing value for %s\n", word);
                *o.value = argv[++i];
                known = true;
            }
        if (!known) badUsage("Unknown argument: %s\n", word);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // With SIGPIPE ignored, a write to a client that has closed returns an error instead of
    // killing the daemon.
    std::signal(SIGPIPE, SIG_IGN);
    parseArgs(argc, argv);
    // A nonzero debug level lets a non-root user run the daemon and also keeps it in the
    // foreground.
    if (debug_level == 0 && getuid() != 0) {
        std::fprintf(stderr, "Must be root to run %s\n", argv[0]);
        return 1;
    }
    // OsDetach closes descriptors 0 to 2, so the error log is opened only afterwards, in the
    // process that keeps running.
    if (debug_level == 0 && daemon_mode) OsDetach();
    InitErrorLog(logfile);
    if (CreateListenSocket(request_port) == -1) {
        LogError("Unable to create request port - terminating\n");
        return 1;
    }
    // The first sweep comes no sooner than kIdleCheckInterval seconds after startup.
    time_t last_idle_check = time(nullptr);
    for (;;) {
        time_t now = ProcessClients();
        if (now - last_idle_check >= kIdleCheckInterval) {
            CloseIdleClients(now);
            last_idle_check = now;
        }
    }
}

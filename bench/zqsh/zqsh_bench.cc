// zqsh benchmark driver (run by zqsh.sh beside it):
//   zqsh_bench time N command...        median wall time of N runs, in ms
//   zqsh_bench echo DISPLAY             answers every client message (the
//                                       ping-pong peer); prints its window
//   zqsh_bench pingpong DISPLAY ECHO_WINDOW SECONDS   round trips per second
//   zqsh_bench requests DISPLAY ZQSH SECONDS          request operations per second
//   zqsh_bench fileread DISPLAY ZQSH FILE COUNT       MB/s through the file service
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/peers/zqsh_file_client.h"
#include "tests/peers/zqshd_peer.h"

// The environment handed to every child started by Spawn, so each command and each zqsh sees this
// process's own variables.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed steady-clock time in seconds as a double; the loops use it both as their deadline test
// and as the divisor of their rates.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The argument vector is taken by value so that data() yields the writable char pointers
// posix_spawnp wants; they stay valid until it returns. A failed spawn ends the whole driver with
// status 1.
pid_t Spawn(std::vector<std::string> argv) {
    std::vector<char*> p;
    for (auto& a : argv) p.push_back(a.data());
    p.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, p[0], nullptr, nullptr, p.data(), environ) != 0) {
        std::perror(p[0]);
        std::exit(1);
    }
    return pid;
}

int Reap(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// The median run: a run that the machine's other work held up does not
// move it.
int TimeRuns(int n, char** command) {
    std::vector<std::string> argv;
    for (char** c = command; *c; ++c) argv.emplace_back(*c);
    std::vector<double> ms;
    for (int i = 0; i < n; ++i) {
        auto start = Clock::now();
        // The measured time covers the spawn and the wait, so process start-up and exit are part
        // of each run.
        int status = Reap(Spawn(argv));
        ms.push_back(Seconds(start) * 1000);
        // Any run that is not a clean exit with status 0 ends the measurement with nothing
        // printed.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s failed\n", argv[0].c_str());
            return 1;
        }
    }
    // nth_element puts the (n/2)-th smallest value in place without a full sort. For n=5 this is
    // index 2, the true middle; for n=4 it is index 2, the upper middle, not an average.
    std::nth_element(ms.begin(), ms.begin() + n / 2, ms.end());
    std::printf("%.3f\n", ms[static_cast<std::size_t>(n / 2)]);
    return 0;
}

int Echo(const char* display) {
    Display* dpy = XOpenDisplay(display);
    if (!dpy) return 1;
    // An unmapped 1x1 window that exists only to receive client messages; its id is printed for
    // the pingpong side.
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    std::printf("%lu\n", w);
    // Flushed so a reader on a pipe gets the window id at once, not when the buffer fills.
    std::fflush(stdout);
    while (true) {
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type != ClientMessage) continue;
        // The sender's window travels in data.l[0]; the same event is sent back there, so each
        // round trip is one message each way.
        Window back = static_cast<Window>(event.xclient.data.l[0]);
        event.xclient.window = back;
        // With an empty event mask, X delivers the event to the client that created the
        // destination window.
        XSendEvent(dpy, back, False, 0, &event);
        XFlush(dpy);
    }
}

int PingPong(const char* display, Window echo, double seconds) {
    Display* dpy = XOpenDisplay(display);
    if (!dpy) return 1;
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    long n = 0;
    auto start = Clock::now();
    while (Seconds(start) < seconds) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = echo;
        // A predefined atom, so no XInternAtom round trip is needed; Echo never looks at the
        // message type.
        event.xclient.message_type = XA_CUT_BUFFER0;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(w);
        XSendEvent(dpy, echo, False, 0, &event);
        XFlush(dpy);
        // Other events are skipped until the reply arrives, so only one message is ever in flight.
        do {
            XNextEvent(dpy, &event);
        } while (event.type != ClientMessage);
        ++n;
    }
    // Divided by the real elapsed time, which can pass `seconds` by up to one round trip.
    std::printf("%.0f\n", n / Seconds(start));
    return 0;
}

struct Session {
    pid_t pid;
    zqshd::Session session;
};

// The zqsh path becomes argv[0] ahead of zqsh's own arguments; the call blocks until the fake
// daemon sees the session.
Session StartZqsh(zqshd::FakeDaemon& daemon, const char* zqsh, std::vector<std::string> args) {
    args.insert(args.begin(), zqsh);
    pid_t pid = Spawn(args);
    auto s = daemon.WaitForSession();
    if (!s) {
        std::fprintf(stderr, "zqsh did not start a session\n");
        std::exit(1);
    }
    return {pid, *s};
}

int Requests(const char* display, const char* zqsh, double seconds) {
    zqshd::FakeDaemon daemon(display);
    // The long sleep keeps the session alive for the whole measurement.
    Session s = StartZqsh(daemon, zqsh, {"sleep", "1000"});
    if (!daemon.WaitForControl(1)) return 1;
    long n = 0;
    auto start = Clock::now();
    while (Seconds(start) < seconds) {
        if (!daemon.Call(s.session.window, 1, {4})) return 1;
        ++n;
    }
    std::printf("%.0f\n", n / Seconds(start));
    // The exit message goes out before Reap, which would otherwise wait on zqsh while it runs the
    // sleep.
    daemon.SendExit(s.session.window, 0);
    Reap(s.pid);
    return 0;
}

int FileRead(const char* display, const char* zqsh, const char* file, int count) {
    zqshd::FakeDaemon daemon(display);
    Session s = StartZqsh(daemon, zqsh, {"-access", "zqsh", "sleep", "1000"});
    auto client = zqshfs::Client::Connect(static_cast<uint16_t>(*s.session.port));
    if (!client) return 1;
    auto open = client->Open(std::string("/C") + file, 0);
    if (!open || open->result != 0) return 1;
    // One request per block, each reply taken whole into one buffer, as a
    // terminal reading a file would.
    zqshfs::Bytes reply;
    double bytes = 0;
    // The clock starts after connecting and opening, so only the reads are timed.
    auto start = Clock::now();
    while (true) {
        // Each call asks for up to `count` bytes into the same reply buffer; a zero-byte reply
        // marks the end of the file.
        auto n = client->ReadInto(open->handle, count, reply);
        if (!n) return 1;
        if (*n == 0) break;
        bytes += static_cast<double>(*n);
    }
    // The rate is in megabytes of 1e6 bytes per second.
    std::printf("%.1f\n", bytes / Seconds(start) / 1e6);
    daemon.SendExit(s.session.window, 0);
    Reap(s.pid);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    // At least one command word is required; argv + 3 stays null-terminated as the TimeRuns loop
    // needs.
    if (mode == "time" && argc > 3) return TimeRuns(std::atoi(argv[2]), argv + 3);
    if (mode == "echo" && argc == 3) return Echo(argv[2]);
    if (mode == "pingpong" && argc == 5)
        return PingPong(argv[2], std::strtoul(argv[3], nullptr, 10), std::atof(argv[4]));
    if (mode == "requests" && argc == 5) return Requests(argv[2], argv[3], std::atof(argv[4]));
    if (mode == "fileread" && argc == 6) return FileRead(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    // Bad usage exits with 2, apart from the 1 that a failed run returns.
    std::fprintf(stderr, "usage: see the head of zqsh_bench.cc\n");
    return 2;
}

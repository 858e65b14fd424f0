// Two measurements on private Xvfb displays, each beside a Debian peer in
// the same run:
// - a 300 KB text selected in a text display (PRIMARY) and read by
//   `xclip -o`, beside `xclip -i` serving the same text (SECONDARY) to
//   `xclip -o`; both owners serve all along and every round times one
//   transfer of each, in alternating order, so that load on a shared machine
//   falls on both alike (goal: median ratio at most 1.0). The owners' work
//   per transfer is printed beside the times: requests, round trips and
//   processor time of ours, round trips, buffer writes and processor time of
//   xclip -i (counted by the preloaded round-trip counter and the kernel's
//   per-task run time);
// - a text display taking 10 MB of output in lines of 80 characters, read
//   from a file in 64 KB blocks, beside `xterm -e cat` of the same file
//   (goal: at most 0.5 of xterm's time).
// Arguments: the number of selection rounds (default 30), then "selection"
// or "output" to run only that measurement.
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/lib/timing.h"
#include "tests/support/process.h"
#include "tests/support/round_trip_hooks.h"
#include "tests/support/round_trips.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "toolkit/display/connection.h"
#include "toolkit/events/events_private.h"
#include "toolkit/object/object_private.h"
#include "toolkit/resources/resources.h"
#include "toolkit/selection/selection.h"
#include "toolkit/text_display/text_display.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using bench::ms_since;

// What the owner's side did during one transfer.
struct OwnerWork {
    long selection_requests = 0;
    double cpu_ms = 0;  // processor time spent handling events
};

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Processor time of a single-threaded process so far, in ms (-1 unknown).
double process_cpu_ms(pid_t pid) {
    std::ifstream stats("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = -1e6;
    stats >> ns;
    return ns / 1e6;
}

// Dispatches what the connection has queued; the processor time counts only
// when there was something to handle (the benchmark's own wakeups for the
// requestor's output are not the owner's work).
void pump(MLConnection* conn, OwnerWork* work = nullptr) {
    const double start = work ? thread_cpu_ms() : 0;
    bool handled = false;
    XEvent event;
    while (MLWaitForSomething(conn, MLWaitPoll, &event, nullptr, nullptr, nullptr, nullptr) & MLWaitXEvent) {
        if (work && event.type == SelectionRequest) ++work->selection_requests;
        _MLDispatchEvent(conn, &event);
        handled = true;
    }
    if (work && handled) work->cpu_ms += thread_cpu_ms() - start;
}

// Serves the connection's selections while `xclip -o` reads the selection
// named; returns the size of what it printed, or -1. xclip is started with
// posix_spawn, which shares the address space until the exec: after a fork
// every page the owner touches would first be copied, and the owner's side
// would be measured through faults of the benchmark's own making. The wait
// wakes on X input and on xclip's output, never on a timer.
long run_serving(MLConnection* conn, const char* selection, OwnerWork* work) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("xclip"), const_cast<char*>("-o"), const_cast<char*>("-selection"),
                    const_cast<char*>(selection), nullptr};
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, "xclip", &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    long size = started ? 0 : -1;
    std::vector<char> block(64 * 1024);
    pollfd fds[2] = {{ConnectionNumber(conn->display), POLLIN, 0}, {out[0], POLLIN, 0}};
    while (started) {
        XFlush(conn->display);
        fds[1].revents = 0;
        if (!XPending(conn->display) && poll(fds, 2, 10000) <= 0) {
            size = -1;
            break;
        }
        pump(conn, work);
        if (!(fds[1].revents & (POLLIN | POLLHUP))) continue;
        const ssize_t got = read(out[0], block.data(), block.size());
        if (got <= 0) break;
        size += got;
    }
    close(out[0]);
    int status = 0;
    if (started && (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)) size = -1;
    return size;
}

std::string text_of(size_t bytes, int line_length) {
    std::string text;
    text.reserve(bytes);
    for (long i = 0; text.size() < bytes; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        while (static_cast<int>(line.size()) < line_length - 1) line += static_cast<char>('a' + (line.size() + i) % 26);
        text += line + "\n";
    }
    text.resize(bytes);
    return text;
}

MLConnection* connect(const qortest::Xvfb& server) {
    MLConnection* conn = MLCreateConnection(server.display_name().c_str(), nullptr, "selbench", "QORbench", nullptr);
    if (!conn || !MLGetCommonResources(conn, 0, nullptr, 0) || !MLCommonSetup(conn, nullptr, 0)) {
        fprintf(stderr, "selections_bench: no toolkit connection\n");
        exit(1);
    }
    return conn;
}

struct Spread {
    double low, median, high;  // quartiles
};

Spread spread_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return {values[n / 4], values[n / 2], values[(3 * n) / 4]};
}

void selection_transfer(int rounds) {
    qortest::Xvfb server({1280, 1024, 24});
    setenv("DISPLAY", server.display_name().c_str(), 1);  // for the xclip requestors
    MLConnection* conn = connect(server);
    const std::string text = text_of(300 * 1024, 160);
    MLArg args[] = {{MLArgRows, 2000}, {MLArgColumns, 160}, {MLArgWidth, 0}, {MLArgHeight, 0}};
    auto* display = static_cast<MLTextDisplay*>(MLCreateTextDisplay(conn, nullptr, args, 4));
    _MLManageObject(display, 0);
    MLTextDisplayAddString(display, text.data(), static_cast<int>(text.size()));
    display->selection_start = 0;
    display->selection_end = display->cell_count;
    display->selection_length = display->cell_count;
    display->owns_selection =
        static_cast<int16_t>(MLOwnStringSelections(display, ml_text_display_convert, ml_text_display_lose));

    // xclip -i serves the same text as SECONDARY meanwhile, its round trips
    // and writes counted by the preloaded counter.
    qortest::TempDir dir;
    const std::string path = dir.write_file("text", text).string();
    qortest::PreloadedRoundTrips peer_counts;
    qortest::SpawnOptions serve_options;
    serve_options.argv = {"xclip", "-i", "-quiet", "-selection", "secondary", path};
    serve_options.env = peer_counts.env();
    serve_options.env.push_back(server.display_env());
    auto serving = qortest::Process::start(serve_options);
    if (!qortest::wait_until([&] { return XGetSelectionOwner(conn->display, XA_SECONDARY) != None; }, 10s)) {
        fprintf(stderr, "selections_bench: xclip -i did not take the selection\n");
        exit(1);
    }

    struct Transfer {
        double ms = 0;
        long size = 0;
        OwnerWork work;
        long requests = 0, round_trips = 0, writes = 0;
        double peer_cpu_ms = 0;
    };
    // Our side's requests and round trips are counted on its connection;
    // xclip's round trips and buffer writes by the counter inside it.
    auto ours = [&] {
        Transfer t;
        Display* x = conn->display;
        XFlush(x);
        const unsigned long first = NextRequest(x);
        std::atomic<long> trips{0};
        qortest::round_trip_hooks::count_into(&trips, XGetXCBConnection(x), first - 1);
        const auto start = Clock::now();
        t.size = run_serving(conn, "primary", &t.work);
        t.ms = ms_since(start);
        XFlush(x);
        qortest::round_trip_hooks::count_into(nullptr);
        t.requests = static_cast<long>(NextRequest(x) - first);
        t.round_trips = trips;
        return t;
    };
    auto peer = [&] {
        Transfer t;
        const long trips = peer_counts.count(), writes = peer_counts.writes();
        const double cpu = process_cpu_ms(serving->pid());
        const auto start = Clock::now();
        t.size = run_serving(conn, "secondary", nullptr);
        t.ms = ms_since(start);
        t.round_trips = peer_counts.count() - trips;
        t.writes = peer_counts.writes() - writes;
        t.peer_cpu_ms = process_cpu_ms(serving->pid()) - cpu;
        return t;
    };
    ours();  // warm both paths up once
    peer();
    std::vector<Transfer> our_runs, peer_runs;
    for (int i = 0; i < rounds; ++i) {
        // Alternating order: neither contender always runs on a machine the
        // other has just warmed or loaded.
        if (i % 2) {
            our_runs.push_back(ours());
            peer_runs.push_back(peer());
        } else {
            peer_runs.push_back(peer());
            our_runs.push_back(ours());
        }
        if (our_runs.back().size < static_cast<long>(text.size()) ||
            peer_runs.back().size != static_cast<long>(text.size())) {
            fprintf(stderr, "selections_bench: a transfer came short (%ld and %ld bytes)\n", our_runs.back().size,
                    peer_runs.back().size);
            exit(1);
        }
    }
    serving.reset();
    _MLDestroyObject(display, 1);
    MLDestroyConnection(conn);

    auto spread = [](const std::vector<Transfer>& runs, auto field) {
        std::vector<double> values;
        for (const Transfer& t : runs) values.push_back(static_cast<double>(field(t)));
        return spread_of(values);
    };
    std::vector<double> ratios, differences;
    for (int i = 0; i < rounds; ++i) {
        ratios.push_back(our_runs[i].ms / peer_runs[i].ms);
        differences.push_back(our_runs[i].ms - peer_runs[i].ms);
    }
    const Spread o = spread(our_runs, [](const Transfer& t) { return t.ms; });
    const Spread p = spread(peer_runs, [](const Transfer& t) { return t.ms; });
    const Spread r = spread_of(ratios), d = spread_of(differences);
    printf(
        "selection transfer of 300 KB to xclip -o, %d interleaved rounds (median, quartiles):\n"
        "  text display %.2f ms (%.2f-%.2f), %ld bytes\n"
        "  xclip -i     %.2f ms (%.2f-%.2f), %ld bytes\n"
        "  per round: ratio %.2f (%.2f-%.2f) (goal at most 1.0: %s), difference %+.2f ms (%+.2f to %+.2f)\n",
        rounds, o.median, o.low, o.high, our_runs.back().size, p.median, p.low, p.high, peer_runs.back().size, r.median,
        r.low, r.high, r.median <= 1.0 ? "met" : "NOT met", d.median, d.low, d.high);
    printf(
        "  owner per transfer (medians): text display %.0f selection requests, %.0f X requests, %.0f round trips, "
        "%.3f ms of processor time; xclip -i %.0f round trips, %.0f writes of its request buffer, "
        "%.3f ms of processor time\n",
        spread(our_runs, [](const Transfer& t) { return t.work.selection_requests; }).median,
        spread(our_runs, [](const Transfer& t) { return t.requests; }).median,
        spread(our_runs, [](const Transfer& t) { return t.round_trips; }).median,
        spread(our_runs, [](const Transfer& t) { return t.work.cpu_ms; }).median,
        spread(peer_runs, [](const Transfer& t) { return t.round_trips; }).median,
        spread(peer_runs, [](const Transfer& t) { return t.writes; }).median,
        spread(peer_runs, [](const Transfer& t) { return t.peer_cpu_ms; }).median);
}

void output_speed() {
    qortest::Xvfb server({1280, 1024, 24});
    qortest::TempDir dir;
    const std::string path = dir.write_file("output", text_of(10 * 1024 * 1024, 80)).string();

    MLConnection* conn = connect(server);
    MLArg args[] = {{MLArgWidth, 0}, {MLArgHeight, 0}};
    auto* display = static_cast<MLTextDisplay*>(MLCreateTextDisplay(conn, nullptr, args, 2));
    _MLManageObject(display, 1);
    qortest::wait_until(
        [&] {
            XSync(conn->display, False);
            pump(conn);
            return (display->flags & MLObjectExposed) != 0;
        },
        10s);
    auto start = Clock::now();
    FILE* file = fopen(path.c_str(), "r");
    std::vector<char> block(64 * 1024);
    for (size_t n; (n = fread(block.data(), 1, block.size(), file)) > 0;) {
        MLTextDisplayAddString(display, block.data(), static_cast<int>(n));
        pump(conn);
    }
    fclose(file);
    XSync(conn->display, False);
    const double ours = ms_since(start);
    _MLDestroyObject(display, 1);
    MLDestroyConnection(conn);

    qortest::SpawnOptions options;
    options.argv = {"xterm", "-geometry", "80x24", "-e", "cat", path};
    options.env = {server.display_env()};
    start = Clock::now();
    qortest::RunResult result = qortest::run(options, 300s);
    const double theirs = ms_since(start);
    const double ratio = ours / theirs;
    printf(
        "10 MB of output in 80-character lines: text display %.0f ms, xterm -e cat %.0f ms (status %d), "
        "ratio %.2f (goal at most 0.5: %s)\n",
        ours, theirs, result.exit_status, ratio, ratio <= 0.5 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    unsetenv("XENVIRONMENT");
    unsetenv("XAPPLRESDIR");
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const std::string only = argc > 2 ? argv[2] : "";
    if (only.empty() || only == "selection") selection_transfer(rounds);
    if (only.empty() || only == "output") output_speed();
    return 0;
}

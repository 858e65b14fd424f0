// Reading rc files of 500, 5,000 and 50,000 menus of 20 items each: the
// reader's time and the memory the store takes, each in a fresh process;
// then qorwm and mwm starting with the 5,000-menu file on a private Xvfb.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "bench/lib/rc_file.h"
#include "bench/lib/timing.h"
#include "launcher/parse.h"
#include "launcher/screens.h"
#include "tests/support/process.h"
#include "tests/support/wait.h"
#include "tests/support/xvfb.h"
#include "tests/wm/qorwm_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using bench::ms_since;

long resident_kb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Reading {
    double ms = -1;
    long kb = -1;
    long items = 0;
};

// Reads the file into a new store in a child process, so each run starts
// from the same memory.
Reading read_in_child(const std::string& path) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        LaunchScr = Scr = static_cast<LaunchScreen*>(std::calloc(1, sizeof(LaunchScreen)));
        const long before = resident_kb();
        const auto start = Clock::now();
        ParseLrc(path.c_str());
        Reading reading{ms_since(start), resident_kb() - before};
        for (const LaunchMenu* menu = LaunchScr->menus; menu; menu = menu->next) reading.items += menu->item_count;
        ssize_t written = write(pipe_fds[1], &reading, sizeof reading);
        _exit(written == sizeof reading ? 0 : 1);
    }
    close(pipe_fds[1]);
    Reading reading;
    if (read(pipe_fds[0], &reading, sizeof reading) != sizeof reading) reading = {};
    close(pipe_fds[0]);
    waitpid(child, nullptr, 0);
    return reading;
}

// The middle value; a failed run (-1) counts as the slowest.
double median(std::vector<double> values) {
    for (double& value : values)
        if (value < 0) value = std::numeric_limits<double>::infinity();
    const double middle = bench::median(values, -1);
    return std::isinf(middle) ? -1 : middle;
}

// Spawn to the root redirection taken (and, for qorwm, its own window up).
double start_ms(const std::vector<std::string>& argv, bool qorwm) {
    qortest::Xvfb server({1280, 1024, 24});
    auto watcher = server.open();
    qortest::TempDir home;
    qortest::SpawnOptions spawn;
    spawn.argv = argv;
    spawn.env = {server.display_env(), "HOME=" + home.path().string(), "XENVIRONMENT=/nonexistent"};
    const auto start = Clock::now();
    auto process = qortest::Process::start(spawn);
    const bool up = qortest::wait_until(
        [&] {
            return qorwm ? qorwm_test::running_wm_window(watcher.get()) != None &&
                               qorwm_test::root_redirect_taken(watcher.get())
                         : qorwm_test::root_redirect_taken(watcher.get());
        },
        300s, 1ms);
    return up ? ms_since(start) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(atoi(argv[1]), 1) : 5;
    qortest::TempDir dir;
    std::printf("rc reading: %d-run median, %d items per menu\n", runs, qorbench::kRcItemsPerMenu);
    std::printf("  %8s %10s %12s %12s %14s\n", "menus", "items", "ms", "kB", "ms per menu");
    constexpr int kSizes[] = {500, 5000, 50000};
    std::vector<std::string> paths;
    for (int menus : kSizes)
        paths.push_back(dir.write_file("rc" + std::to_string(menus), qorbench::rc_file_text(menus)).string());
    const std::string& path_5000 = paths[1];
    // Every run reads each file and starts both window managers, so the
    // figures compared come from the same moments of the machine.
    std::vector<std::vector<Reading>> readings(std::size(kSizes));
    std::vector<double> mwm_runs, qorwm_runs;
    for (int run = 0; run < runs; ++run) {
        for (size_t size = 0; size < std::size(kSizes); ++size) readings[size].push_back(read_in_child(paths[size]));
        mwm_runs.push_back(start_ms({"mwm", "-xrm", "Mwm*configFile: " + path_5000}, false));
        qorwm_runs.push_back(start_ms({QORWM_PATH, "-f", path_5000}, true));
    }
    double ms_5000 = -1, ms_50000 = -1;
    for (size_t size = 0; size < std::size(kSizes); ++size) {
        const int menus = kSizes[size];
        const Reading reading = bench::median_by(readings[size], [](const Reading& r) { return r.ms; });
        std::printf("  %8d %10ld %12.2f %12ld %14.5f\n", menus, reading.items, reading.ms, reading.kb,
                    reading.ms / menus);
        if (menus == 5000) ms_5000 = reading.ms;
        if (menus == 50000) ms_50000 = reading.ms;
    }
    if (ms_5000 > 0 && ms_50000 > 0)
        std::printf("  growth 50,000 / 5,000: %.2f  (goal <= 12: %s)\n", ms_50000 / ms_5000,
                    ms_50000 / ms_5000 <= 12 ? "met" : "NOT met");
    const double mwm = median(mwm_runs), qorwm = median(qorwm_runs);
    std::printf("start with the 5,000-menu file (spawn to managing), %d-run median:\n", runs);
    std::printf("  mwm   %10.1f ms\n  qorwm %10.1f ms (reads it in %.1f ms, then builds every menu)\n", mwm, qorwm,
                ms_5000);
    if (mwm > 0)
        std::printf("  reading / mwm start: %.3f  (goal < 1: %s)\n", ms_5000 / mwm, ms_5000 < mwm ? "met" : "NOT met");
    return 0;
}

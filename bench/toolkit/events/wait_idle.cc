// Idle cost of the toolkit's wait: one re-arming 500 ms timer and nothing
// else to do, for a fixed time on the display in $DISPLAY. Every return of
// select is counted (the wait's own select, seen through an interposed
// wrapper) together with the process's CPU time.
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/select.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "toolkit/display/connection.h"

namespace {

long wakeups = 0;
long timer_runs = 0;

int tick(MLConnection*, MLTimerRec*) {
    ++timer_runs;
    return 0;  // re-arm
}

double cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

}  // namespace

// Counts the wait's wake-ups; the real select does the work.
extern "C" int select(int nfds, fd_set* read_set, fd_set* write_set, fd_set* except_set, timeval* timeout) {
    using Select = int (*)(int, fd_set*, fd_set*, fd_set*, timeval*);
    static Select real = reinterpret_cast<Select>(dlsym(RTLD_NEXT, "select"));
    int n = real(nfds, read_set, write_set, except_set, timeout);
    ++wakeups;
    return n;
}

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? atof(argv[1]) : 20.0;
    const long interval_ms = 500;
    MLConnection* conn = MLCreateConnection(nullptr, nullptr, "waitbench", "QORbench", nullptr);
    if (!conn) {
        fprintf(stderr, "wait_idle: cannot open the display\n");
        return 1;
    }
    MLAddTimer(conn, nullptr, interval_ms, tick);
    XEvent event;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    const double cpu_start = cpu_ms();
    wakeups = timer_runs = 0;
    while (std::chrono::steady_clock::now() < end)
        MLWaitForSomething(conn, 0, &event, nullptr, nullptr, nullptr, nullptr);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpu_ms() - cpu_start;
    MLDestroyConnection(conn);

    const double per_minute = 60.0 / elapsed;
    const double timer_rate = 60000.0 / interval_ms;  // the timer's own 120 per minute
    printf("idle wait, one %ld ms timer, %.1f s:\n", interval_ms, elapsed);
    printf("  wake-ups per minute      %8.1f\n", wakeups * per_minute);
    printf("  timer runs per minute    %8.1f\n", timer_runs * per_minute);
    printf("  CPU ms per minute        %8.2f\n", cpu * per_minute);
    printf("  wake-ups / timer's own   %8.3f  (goal 1.000)\n", wakeups * per_minute / timer_rate);
    return 0;
}

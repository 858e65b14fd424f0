// The window managers the benchmarks run side by side on a private Xvfb,
// how one is brought up and taken down again between measurements, and
// what its process holds in memory.
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "bench/lib/proc_figures.h"
#include "bench/lib/timing.h"
#include "tests/wm/qorwm_session.h"

namespace wm_bench {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using bench::median;

struct Contender {
    std::string name;
    std::vector<std::string> argv;
    bool has_own_window;  // ready only once its own window is published
};

// qorwm, twm and mwm as they start; twm with an rc file written into `home`
// that places windows at once and never grabs the server.
inline std::vector<Contender> contenders(const qortest::TempDir& home) {
    const auto twmrc = home.write_file("twmrc", "RandomPlacement\nNoGrabServer\n");
    return {
        {"qorwm", {QORWM_PATH}, true},
        {"twm", {"twm", "-f", twmrc.string()}, false},
        {"mwm", {"mwm"}, false},
    };
}

// Starts the window manager and waits until it holds the root and its event
// loop serves a map request; *ms gets the time taken, or -1 when it never
// got there. `env` adds to its environment.
inline std::unique_ptr<qortest::Process> start_until_ready(const qortest::Xvfb& server, Display* display,
                                                           const Contender& who, const std::string& home, double* ms,
                                                           const std::vector<std::string>& env = {}) {
    using namespace qorwm_test;
    qortest::SpawnOptions spawn;
    spawn.argv = who.argv;
    spawn.env = {server.display_env(), "HOME=" + home};
    spawn.env.insert(spawn.env.end(), env.begin(), env.end());
    auto start = Clock::now();
    auto wm = qortest::Process::start(spawn);
    bool ready = qortest::wait_until(
        [&] { return root_redirect_taken(display) && (!who.has_own_window || running_wm_window(display)); }, 30s, 1ms);
    ready = ready && map_request_served(display, 20s, 1ms);
    *ms = ready ? std::chrono::duration<double, std::milli>(Clock::now() - start).count() : -1;
    return wm;
}

// Ends the window manager and waits until the root is free again.
inline void stop(std::unique_ptr<qortest::Process> wm, Display* display) {
    wm->send_signal(SIGTERM);
    if (!wm->wait_exit(10s)) wm->send_signal(SIGKILL);
    wm->wait_exit(10s);
    qortest::wait_until([&] { return !qorwm_test::root_redirect_taken(display); }, 10s, 1ms);
}

using qortest::proc_kb;

// The processor time a process's main thread has used so far, in
// milliseconds (the scheduler's own count, to the nanosecond): all of it
// for the managers and Xvfb, which run in one thread.
inline std::optional<double> cpu_ms(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    if (!(in >> ns)) return std::nullopt;
    return ns / 1e6;
}

}  // namespace wm_bench

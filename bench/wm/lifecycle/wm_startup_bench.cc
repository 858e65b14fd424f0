// Start-up time of window managers on an empty private Xvfb: from starting
// the program until it holds substructure redirection on the root and its
// event loop serves a map request (for qorwm also: its own window is up,
// which it publishes just before its start-up marker). Runs are interleaved
// and repeated; medians are printed with the ratios qorwm/twm and qorwm/mwm.
#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/lib/wm_contenders.h"

namespace {

using namespace wm_bench;

// Milliseconds to ready, or a negative value when it never got there.
double time_startup(const qortest::Xvfb& server, Display* display, const Contender& who, const std::string& home) {
    double ms = -1;
    stop(start_until_ready(server, display, who, home, &ms), display);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    qortest::TempDir home;
    qortest::Xvfb server;
    qortest::DisplayPtr display = server.open();

    std::vector<Contender> contenders = wm_bench::contenders(home);
    std::map<std::string, std::vector<double>> times;
    for (int round = 0; round < repetitions; ++round)
        for (auto& who : contenders) {
            double ms = time_startup(server, display.get(), who, home.path().string());
            if (ms < 0) {
                std::fprintf(stderr, "wm_startup: %s did not come up\n", who.name.c_str());
                return 1;
            }
            times[who.name].push_back(ms);
        }

    std::printf("window manager start-up to a served map request, median of %d runs\n", repetitions);
    for (auto& who : contenders) std::printf("  %-6s %8.1f ms\n", who.name.c_str(), median(times[who.name]));
    double qor = median(times["qorwm"]);
    std::printf("  ratio qorwm/twm: %.2f\n", qor / median(times["twm"]));
    std::printf("  ratio qorwm/mwm: %.2f\n", qor / median(times["mwm"]));
    return 0;
}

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

#include "tests/wm/qorwm_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using namespace qorwm_test;

struct Contender {
    std::string name;
    std::vector<std::string> argv;
    bool has_own_window;
};

// Milliseconds to ready, or a negative value when it never got there.
double time_startup(const qortest::Xvfb& server, Display* display, const Contender& who,
                    const std::string& home)
{
    qortest::SpawnOptions spawn;
    spawn.argv = who.argv;
    spawn.env = {server.display_env(), "HOME=" + home};
    auto start = Clock::now();
    auto wm = qortest::Process::start(spawn);
    bool ready = qortest::wait_until(
        [&] { return root_redirect_taken(display) && (!who.has_own_window || running_wm_window(display)); }, 30s, 1ms);
    ready = ready && map_request_served(display, 20s, 1ms);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    wm->send_signal(SIGTERM);
    if (!wm->wait_exit(10s)) wm->send_signal(SIGKILL);
    wm->wait_exit(10s);
    qortest::wait_until([&] { return !root_redirect_taken(display); }, 10s, 1ms);
    return ready ? ms : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv)
{
    int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    qortest::TempDir home;
    auto twmrc = home.write_file("twmrc", "RandomPlacement\nNoGrabServer\n");
    qortest::Xvfb server;
    qortest::DisplayPtr display = server.open();

    std::vector<Contender> contenders = {
        {"qorwm", {QORWM_PATH}, true},
        {"twm", {"twm", "-f", twmrc.string()}, false},
        {"mwm", {"mwm"}, false},
    };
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

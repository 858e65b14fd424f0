// What a window manager costs the X server once it is up on an empty
// private Xvfb: the windows, pixmaps, GCs, fonts, cursors and colormaps its
// client holds (X-Resource extension), and the time from starting it until
// its event loop serves a map request. Runs are interleaved and repeated;
// medians are printed with the ratios qorwm/twm and qorwm/mwm.
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/lib/wm_contenders.h"

namespace {

using namespace wm_bench;

// Row names for the table; they are matched against the server's resource type atom names, so a
// kind a manager holds none of counts as 0 rather than going missing.
const char* const kKinds[] = {"WINDOW", "PIXMAP", "GC", "FONT", "CURSOR", "COLORMAP"};

// `ms` stays -1 when the manager never became ready; `counts` is keyed by resource type name.
struct Sample {
    double ms = -1;
    std::map<std::string, double> counts;
};

// Each client is known by its resource base; on a failed query the set is empty.
std::set<XID> client_bases(Display* display) {
    int count = 0;
    XResClient* clients = nullptr;
    std::set<XID> bases;
    if (XResQueryClients(display, &count, &clients)) {
        for (int i = 0; i < count; ++i) bases.insert(clients[i].resource_base);
        XFree(clients);
    }
    return bases;
}

// Resources of every client that was not there before the window manager.
std::map<std::string, double> new_client_resources(Display* display, const std::set<XID>& before) {
    std::map<std::string, double> counts;
    for (XID base : client_bases(display)) {
        // Clients present before the start are skipped, so whatever new clients remain, the
        // manager's and any other it brings, are summed together.
        if (before.count(base)) continue;
        int count = 0;
        XResType* types = nullptr;
        // A client whose query fails adds nothing to the counts.
        if (!XResQueryClientResources(display, base, &count, &types)) continue;
        for (int i = 0; i < count; ++i) {
            char* name = XGetAtomName(display, types[i].resource_type);
            if (name) {
                counts[name] += types[i].count;
                XFree(name);
            }
        }
        XFree(types);
    }
    return counts;
}

// Resources are read only once the manager is ready, while it is still running; it is stopped in
// either case.
Sample measure(const qortest::Xvfb& server, Display* display, const Contender& who, const std::string& home) {
    Sample sample;
    std::set<XID> before = client_bases(display);
    double ms = -1;
    auto wm = start_until_ready(server, display, who, home, &ms);
    if (ms >= 0) {
        sample.ms = ms;
        sample.counts = new_client_resources(display, before);
    }
    stop(std::move(wm), display);
    return sample;
}

// Yields 0 instead of dividing when the other figure is not positive: 3 fonts against 0 prints
// 0.00.
double ratio(double ours, double theirs) { return theirs > 0 ? ours / theirs : 0; }

}  // namespace

int main(int argc, char** argv) {
    int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    qortest::TempDir home;
    qortest::Xvfb server;
    qortest::DisplayPtr display = server.open();
    int event_base = 0, error_base = 0;
    // Without X-Resource no counts can be taken, so the run stops before starting any manager.
    if (!XResQueryExtension(display.get(), &event_base, &error_base)) {
        std::fprintf(stderr, "wm_resources: the server has no X-Resource extension\n");
        return 1;
    }

    std::vector<Contender> contenders = wm_bench::contenders(home);
    std::map<std::string, std::vector<Sample>> samples;
    // Contenders take turns within each round, so drift in the server's load falls on all of them
    // alike.
    for (int round = 0; round < repetitions; ++round)
        for (auto& who : contenders) {
            Sample sample = measure(server, display.get(), who, home.path().string());
            if (sample.ms < 0) {
                std::fprintf(stderr, "wm_resources: %s did not come up\n", who.name.c_str());
                return 1;
            }
            samples[who.name].push_back(sample);
        }

    // An empty kind selects the start time; otherwise a sample lacking that kind contributes 0 to
    // the median.
    auto median_of = [&](const std::string& name, const std::string& kind) {
        std::vector<double> values;
        for (auto& sample : samples[name])
            values.push_back(kind.empty() ? sample.ms : (sample.counts.count(kind) ? sample.counts.at(kind) : 0));
        return median(values);
    };
    std::printf("window manager on an empty screen, median of %d runs\n", repetitions);
    std::printf("  %-10s %9s %9s %9s %13s %13s\n", "", "qorwm", "twm", "mwm", "qorwm/twm", "qorwm/mwm");
    std::vector<std::string> rows(std::begin(kKinds), std::end(kKinds));
    // The empty entry becomes the start-time row, printed last.
    rows.push_back("");
    for (auto& kind : rows) {
        double q = median_of("qorwm", kind), t = median_of("twm", kind), m = median_of("mwm", kind);
        std::printf("  %-10s %9.1f %9.1f %9.1f %13.2f %13.2f\n", kind.empty() ? "start (ms)" : kind.c_str(), q, t, m,
                    ratio(q, t), ratio(q, m));
    }
    return 0;
}

// What framing costs a window manager, side by side with twm and mwm, each
// on a fresh private Xvfb of the same size:
//   adopt   time from starting the manager with 200 mapped top-level windows
//           until all 200 are reparented;
//   map     median time from XMapWindow to the client's MapNotify after its
//           ReparentNotify, over 200 windows mapped one after another;
//   churn   median time of one window's whole life, over 200 windows made
//           one after another: created and mapped until framed as for map,
//           then destroyed until the manager has destroyed its frame (the
//           look-up of which root child that is stays out of the time);
//   VmRSS   the manager's resident memory once those 200 are framed;
//   per-window requests (all, core) and replies of the manager's client
//           while 50 more windows are mapped, counted through RECORD,
//           including the one configure request at the end that shows the
//           manager has caught up; and its round trips over the same
//           windows (the times it waited for replies to requests sent
//           after its last wait), counted inside it by a preloaded counter;
//   per adopted window, the same requests and round trips: those of a
//           start with 200 mapped windows until all are framed and the
//           manager has caught up, less those of a start on an empty
//           screen, in runs of their own that are not timed.
// A manager that does not frame within a measure's deadline is reported as
// "not framed" and left out of the rounds that follow. Rounds interleave the
// managers; medians are printed with the ratios qorwm/twm and qorwm/mwm and
// whether qorwm meets its goals (at most 0.6 of twm's time at adopting,
// mapping and churning, no more memory than twm).
#include <X11/Xlib.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bench/lib/bench_clients.h"
#include "bench/lib/bench_figures.h"
#include "bench/lib/request_recorder.h"
#include "bench/lib/wm_contenders.h"
#include "tests/support/round_trips.h"

namespace {

using namespace wm_bench;
using frames_bench::Clock;

constexpr int kWindows = 200;
constexpr int kRecordedWindows = 50;
constexpr auto kAdoptDeadline = 20s;
constexpr auto kMapDeadline = 5s;
const qortest::ScreenSpec kScreen{1280, 1024, 24};

struct Measures {
    std::optional<double> adopt_ms, map_ms, churn_ms, rss_kib, requests, core_requests, replies, round_trips;
    std::optional<double> adopt_requests, adopt_core_requests, adopt_replies, adopt_round_trips;
};

// Maps `windows` client windows before any manager runs; returns them.
std::set<Window> show_windows(Display* display, int windows) {
    std::set<Window> shown;
    for (int i = 0; i < windows; ++i) shown.insert(frames_bench::make_client(display, i, true));
    drain(display);
    return shown;
}

// Starts the manager on a screen that already shows kWindows windows.
std::optional<double> time_adoption(const Contender& who, const std::string& home) {
    qortest::Xvfb server(kScreen);
    qortest::DisplayPtr display = server.open();
    std::set<Window> pending = show_windows(display.get(), kWindows);

    qortest::SpawnOptions spawn;
    spawn.argv = who.argv;
    spawn.env = {server.display_env(), "HOME=" + home};
    auto start = Clock::now();
    auto wm = qortest::Process::start(spawn);
    // qorwm publishes its own window under the same server grab in which it
    // adopts; once that is seen, every reparenting it will do has been done.
    auto adopted_all_it_will = [&] { return who.has_own_window && qorwm_test::running_wm_window(display.get()); };
    bool framed = frames_bench::wait_reparented(display.get(), pending, start + kAdoptDeadline, adopted_all_it_will);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    stop(std::move(wm), display.get());
    if (!framed) return std::nullopt;
    return ms;
}

// Maps kWindows windows one after another, then kRecordedWindows more
// while the manager's requests are recorded.
Measures time_mapping(const Contender& who, const std::string& home) {
    Measures measures;
    qortest::Xvfb server(kScreen);
    qortest::DisplayPtr display = server.open();
    frames_bench::RequestRecorder recorder(server.display_name());
    qortest::PreloadedRoundTrips trips;
    double ready_ms = -1;
    auto wm = start_until_ready(server, display.get(), who, home, &ready_ms, trips.env());
    if (ready_ms < 0) {
        std::fprintf(stderr, "wm_frames: %s did not come up\n", who.name.c_str());
        stop(std::move(wm), display.get());
        return measures;
    }
    std::vector<double> times;
    Window frame = None;  // a window of the manager's: names its client to RECORD
    for (int i = 0; i < kWindows; ++i) {
        double ms = frames_bench::map_until_framed(display.get(), i, kMapDeadline, &frame);
        if (ms < 0) break;
        times.push_back(ms);
    }
    if (static_cast<int>(times.size()) == kWindows) {
        measures.map_ms = median(times);
        measures.rss_kib = proc_kb(wm->pid(), "status", {"VmRSS"});
        if (frames_bench::window_manager_served(display.get(), kMapDeadline) && recorder.start(frame)) {
            const long trips_before = trips.count();
            int framed = 0;
            for (; framed < kRecordedWindows; ++framed) {
                if (frames_bench::map_until_framed(display.get(), kWindows + framed, kMapDeadline) < 0) break;
                recorder.pump();
            }
            // Whatever the last window set off is recorded before the count ends.
            bool settled = frames_bench::window_manager_served(display.get(), kMapDeadline);
            const long trips_taken = trips.count() - trips_before;
            frames_bench::RequestCounts counts = recorder.stop();
            if (framed == kRecordedWindows && settled) {
                measures.requests = static_cast<double>(counts.requests) / kRecordedWindows;
                measures.core_requests = static_cast<double>(counts.core_requests) / kRecordedWindows;
                measures.replies = static_cast<double>(counts.replies) / kRecordedWindows;
                measures.round_trips = static_cast<double>(trips_taken) / kRecordedWindows;
            }
        } else {
            std::fprintf(stderr, "wm_frames: requests of %s could not be recorded\n", who.name.c_str());
        }
    }
    stop(std::move(wm), display.get());
    return measures;
}

struct Totals {
    long requests = 0, core_requests = 0, replies = 0, round_trips = 0;
};

// The requests and round trips of the manager's start on a screen that
// shows `windows` windows, until it has framed them all and served a
// configure request after; none when it did not get there.
std::optional<Totals> count_start(const Contender& who, const std::string& home, int windows) {
    qortest::Xvfb server(kScreen);
    qortest::DisplayPtr display = server.open();
    std::set<Window> pending = show_windows(display.get(), windows);
    frames_bench::RequestRecorder recorder(server.display_name());
    // The manager's connection is the only one made from here on.
    if (!recorder.start(XRecordFutureClients)) return std::nullopt;
    qortest::PreloadedRoundTrips trips;
    // What is recorded is taken in all along: a manager that grabs the
    // server while the benchmark waits on it for an answer must not find
    // the server stalled on the recording.
    std::atomic<bool> recording{true};
    std::thread pump([&] {
        while (recording) {
            recorder.pump();
            std::this_thread::sleep_for(1ms);
        }
    });
    // Its readiness check (a map request served) costs both starts the
    // same, and drops out of the difference count_adoption takes.
    double ready_ms = -1;
    auto wm = start_until_ready(server, display.get(), who, home, &ready_ms, trips.env());
    // qorwm is ready once it shows its own window, which it publishes under
    // the server grab in which it adopts: nothing more will be reparented.
    auto adopted_all_it_will = [&] { return who.has_own_window; };
    bool framed =
        ready_ms >= 0 &&
        frames_bench::wait_reparented(display.get(), pending, Clock::now() + kAdoptDeadline, adopted_all_it_will) &&
        frames_bench::window_manager_served(display.get(), kMapDeadline);
    Totals totals;
    totals.round_trips = trips.count();
    recording = false;
    pump.join();
    frames_bench::RequestCounts counts = recorder.stop();
    stop(std::move(wm), display.get());
    if (!framed) return std::nullopt;
    totals.requests = counts.requests;
    totals.core_requests = counts.core_requests;
    totals.replies = counts.replies;
    return totals;
}

// Requests and round trips per adopted window: a start with kWindows
// windows less a start with none.
void count_adoption(const Contender& who, const std::string& home, Measures* measures) {
    std::optional<Totals> full = count_start(who, home, kWindows);
    std::optional<Totals> empty = full ? count_start(who, home, 0) : std::nullopt;
    if (!full || !empty) {
        std::fprintf(stderr, "wm_frames: adoption by %s could not be counted\n", who.name.c_str());
        return;
    }
    auto per_window = [](long all, long base) { return static_cast<double>(all - base) / kWindows; };
    measures->adopt_requests = per_window(full->requests, empty->requests);
    measures->adopt_core_requests = per_window(full->core_requests, empty->core_requests);
    measures->adopt_replies = per_window(full->replies, empty->replies);
    measures->adopt_round_trips = per_window(full->round_trips, empty->round_trips);
}

// Makes, maps and destroys kWindows windows one after another, each waited
// on until framed and then until its frame is gone; the median time of one
// window's life, none when a window was not framed or not let go.
std::optional<double> time_churn(const Contender& who, const std::string& home) {
    qortest::Xvfb server(kScreen);
    qortest::DisplayPtr display = server.open();
    Display* d = display.get();
    double ready_ms = -1;
    auto wm = start_until_ready(server, d, who, home, &ready_ms);
    if (ready_ms < 0) {
        std::fprintf(stderr, "wm_frames: %s did not come up\n", who.name.c_str());
        stop(std::move(wm), d);
        return std::nullopt;
    }
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    drain(d);
    std::vector<double> times;
    for (int i = 0; i < kWindows; ++i) {
        const auto start = Clock::now();
        const Window window = frames_bench::make_client(d, i, true);
        XFlush(d);
        if (!frames_bench::wait_framed(d, window, start + kMapDeadline)) break;
        const double framing_ms = ms_since(start);
        const Window frame = frames_bench::top_level_of(d, window);
        if (frame == None || frame == window) break;
        const auto destroyed = Clock::now();
        if (!frames_bench::destroy_until_released(d, window, frame, destroyed + kMapDeadline)) break;
        times.push_back(framing_ms + ms_since(destroyed));
    }
    stop(std::move(wm), d);
    if (static_cast<int>(times.size()) != kWindows) return std::nullopt;
    return median(times);
}

using Column = std::vector<std::optional<double>>;  // one value per round

// A manager that missed a round has no figure: it did not frame.
constexpr const char* kMissing = "not framed";
constexpr const char* kPeerMissing = "peer did not frame";

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    qortest::TempDir home;
    std::vector<Contender> contenders = wm_bench::contenders(home);

    enum Row { kAdopt, kMap, kChurn, kRss };
    const char* const kRows[] = {"adopt 200 (ms)",        "map to framed (ms)",     "churn per window (ms)",
                                 "VmRSS after 200 (KiB)", "requests per window",    "core requests per window",
                                 "replies per window",    "round trips per window", "adopt: requests per window",
                                 "adopt: core requests",  "adopt: replies",         "adopt: round trips"};
    std::map<std::string, std::vector<Column>> results;
    std::set<std::string> gave_up;
    for (auto& who : contenders) results[who.name].resize(std::size(kRows));
    for (int round = 0; round < rounds; ++round)
        for (auto& who : contenders) {
            if (gave_up.count(who.name)) continue;
            auto adopt = time_adoption(who, home.path().string());
            Measures measures = time_mapping(who, home.path().string());
            measures.adopt_ms = adopt;
            measures.churn_ms = time_churn(who, home.path().string());
            count_adoption(who, home.path().string(), &measures);
            std::optional<double> row[] = {measures.adopt_ms,       measures.map_ms,
                                           measures.churn_ms,       measures.rss_kib,
                                           measures.requests,       measures.core_requests,
                                           measures.replies,        measures.round_trips,
                                           measures.adopt_requests, measures.adopt_core_requests,
                                           measures.adopt_replies,  measures.adopt_round_trips};
            auto& columns = results[who.name];
            for (size_t i = 0; i < std::size(kRows); ++i) columns[i].push_back(row[i]);
            // One miss decides it: the later rounds would only wait out their deadlines.
            if (!adopt && !measures.map_ms) gave_up.insert(who.name);
        }

    std::printf("framing %d windows, median of %d rounds, each manager on a fresh %dx%d Xvfb\n", kWindows, rounds,
                kScreen.width, kScreen.height);
    std::printf("  %-26s %11s %11s %11s %11s %11s\n", "", "qorwm", "twm", "mwm", "qorwm/twm", "qorwm/mwm");
    std::map<std::string, std::vector<std::optional<double>>> medians;
    for (auto& who : contenders)
        for (auto& column : results[who.name]) medians[who.name].push_back(median_of(column));
    for (size_t i = 0; i < std::size(kRows); ++i) {
        auto q = medians["qorwm"][i], t = medians["twm"][i], m = medians["mwm"][i];
        std::printf("  %-26s %11s %11s %11s %11s %11s\n", kRows[i], cell(q, kMissing).c_str(),
                    cell(t, kMissing).c_str(), cell(m, kMissing).c_str(), cell(ratio(q, t), kMissing).c_str(),
                    cell(ratio(q, m), kMissing).c_str());
    }
    std::printf("goals\n");
    auto against = [&](Row row, const char* peer, double factor) {
        return goal(medians["qorwm"][row], medians[peer][row], factor, kMissing, kPeerMissing);
    };
    std::printf("  adopt 200: qorwm at most 0.6 of twm: %s\n", against(kAdopt, "twm", 0.6).c_str());
    std::printf("  map to framed: qorwm at most 0.6 of twm: %s\n", against(kMap, "twm", 0.6).c_str());
    std::printf("  churn: qorwm at most 0.6 of twm: %s\n", against(kChurn, "twm", 0.6).c_str());
    std::printf("  VmRSS after 200: qorwm no more than twm: %s\n", against(kRss, "twm", 1.0).c_str());
    return 0;
}

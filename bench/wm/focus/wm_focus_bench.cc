// How fast a window manager moves the keyboard focus, side by side on fresh
// private Xvfb displays of the same size. 20 client windows lie in a grid;
// 200 times the focus is moved to another of them:
//   click    an XTest click in the window, until the window has the input
//            focus and its frame is the highest mapped child of the root
//            (qorwm and mwm, each with its default click policy, and the
//            floor: wm_floor, which does nothing but the focus change);
//   pointer  an XTest motion into the window, until it has the input focus
//            (qorwm -kf pointer, twm, mwm with keyboardFocusPolicy pointer,
//            and the floor: wm_floor -pointer, which only gives the focus).
// A change is complete when a connection of its own sees the FocusIn on the
// client and the frame's restacking among the root's children (events, no
// polling: the same for every manager); the server's own answer is checked
// after each change, outside the timing. The median latency is printed with
// the lowest and highest round's, the manager's requests per change (RECORD)
// and its round trips per change (waits for replies, counted inside it by
// the preloaded counter), both from a second, untimed pass, and the ratios
// to the peers and the goals (click: at most 0.8 of mwm and 1.3 times the
// floor; pointer: at most 0.8 of twm and of mwm, and 1.3 times the floor).
// Arguments: rounds (5), and a text that the runs to make contain (all).
// With QOR_FOCUS_BENCH_TRACE=file, each change's times in microseconds from
// the XTest input (sent, focus seen, top seen, complete) go to that file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/lib/bench_clients.h"
#include "bench/lib/bench_figures.h"
#include "bench/lib/request_recorder.h"
#include "bench/lib/wm_contenders.h"
#include "bench/wm/focus/focus_watch.h"
#include "tests/support/round_trips.h"

namespace {

using namespace wm_bench;
using frames_bench::Clock;
using frames_bench::top_level_of;

constexpr int kWindows = 20;
constexpr int kChanges = 200;
constexpr auto kChangeDeadline = 5s;
const qortest::ScreenSpec kScreen{1280, 1024, 24};

struct Run {
    std::string label;
    Contender who;
    bool click;
};

struct Measures {
    std::optional<double> latency_ms, requests, round_trips;
};

// A 160x100 window in cell `index` of a 5 x 4 grid, so no two overlap.
Window make_window(Display* display, int index) {
    const int x = 40 + (index % 5) * 250, y = 40 + (index / 5) * 240;
    Window window = frames_bench::make_client_at(display, x, y, "focus bench " + std::to_string(index), false);
    XWMHints wm_hints{};
    wm_hints.flags = InputHint;
    wm_hints.input = True;
    XSetWMHints(display, window, &wm_hints);
    return window;
}

bool highest_mapped_is(Display* display, Window frame) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = count; i-- > 0;) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
            found = children[i] == frame;
            break;
        }
    }
    if (children) XFree(children);
    return found;
}

Window input_focus(Display* display) {
    Window focus = None;
    int revert;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

// Microseconds since `start`, for the trace.
long micros_since(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
}

Measures measure(const Run& run, const std::string& home, std::FILE* trace) {
    Measures measures;
    qortest::Xvfb server(kScreen);
    qortest::DisplayPtr display = server.open();
    qortest::DisplayPtr input = server.open();
    qortest::DisplayPtr watching = server.open();
    frames_bench::RequestRecorder recorder(server.display_name());
    double ready_ms = -1;
    qortest::PreloadedRoundTrips trips;
    auto wm = start_until_ready(server, display.get(), run.who, home, &ready_ms, trips.env());
    if (ready_ms < 0) {
        std::fprintf(stderr, "wm_focus: %s did not come up\n", run.label.c_str());
        stop(std::move(wm), display.get());
        return measures;
    }
    std::vector<Window> windows, frames;
    for (int i = 0; i < kWindows; ++i) {
        Window window = make_window(display.get(), i);
        windows.push_back(window);
        XMapWindow(display.get(), window);
    }
    // Every window framed and shown.
    bool all = qortest::wait_until(
        [&] {
            for (Window window : windows) {
                XWindowAttributes attributes;
                if (!XGetWindowAttributes(display.get(), window, &attributes) || attributes.map_state != IsViewable ||
                    top_level_of(display.get(), window) == window)
                    return false;
            }
            return true;
        },
        20s);
    if (!all) {
        std::fprintf(stderr, "wm_focus: %s did not frame the windows\n", run.label.c_str());
        stop(std::move(wm), display.get());
        return measures;
    }
    // Where each change points: the middle of the window, in root
    // coordinates, read before any change is timed (nothing moves them).
    std::vector<std::pair<int, int>> points;
    for (Window window : windows) {
        frames.push_back(top_level_of(display.get(), window));
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display.get(), window, DefaultRootWindow(display.get()), 80, 50, &x, &y, &child);
        points.emplace_back(x, y);
    }

    auto move_into = [&](int index) {
        XTestFakeMotionEvent(input.get(), DefaultScreen(input.get()), points[index].first, points[index].second,
                             CurrentTime);
        if (run.click) {
            XTestFakeButtonEvent(input.get(), Button1, True, CurrentTime);
            XTestFakeButtonEvent(input.get(), Button1, False, CurrentTime);
        }
        XFlush(input.get());
    };
    // What the server says, asked: used only outside the timed part.
    auto done = [&](int index) {
        return input_focus(display.get()) == windows[index] &&
               (!run.click || highest_mapped_is(display.get(), frames[index]));
    };
    // A first change, so that the timing starts from a focused window.
    move_into(0);
    if (!qortest::wait_until([&] { return done(0); }, kChangeDeadline, 1ms)) {
        std::fprintf(stderr, "wm_focus: %s did not give the focus\n", run.label.c_str());
        stop(std::move(wm), display.get());
        return measures;
    }
    // Timed pass: a change is complete when the events of the watching
    // connection show the client focused and (click) its frame on top.
    focus_bench::FocusWatch watch(watching.get(), windows);
    std::vector<double> times;
    int current = 0;
    for (int change = 0; change < kChanges; ++change) {
        const int next = (current + 7) % kWindows;
        auto start = Clock::now();
        const auto deadline = start + kChangeDeadline;
        move_into(next);
        const long sent_us = trace ? micros_since(start) : 0;
        long focus_us = -1, top_us = -1;
        bool complete = false;
        while (!complete) {
            if (!watch.wait_events(deadline)) break;
            if (trace && focus_us < 0 && watch.focused() == windows[next]) focus_us = micros_since(start);
            if (trace && top_us < 0 && watch.top_mapped() == frames[next]) top_us = micros_since(start);
            complete = watch.focused() == windows[next] && (!run.click || watch.top_mapped() == frames[next]);
        }
        if (!complete) break;
        times.push_back(ms_since(start));
        if (trace)
            std::fprintf(trace, "%s\t%d\t%ld\t%ld\t%ld\t%ld\n", run.label.c_str(), change, sent_us, focus_us, top_us,
                         micros_since(start));
        if (!done(next)) {
            std::fprintf(stderr, "wm_focus: %s: the events and the server disagree after change %d\n",
                         run.label.c_str(), change);
            times.pop_back();
            break;
        }
        current = next;
    }
    // Counting pass, untimed: the same changes once more with the
    // manager's requests recorded and its waits for replies counted.
    std::optional<double> requests, round_trips;
    if (static_cast<int>(times.size()) == kChanges && recorder.start(frames[current])) {
        const long trips_before = trips.count();
        int counted = 0;
        for (; counted < kChanges; ++counted) {
            const int next = (current + 7) % kWindows;
            move_into(next);
            if (!qortest::wait_until([&] { return done(next); }, kChangeDeadline, 0ms)) break;
            recorder.pump();
            current = next;
        }
        frames_bench::window_manager_served(display.get(), kChangeDeadline);
        const frames_bench::RequestCounts counts = recorder.stop();
        if (counted == kChanges) {
            requests = static_cast<double>(counts.requests) / kChanges;
            round_trips = static_cast<double>(trips.count() - trips_before) / kChanges;
        }
    }
    if (static_cast<int>(times.size()) == kChanges) {
        measures.latency_ms = median(times);
        measures.requests = requests;
        measures.round_trips = round_trips;
    } else {
        std::fprintf(stderr, "wm_focus: %s stopped after %zu changes\n", run.label.c_str(), times.size());
    }
    stop(std::move(wm), display.get());
    return measures;
}

// The lowest and highest of the rounds' median latencies, as the figures
// are printed: single rounds of one manager differ by a fifth or more on a
// shared machine, and a ratio whose margin is smaller than that spread is
// decided by chance. None when a round missed it, as for the median.
std::string round_range(const std::vector<Measures>& rounds) {
    std::vector<double> values;
    for (const Measures& measures : rounds) {
        if (!measures.latency_ms) return "-";
        values.push_back(*measures.latency_ms);
    }
    if (values.empty()) return "-";
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return cell(*low) + "-" + cell(*high);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string only = argc > 2 ? argv[2] : "";
    std::FILE* trace = nullptr;
    if (const char* path = std::getenv("QOR_FOCUS_BENCH_TRACE")) {
        trace = std::fopen(path, "we");
        if (!trace) {
            std::perror(path);
            return 1;
        }
        std::fprintf(trace, "run\tchange\tsent_us\tfocus_us\ttop_us\tcomplete_us\n");
    }
    qortest::TempDir home;
    auto twmrc = home.write_file("twmrc", "RandomPlacement\nNoGrabServer\n");
    const std::vector<Run> runs = {
        {"qorwm click", {"qorwm", {QORWM_PATH}, true}, true},
        {"mwm explicit", {"mwm", {"mwm"}, false}, true},
        {"floor click", {"floor", {FLOOR_WM_PATH}, false}, true},
        {"qorwm pointer", {"qorwm", {QORWM_PATH, "-kf", "pointer"}, true}, false},
        {"twm", {"twm", {"twm", "-f", twmrc.string()}, false}, false},
        {"mwm pointer", {"mwm", {"mwm", "-xrm", "Mwm*keyboardFocusPolicy: pointer"}, false}, false},
        {"floor pointer", {"floor", {FLOOR_WM_PATH, "-pointer"}, false}, false},
    };
    std::map<std::string, std::vector<Measures>> results;
    for (int round = 0; round < rounds; ++round)
        for (const Run& run : runs)
            if (run.label.find(only) != std::string::npos)
                results[run.label].push_back(measure(run, home.path().string(), trace));

    auto median_of = [&](const std::string& label, std::optional<double> Measures::*field) {
        return wm_bench::median_of(results[label], field);
    };
    std::printf("focus changes: %d among %d frames, median of %d rounds, each on a fresh %dx%d Xvfb\n", kChanges,
                kWindows, rounds, kScreen.width, kScreen.height);
    std::printf("  %-15s %12s %12s %14s %14s\n", "", "latency (ms)", "rounds (ms)", "requests/chg", "round trips/chg");
    std::map<std::string, std::optional<double>> latency;
    for (const Run& run : runs) {
        if (results[run.label].empty()) continue;
        latency[run.label] = median_of(run.label, &Measures::latency_ms);
        std::printf("  %-15s %12s %12s %14s %14s\n", run.label.c_str(), cell(latency[run.label]).c_str(),
                    round_range(results[run.label]).c_str(), cell(median_of(run.label, &Measures::requests)).c_str(),
                    cell(median_of(run.label, &Measures::round_trips)).c_str());
    }
    // The ratios printed, each of the first run's latency to the second's.
    const std::pair<const char*, const char*> ratios[] = {
        {"qorwm click", "mwm explicit"},    {"floor click", "mwm explicit"},  {"qorwm click", "floor click"},
        {"qorwm pointer", "twm"},           {"qorwm pointer", "mwm pointer"}, {"floor pointer", "mwm pointer"},
        {"qorwm pointer", "floor pointer"},
    };
    std::printf("ratios\n");
    for (const auto& [ours, theirs] : ratios)
        std::printf("  %-32s %s\n", (std::string(ours) + " / " + theirs + ":").c_str(),
                    cell(ratio(latency[ours], latency[theirs])).c_str());
    // The goals: qorwm's latency at most `factor` of a peer's, or `factor`
    // times the floor's; the peer is named by its run's first word.
    struct Goal {
        const char* policy;
        const char* ours;
        std::string theirs;
        double factor;
    };
    const Goal goals[] = {
        {"click", "qorwm click", "mwm explicit", 0.8},      {"click", "qorwm click", "floor click", 1.3},
        {"pointer", "qorwm pointer", "twm", 0.8},           {"pointer", "qorwm pointer", "mwm pointer", 0.8},
        {"pointer", "qorwm pointer", "floor pointer", 1.3},
    };
    std::printf("goals\n");
    for (const Goal& g : goals) {
        const std::string peer = g.theirs.substr(0, g.theirs.find(' '));
        const bool against_floor = peer == "floor";
        const std::string met = goal(latency[g.ours], latency[g.theirs], g.factor, "qorwm did not finish",
                                     against_floor ? "the floor did not finish" : "the peer did not finish");
        std::printf("  %s: qorwm at most %g %s: %s\n", g.policy, g.factor,
                    against_floor ? "times the floor" : ("of " + peer).c_str(), met.c_str());
    }
    if (trace) std::fclose(trace);
    return 0;
}

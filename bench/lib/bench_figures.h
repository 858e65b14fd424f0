// Shared by the window-manager benchmarks: waiting for an event on a
// watching connection, and the figures (medians over the rounds), ratios and
// goal verdicts they print.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/lib/bench_clients.h"
#include "bench/lib/timing.h"

namespace wm_bench {

using bench::ms_since;

// Waits on `watch` for an event that `wanted` accepts.
template <typename Wanted>
bool wait_for(Display* watch, std::chrono::milliseconds deadline, Wanted wanted) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    XEvent event;
    while (frames_bench::next_event(watch, until, &event))
        if (wanted(event)) return true;
    return false;
}

// Throws away every event that has come so far.
inline void drain(Display* display) {
    XSync(display, False);
    XEvent event;
    while (XPending(display)) XNextEvent(display, &event);
}

// The median of a figure over the rounds; none when a round missed it (a
// manager that failed once has no figure) or there were no rounds.
inline std::optional<double> median_of(const std::vector<std::optional<double>>& rounds) {
    std::vector<double> values;
    for (const std::optional<double>& value : rounds) {
        if (!value) return std::nullopt;
        values.push_back(*value);
    }
    if (values.empty()) return std::nullopt;
    return bench::median(values);
}

// The same for one field of each round's measures.
template <typename Measures>
std::optional<double> median_of(const std::vector<Measures>& rounds, std::optional<double> Measures::*field) {
    std::vector<std::optional<double>> values;
    for (const Measures& measures : rounds) values.push_back(measures.*field);
    return median_of(values);
}

// A figure as printed: `missing` when there is none, no decimals from 100 up.
inline std::string cell(const std::optional<double>& value, const char* missing = "-") {
    if (!value) return missing;
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", std::fabs(*value) >= 100 ? 0 : 2, *value);
    return text;
}

inline std::optional<double> ratio(const std::optional<double>& ours, const std::optional<double>& theirs) {
    if (!ours || !theirs || *theirs <= 0) return std::nullopt;
    return *ours / *theirs;
}

// "met" when ours is at most `factor` times theirs; else what is missing.
inline std::string goal(const std::optional<double>& ours, const std::optional<double>& theirs, double factor,
                        const char* ours_missing = "qorwm did not finish",
                        const char* theirs_missing = "the peer did not finish") {
    if (!ours) return ours_missing;
    if (!theirs) return theirs_missing;
    return *ours <= factor * *theirs ? "met" : "not met";
}

}  // namespace wm_bench

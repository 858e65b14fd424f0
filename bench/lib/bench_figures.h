// Shared by the window-manager benchmarks: waiting for an event on a
// watching connection, and the figures, ratios and goal verdicts they print.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "bench/lib/bench_clients.h"

namespace wm_bench {

inline double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Waits on `watch` for an event that `wanted` accepts.
template <typename Wanted>
bool wait_for(Display* watch, std::chrono::milliseconds deadline, Wanted wanted)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    XEvent event;
    while (frames_bench::next_event(watch, until, &event))
        if (wanted(event)) return true;
    return false;
}

// Throws away every event that has come so far.
inline void drain(Display* display)
{
    XSync(display, False);
    XEvent event;
    while (XPending(display)) XNextEvent(display, &event);
}

// A figure as printed: "-" when missing, no decimals from 100 up.
inline std::string cell(const std::optional<double>& value)
{
    if (!value) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", std::fabs(*value) >= 100 ? 0 : 2, *value);
    return text;
}

inline std::optional<double> ratio(const std::optional<double>& ours, const std::optional<double>& theirs)
{
    if (!ours || !theirs || *theirs <= 0) return std::nullopt;
    return *ours / *theirs;
}

// "met" when ours is at most `factor` times theirs.
inline std::string goal(const std::optional<double>& ours, const std::optional<double>& theirs, double factor)
{
    if (!ours) return "qorwm did not finish";
    if (!theirs) return "the peer did not finish";
    return *ours <= factor * *theirs ? "met" : "not met";
}

}  // namespace wm_bench

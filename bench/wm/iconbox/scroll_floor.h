// The floor of a scroll step: on a server with no manager, beside 500
// unmapped windows on the root (the iconified clients), a bare client holds
// a box like the managers' (a clip window over an area of 500 icon
// windows in cells) and, on each motion of a held button on its bar, moves
// the area by one cell, moves the bar's thumb (two fills) and draws the
// icons that come into view in the icon look of an iconic window (the
// image through its mask, the raised bevel, the sunken ring and the
// groove, the name) in as few requests as that look allows. What it takes is what any manager must at least have
// the server do for the step, plus one client's reading of the events.
#pragma once

#include <optional>

#include "tests/support/xvfb.h"

namespace wm_bench {

struct ScrollFloor {
    std::optional<double> moved_ms;       // the motion sent until the area is moved
    std::optional<double> redrawn_ms;     // until the exposed icons are drawn
    std::optional<double> requests;       // the floor client's requests per step
    std::optional<double> server_cpu_ms;  // the server's processor time per step
};

ScrollFloor measure_scroll_floor(const qortest::ScreenSpec& screen, int icons, int steps);

}  // namespace wm_bench

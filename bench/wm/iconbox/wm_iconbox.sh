#!/bin/sh
# 500 windows iconified into the icon box of qorwm (-ib) and of mwm
# (useIconBox), each on a fresh private Xvfb: one scroll step by a thumb
# drag of one cell, iconify and deiconify of one boxed window, and the
# manager's memory, as ratios with the goals checked, and the floor of a
# scroll step (a bare client scrolling a box of its own). BENCH_QORWM_BEFORE
# names an earlier qorwm build to measure in the same rounds. Uses the normal build
# (QOR_BUILD_DIR overrides it); the first argument is the number of rounds.
# BENCH_PIN=1 runs everything (server, managers, benchmark) on the last
# processor under round-robin real-time scheduling, so that other load on a
# shared machine does not blur sub-millisecond figures.
set -eu
cd "$(dirname "$0")/../../.."
build=${QOR_BUILD_DIR:-build/normal}
. bench/lib/pin.sh
exec $(bench_pin 0) "$build/bench/wm/iconbox/wm_iconbox_bench" "${1:-3}"

#!/bin/sh
# Opaque moves of a frame along 500 motion steps, iconify and deiconify
# latency, and 500 windows iconified one after another, for qorwm beside
# twm and mwm, each on a fresh private Xvfb, as ratios with the goals
# checked. Uses the normal build (QOR_BUILD_DIR overrides it); the first
# argument is the number of rounds, a second argument of 0 leaves out the
# 500 icons. BENCH_PIN=1 runs everything (server, managers, benchmark) on
# the last processor under round-robin real-time scheduling, so that other
# load on a shared machine does not blur sub-millisecond figures.
set -eu
cd "$(dirname "$0")/../../.."
build=${QOR_BUILD_DIR:-build/normal}
. bench/lib/pin.sh
exec $(bench_pin 0) "$build/bench/wm/dynamics/wm_dynamics_bench" "${1:-5}" "${2:-1}"

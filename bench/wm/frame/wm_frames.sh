#!/bin/sh
# Framing cost of qorwm beside twm and mwm, each on a fresh private Xvfb:
# adopting 200 mapped windows, map-to-framed latency, resident memory with
# 200 frames and X requests and round trips per new window, as ratios with
# the goals checked. Uses the normal build (QOR_BUILD_DIR overrides it);
# the argument is the number of rounds.
set -eu
cd "$(dirname "$0")/../../.."
build=${QOR_BUILD_DIR:-build/normal}
exec "$build/bench/wm/frame/wm_frames_bench" "${1:-3}"

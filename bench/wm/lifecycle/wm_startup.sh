#!/bin/sh
# Start-up time of qorwm beside twm and mwm on a private Xvfb, as ratios.
# Uses the normal build (QOR_BUILD_DIR overrides it); the argument is the
# number of repetitions.
set -eu
cd "$(dirname "$0")/../../.."
build=${QOR_BUILD_DIR:-build/normal}
exec "$build/bench/wm/lifecycle/wm_startup_bench" "${1:-9}"

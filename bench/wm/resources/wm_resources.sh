#!/bin/sh
# Server resources held after start-up (X-Resource extension) and start-up
# time of qorwm beside twm and mwm on a private Xvfb, as ratios. Uses the
# normal build (QOR_BUILD_DIR overrides it); the argument is the number of
# repetitions.
set -eu
cd "$(dirname "$0")/../../.."
build=${QOR_BUILD_DIR:-build/normal}
exec "$build/bench/wm/resources/wm_resources_bench" "${1:-5}"

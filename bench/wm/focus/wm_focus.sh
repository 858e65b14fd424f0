#!/bin/sh
# Focus-change latency of qorwm beside mwm and the floor manager (click
# policy) and beside twm, mwm and the floor manager (focus follows the
# pointer), over 200 changes among 20 frames, with X requests and round trips
# per change. Uses the normal build (QOR_BUILD_DIR overrides it); the
# arguments are the number of rounds (5: single rounds differ by a fifth, so
# the median needs more than three) and, optionally, a text that the names of
# the runs to make contain.
set -eu
cd "$(dirname "$0")/../../.."
build=${QOR_BUILD_DIR:-build/normal}
exec "$build/bench/wm/focus/wm_focus_bench" "${1:-5}" ${2:+"$2"}

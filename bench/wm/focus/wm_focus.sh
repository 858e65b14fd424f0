#!/bin/sh
# Focus-change latency of qorwm beside mwm and the floor manager (click
# policy) and beside twm and mwm (focus follows the pointer), over 200
# changes among 20 frames, with X requests and round trips per change. Uses
# the normal build (QOR_BUILD_DIR overrides it); the arguments are the number
# of rounds and, optionally, a text that the names of the runs to make contain.
set -eu
cd "$(dirname "$0")/../../.."
build=${QOR_BUILD_DIR:-build/normal}
exec "$build/bench/wm/focus/wm_focus_bench" "${1:-3}" ${2:+"$2"}

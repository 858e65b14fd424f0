#!/bin/sh
# Selection transfer of 300 KB from a text display beside xclip, and 10 MB
# of output into a text display beside xterm, each on a private Xvfb. Uses
# the normal build (QOR_BUILD_DIR overrides it). Arguments: the number of
# interleaved selection rounds (default 60), then "selection" or "output" to
# run only one measurement. Everything (server, peers, benchmark) runs on the
# last processor under round-robin real-time scheduling, so that other load
# on a shared machine does not blur the figures; BENCH_PIN=0 runs unpinned.
set -eu
cd "$(dirname "$0")/../../.."
build=${QOR_BUILD_DIR:-build/normal}
. bench/lib/pin.sh
exec $(bench_pin 1) "$build/bench/toolkit/selection/selections_bench" "${1:-60}" ${2:+"$2"}

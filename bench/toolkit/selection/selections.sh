#!/bin/sh
# Selection transfer of 300 KB from a text display beside xclip, and 10 MB
# of output into a text display beside xterm, each on a private Xvfb. Uses
# the normal build (QOR_BUILD_DIR overrides it); the argument is the number
# of timed transfers.
set -eu
cd "$(dirname "$0")/../../.."
build=${QOR_BUILD_DIR:-build/normal}
exec "$build/bench/toolkit/selection/selections_bench" "${1:-10}"

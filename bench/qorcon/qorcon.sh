#!/bin/sh
# The console relay beside socat: throughput, round trips, CPU, memory.
# Uses the normal build (QOR_BUILD_DIR overrides it); BENCH_BYTES shrinks
# the relay's transfer for a quick run.
set -eu
cd "$(dirname "$0")/../.."
build=${QOR_BUILD_DIR:-build/normal}
[ -f "$build/build.ninja" ] || scripts/build.sh normal
cmake --build "$build" --target qorcon_bench >/dev/null
command -v socat >/dev/null || { echo "qorcon: socat is not installed" >&2; exit 1; }
exec "$build/bench/qorcon/qorcon_bench"

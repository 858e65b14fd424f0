#!/bin/sh
# The console relay beside socat (throughput, round trips, CPU, memory) and
# qorsendvideo beside nc and socat. Uses the normal build (QOR_BUILD_DIR
# overrides it); BENCH_BYTES shrinks the relay's transfer for a quick run.
set -eu
cd "$(dirname "$0")/.."
build=${QOR_BUILD_DIR:-build/normal}
[ -f "$build/build.ninja" ] || scripts/build.sh normal
cmake --build "$build" --target qorcon_bench video_bench >/dev/null
command -v socat >/dev/null || { echo "qorcon: socat is not installed" >&2; exit 1; }
command -v nc >/dev/null || { echo "qorsendvideo: nc is not installed" >&2; exit 1; }
echo "-- qorcon"
"$build/bench/qorcon/qorcon_bench"
echo "-- qorsendvideo"
BENCH_BYTES=${VIDEO_BYTES:-1073741824} "$build/bench/video/video_bench"

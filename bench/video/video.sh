#!/bin/sh
# qorsendvideo beside nc and socat streaming the same file into one host.
# Uses the normal build (QOR_BUILD_DIR overrides it); VIDEO_BYTES sets the
# size of the stream.
set -eu
cd "$(dirname "$0")/../.."
build=${QOR_BUILD_DIR:-build/normal}
[ -f "$build/build.ninja" ] || scripts/build.sh normal
cmake --build "$build" --target video_bench >/dev/null
command -v socat >/dev/null || { echo "qorsendvideo: socat is not installed" >&2; exit 1; }
command -v nc >/dev/null || { echo "qorsendvideo: nc is not installed" >&2; exit 1; }
BENCH_BYTES=${VIDEO_BYTES:-1073741824}
export BENCH_BYTES
exec "$build/bench/video/video_bench"

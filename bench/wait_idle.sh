#!/bin/sh
# Idle cost of the toolkit's wait with one 500 ms timer on a private Xvfb:
# wake-ups (select returns) and CPU time per minute, and the ratio of
# wake-ups to the timer's own 120 per minute (goal 1.0: nothing wakes the
# wait but the timer). BENCH_SECONDS sets the measured interval.
set -eu
cd "$(dirname "$0")/.."
dir=${BENCH_BUILD_DIR:-build/bench-wait}
seconds=${BENCH_SECONDS:-20}
if [ ! -f "$dir/build.ninja" ]; then
    cmake -S bench/toolkit -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$dir" --target bench_wait_idle >/dev/null

work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
mkfifo "$work/displayfd"
Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 640x480x24 3>"$work/displayfd" 2>"$work/xvfb.log" &
server=$!
# The server writes its display number once it is ready.
read -r number <"$work/displayfd" || { echo "wait_idle: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }

env -u XENVIRONMENT -u XAPPLRESDIR DISPLAY=":$number" "$dir/bench_wait_idle" "$seconds"

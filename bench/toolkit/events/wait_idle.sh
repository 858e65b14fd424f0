#!/bin/sh
# Idle cost of the toolkit's wait with one 500 ms timer on a private Xvfb:
# wake-ups (select returns) and CPU time per minute, and the ratio of
# wake-ups to the timer's own 120 per minute (goal 1.0: nothing wakes the
# wait but the timer). BENCH_SECONDS sets the measured interval.
set -eu
cd "$(dirname "$0")/../../.."
dir=${BENCH_BUILD_DIR:-build/bench-wait}
seconds=${BENCH_SECONDS:-20}
. bench/lib/xvfb_bench.sh
bench_build bench/toolkit/events "$dir" bench_wait_idle
bench_start_xvfb wait_idle -noreset

env -u XENVIRONMENT -u XAPPLRESDIR DISPLAY=":$number" "$dir/bench_wait_idle" "$seconds"

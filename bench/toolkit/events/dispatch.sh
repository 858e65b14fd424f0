#!/bin/sh
# Instructions per event of the toolkit's default dispatcher, counted by
# callgrind (repeatable, unlike time): a fixed number of synthetic button
# presses are put into the queue and dispatched through the window table,
# once to a test object's event handler and once for a window no object
# has. Only the instructions inside the dispatcher are counted. The numbers
# are a baseline to compare later changes against.
set -eu
cd "$(dirname "$0")/../../.."
dir=${BENCH_BUILD_DIR:-build/bench-dispatch}
events=${BENCH_EVENTS:-20000}
command -v valgrind >/dev/null || { echo "dispatch: valgrind is not installed" >&2; exit 1; }
. bench/lib/xvfb_bench.sh
bench_build bench/toolkit/events "$dir" bench_toolkit_dispatch
bench_start_xvfb dispatch

for mode in hit miss; do
    DISPLAY=":$number" valgrind --tool=callgrind --callgrind-out-file="$work/$mode.out" \
        --toggle-collect='_MLDispatchEvent*' "$dir/bench_toolkit_dispatch" "$events" "$mode" \
        >"$work/$mode.log" 2>&1 || { echo "dispatch: the $mode run failed" >&2; cat "$work/$mode.log" >&2; exit 1; }
    total=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/$mode.out")
    awk -v mode="$mode" -v total="$total" -v events="$events" 'BEGIN {
        label = mode == "hit" ? "to an object" : "no object  "
        printf "dispatch %s: %8.1f instructions per event (%d events, %d instructions)\n", label, total / events, events, total
    }'
done

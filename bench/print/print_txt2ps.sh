#!/bin/sh
# qortxt2ps beside enscript on the same 20 MB text file: wall time of one
# run each, as a ratio, and peak memory; qortxt2ps's peak memory on a
# 2 MB and on the 20 MB input shows that it does not grow with the input.
# Uses the normal build (QOR_BUILD_DIR overrides it).
set -eu
cd "$(dirname "$0")/../.."
build=${QOR_BUILD_DIR:-build/normal}
filter="$build/print/qortxt2ps"
measure_run="$build/bench/print/measure_run"
if [ ! -x "$filter" ] || [ ! -x "$measure_run" ]; then
    [ -f "$build/build.ninja" ] || scripts/build.sh normal
    cmake --build "$build" --target qortxt2ps measure_run >/dev/null
fi
command -v enscript >/dev/null || { echo "print_txt2ps: enscript is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# Printable lines with the characters the filter escapes, tabs, and a form
# feed every 66 lines.
awk 'BEGIN {
    srand(7)
    while (size < 20 * 1024 * 1024) {
        line = sprintf("%6d  The (quick) brown fox \\ jumps over the lazy dog;\tvalue %d", i, int(rand() * 100000))
        if (++i % 66 == 0) line = line "\f"
        print line
        size += length(line) + 1
    }
}' >"$work/20mb.txt"
head -c $((2 * 1024 * 1024)) "$work/20mb.txt" >"$work/2mb.txt"
cat "$work/20mb.txt" >/dev/null  # both programs read it from the page cache

# measure NAME INPUT COMMAND...: one run; prints "NAME wall_ms peak_kb cpu_ms".
measure() {
    name=$1
    shift
    echo "$name $("$measure_run" "$@")"
}

{
    measure qortxt2ps "$work/20mb.txt" "$filter"
    measure enscript "$work/20mb.txt" enscript -B -q -p -
    measure qortxt2ps-2mb "$work/2mb.txt" "$filter"
} >"$work/results"

awk -v load="$(cut -d' ' -f1 /proc/loadavg)" -v cpus="$(nproc)" '
    { wall[$1] = $2; peak[$1] = $3; cpu[$1] = $4 }
    END {
        printf "%-16s %8s %10s %8s\n", "20 MB of text", "wall ms", "peak KB", "CPU ms"
        printf "%-16s %8.1f %10d %8.1f\n", "qortxt2ps", wall["qortxt2ps"], peak["qortxt2ps"], cpu["qortxt2ps"]
        printf "%-16s %8.1f %10d %8.1f\n", "enscript", wall["enscript"], peak["enscript"], cpu["enscript"]
        w = wall["qortxt2ps"] > 0 ? wall["qortxt2ps"] : 1
        printf "speed: qortxt2ps is %.1f times as fast as enscript in wall time (goal: 10)", wall["enscript"] / w
        printf "; load average %s on %d processors\n", load, cpus
        printf "memory: qortxt2ps/enscript peak %.2f; qortxt2ps peak on 2 MB %d KB, on 20 MB %d KB (ratio %.2f)\n",
            peak["qortxt2ps"] / peak["enscript"], peak["qortxt2ps-2mb"], peak["qortxt2ps"],
            peak["qortxt2ps"] / peak["qortxt2ps-2mb"]
    }' "$work/results"

#!/bin/sh
# Resource look-ups per second of a per-client table (15 rows, depth 2) on
# a private Xvfb, through the toolkit's row reader and through bare Xrm,
# and the ratio of the two. The numbers are a baseline to compare against.
set -eu
cd "$(dirname "$0")/../../.."
dir=build/bench-resources
. bench/lib/xvfb_bench.sh
bench_build bench/toolkit/resources "$dir" bench_toolkit_resources
bench_start_xvfb resources

DISPLAY=":$number" "$dir/bench_toolkit_resources" --benchmark_format=csv 2>/dev/null >"$work/out.csv"
awk -F, '
    /^"BM_/ {
        name = $1; gsub(/"/, "", name)
        for (i = 1; i <= NF; i++) if (header[i] == "items_per_second") rate[name] = $i
        ns[name] = $3
    }
    /^name,/ { for (i = 1; i <= NF; i++) header[i] = $i }
    END {
        for (n in rate) printf "%-20s %14.0f look-ups/s  %10.1f ns per table\n", n, rate[n], ns[n]
        if (rate["BM_BareXrmLookups"] > 0)
            printf "ratio toolkit/bare Xrm: %.2f (look-up rate)\n", rate["BM_GetQResources"] / rate["BM_BareXrmLookups"]
    }' "$work/out.csv"

#!/bin/sh
# Runs every benchmark script below bench/ (each prints its own figures and
# ratios), then names the ones that failed; exits non-zero if any did.
# BENCH_ONLY=PATTERN runs only the scripts whose path contains PATTERN.
set -eu
cd "$(dirname "$0")/.."
# The benchmarks are no part of the normal build's default targets.
[ -f build/normal/build.ninja ] || scripts/build.sh normal
cmake --build build/normal --target bench/all
failed=
for s in $(find bench -path bench/lib -prune -o -type f -name '*.sh' -perm -u+x -print | sort); do
    case $s in *"${BENCH_ONLY:-}"*) ;; *) continue ;; esac
    echo "== $s"
    "$s" || failed="$failed $s"
done
if [ -n "$failed" ]; then
    echo "bench: failed:$failed" >&2
    exit 1
fi

#!/bin/sh
# Installs what is missing, builds both builds and runs the whole suite in each.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -lt 4 ] && jobs=4
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0"
# CTest runs as a subreaper: a process that any test leaves running is
# listed, killed, and fails the run.
no_survivors=build/normal/tests/support/qor_no_survivors
status=0
for kind in normal asan; do
    echo "== tests: $kind build"
    "$no_survivors" ctest --test-dir "build/$kind" -j "$jobs" --output-on-failure --timeout 300 || status=1
done
exit $status

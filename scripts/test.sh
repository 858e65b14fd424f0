#!/bin/sh
# Installs what is missing, builds both builds and runs the whole suite in each.
set -eu
cd "$(dirname "$0")/.."
# The tests make private mount, network and PID namespaces and check the
# runner's drop of root: they need root itself.
if [ "$(id -u)" -ne 0 ]; then
    echo "test: make test runs as root: run it in a root shell or as sudo make test" >&2
    exit 1
fi
scripts/setup.sh
status=0
echo "== style"
style=passed
scripts/check_style.sh || { echo "== style: the files above differ from .clang-format"; style=failed; status=1; }
scripts/build.sh
# The tests mostly wait on their X servers and programs, so a small machine
# runs more of them than it has cores: on two cores four jobs took about a
# third less time than two, while eight or more gained nothing sure and
# pushed tests with long waits towards their deadlines.
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -lt 4 ] && jobs=4
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Quoted: the checkout's path may hold spaces.
export LSAN_OPTIONS="suppressions='$(pwd)/tests/lsan.supp':print_suppressions=0"
# CTest runs as a subreaper: a process that any test leaves running is
# listed, killed, and fails the run.
no_survivors=build/normal/tests/support/qor_no_survivors
for kind in normal asan; do
    echo "== tests: $kind build"
    log="build/$kind/Testing/make-test.log"
    mkdir -p "build/$kind/Testing"
    { "$no_survivors" ctest --test-dir "build/$kind" -j "$jobs" --output-on-failure --timeout 300 \
          && echo 0 >"$log.status" || echo 1 >"$log.status"; } 2>&1 | tee "$log"
    [ "$(cat "$log.status")" = 0 ] || status=1
    # CTest counts a skipped test among the passed ones in its percentage.
    skipped=$(grep -c ' (Skipped)$' "$log" || true)
    [ "$skipped" -eq 0 ] || echo "== tests: $kind build: $skipped skipped, not passed (listed above under \"did not run\")"
done
# CI shows only the end of the output: say again there what failed where.
echo "== summary"
echo "style: $style"
for kind in normal asan; do
    log="build/$kind/Testing/make-test.log"
    if [ "$(cat "$log.status")" = 0 ]; then
        echo "$kind build: passed"
    else
        echo "$kind build: failed"
        # The tests that failed, or, where CTest listed none (a process
        # left running, say), the end of that build's log.
        grep -q '^The following tests FAILED:' "$log" \
            && sed -n '/^The following tests FAILED:/,$p' "$log" \
            || tail -n 20 "$log"
    fi
done
exit $status

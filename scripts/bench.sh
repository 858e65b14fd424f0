#!/bin/sh
# Runs every benchmark script in bench/ (each prints its own ratios).
set -eu
cd "$(dirname "$0")/.."
for s in bench/*.sh; do
    [ -x "$s" ] || continue
    echo "== $s"
    "$s" || echo "bench: $s failed"
done

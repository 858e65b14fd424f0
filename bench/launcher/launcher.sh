#!/bin/sh
# Reading rc files of 500, 5,000 and 50,000 menus (time, memory, growth),
# qorwm beside mwm starting with the 5,000-menu file, and root-menu post
# latency beside twm and mwm. Uses the normal build (QOR_BUILD_DIR
# overrides it); the arguments are the runs per size and the timed posts.
set -eu
cd "$(dirname "$0")/../.."
build=${QOR_BUILD_DIR:-build/normal}
"$build/bench/launcher/rc_bench" "${1:-5}"
exec "$build/bench/launcher/root_menu_bench" "${2:-30}"

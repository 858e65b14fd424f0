#!/bin/sh
# Menus from a launcher peer (qorlaunch, 5,000 items) beside the same rc file
# read by the window manager itself. Uses the normal build (QOR_BUILD_DIR
# overrides it); the arguments are the number of runs and, optionally, another
# qorlaunch program to compare.
set -eu
cd "$(dirname "$0")/../../.."
build=${QOR_BUILD_DIR:-build/normal}
exec "$build/bench/launcher/qorlaunch/launch_protocol_bench" "$@"

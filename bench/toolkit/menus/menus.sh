#!/bin/sh
# Menu posting of the toolkit beside an mwm root menu, each on a fresh
# private Xvfb: press to mapped and drawn, motion to highlight, requests
# and round trips per post, resident memory over 1,000 posts, with the
# goals checked. Uses the normal build (QOR_BUILD_DIR overrides it); the
# argument is the number of timed posts.
set -eu
cd "$(dirname "$0")/../../.."
build=${QOR_BUILD_DIR:-build/normal}
exec "$build/bench/toolkit/menus/menus_bench" "${1:-30}"

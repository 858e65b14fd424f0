#!/bin/sh
# Configures and builds the normal build (build/normal) and the
# AddressSanitizer + UndefinedBehaviorSanitizer build (build/asan).
# Arguments name the builds to make (default: both).
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
kinds=${*:-normal asan}
for kind in $kinds; do
    dir="build/$kind"
    if [ ! -f "$dir/build.ninja" ]; then
        san=OFF
        [ "$kind" = asan ] && san=ON
        cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_SANITIZE=$san >/dev/null
    fi
    cmake --build "$dir" -j "$jobs"
done

#!/bin/sh
# Checks that every C++ source follows .clang-format; names the files that do
# not. `clang-format -i FILE` puts a file right.
set -eu
cd "$(dirname "$0")/.."
find . \( -path ./build -o -path ./.git \) -prune -o -type f \( -name '*.cc' -o -name '*.h' \) -print0 |
    xargs -0 -n 50 clang-format --dry-run -Werror

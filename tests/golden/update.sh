#!/bin/sh
# Rewrites every tests/golden/*.expanded from what tessom-expand prints now.
# Read the diff before committing it: these files are the expected output.
#   tests/golden/update.sh [BUILD_DIR]    (default: build)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug
fi
# Building also picks up golden inputs added since the last configure.
cmake --build "$build" --target tessom-expand
TESSOM_UPDATE_GOLDEN=1 ctest --test-dir "$build" -L golden --output-on-failure
git -C "$root" status --short -- tests/golden

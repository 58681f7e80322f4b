#!/usr/bin/env bash
# Configures the sanitiser build folder (once): clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage, the headless library,
# its tests and the fuzz targets. Usage: scripts/san-configure.sh DIR
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTESSIK_SANITIZE=address,undefined -DTESSIK_FUZZ=ON \
    -DTESSIK_BUILD_GUI=OFF -DTESSIK_BUILD_BENCH=OFF
fi

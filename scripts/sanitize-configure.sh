#!/usr/bin/env bash
# Configures the instrumented build folder that scripts/sanitize.sh and
# scripts/fuzz.sh share: clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# the library with the fuzzer's coverage, the headless tests and fuzz targets.
# Usage: scripts/sanitize-configure.sh DIR
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTESSIK_FUZZ=ON -DTESSIK_SANITIZE=address,undefined \
    -DTESSIK_BUILD_GUI=OFF -DTESSIK_BUILD_TESTS=ON -DTESSIK_BUILD_BENCH=OFF
fi

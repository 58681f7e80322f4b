#!/usr/bin/env bash
# Configures the instrumented build folder that scripts/sanitize.sh and
# scripts/fuzz.sh share: clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# the library with the fuzzer's coverage, the headless tests and fuzz targets.
# SANITIZE_GUI=1 adds the views, the application and their tests, journeys
# included (docs/engineering.md, "Sanitisers and fuzzing", says what that
# costs). A folder configured the other way is switched.
# Usage: scripts/sanitize-configure.sh DIR
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"
gui=OFF
[ "${SANITIZE_GUI:-0}" = 1 ] && gui=ON
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTESSIK_FUZZ=ON -DTESSIK_SANITIZE=address,undefined \
    -DTESSIK_BUILD_GUI="$gui" -DTESSIK_BUILD_TESTS=ON -DTESSIK_BUILD_BENCH=OFF
elif ! grep -q "^TESSIK_BUILD_GUI:BOOL=$gui\$" "$dir/CMakeCache.txt"; then
  cmake "$dir" -DTESSIK_BUILD_GUI="$gui" >/dev/null
fi

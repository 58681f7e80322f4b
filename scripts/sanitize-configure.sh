#!/usr/bin/env bash
# Configures the instrumented build folder that scripts/sanitize.sh and
# scripts/fuzz.sh share: clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# the library with the fuzzer's coverage, the headless tests and fuzz targets.
# SANITIZE_GUI=1 adds the views, the application and their tests, journeys
# included (docs/engineering.md, "Sanitisers and fuzzing", says what that
# costs). SANITIZE_JOURNEY_PROGRAMS=FOLDER (absolute) has the journeys start
# that build folder's application and helpers, which this one then builds
# neither of: the driver under the sanitisers, the application optimised. A
# folder configured the other way is switched.
# Usage: scripts/sanitize-configure.sh DIR
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"
gui=OFF
[ "${SANITIZE_GUI:-0}" = 1 ] && gui=ON
programs="${SANITIZE_JOURNEY_PROGRAMS:-}"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTESSIK_FUZZ=ON -DTESSIK_SANITIZE=address,undefined \
    -DTESSIK_BUILD_GUI="$gui" -DTESSIK_BUILD_TESTS=ON -DTESSIK_BUILD_BENCH=OFF -DTESSIK_JOURNEY_PROGRAMS="$programs"
elif ! grep -q "^TESSIK_BUILD_GUI:BOOL=$gui\$" "$dir/CMakeCache.txt" ||
    ! grep -qxF "TESSIK_JOURNEY_PROGRAMS:PATH=$programs" "$dir/CMakeCache.txt"; then
  cmake "$dir" -DTESSIK_BUILD_GUI="$gui" -DTESSIK_JOURNEY_PROGRAMS="$programs" >/dev/null
fi

#!/usr/bin/env bash
# The headless library and its tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer (g++, -O1) in their own folder, then every test
# run there. Any report fails the run. Usage: scripts/sanitize.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
dir="${SANITIZE_BUILD_DIR:-build-asan}"
jobs="${1:-$(nproc)}"

if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSIK_SANITIZE=address,undefined -DTESSIK_BUILD_GUI=OFF -DTESSIK_BUILD_BENCH=OFF
fi
cmake --build "$dir" --parallel "$jobs"

# halt_on_error: the first report ends the test, which then fails.
# detect_leaks: our own leaks fail too; lsan.supp lists library leaks only.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
cd "$dir" && ctest --output-on-failure --parallel "$jobs" --timeout 900

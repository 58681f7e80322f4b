#!/usr/bin/env bash
# ThreadSanitizer over the headless tests whose code runs on several threads:
# the vault store and its index, note saves and drafts, the atomic writer, the
# derived indexes and key rotation, the window message bus and the formula
# typesetter's workers. Not part of `make test`: Qt's own locks are
# invisible to it (Qt is not instrumented), so its reports inside Qt are listed
# in tests/sanitizers/tsan.supp with the reason. A report in our code fails.
# Usage: scripts/tsan.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
dir="${TSAN_BUILD_DIR:-build-tsan}"
jobs="${1:-$(nproc)}"

if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSIK_SANITIZE=thread -DTESSIK_BUILD_GUI=OFF -DTESSIK_BUILD_BENCH=OFF
fi
cmake --build "$dir" --parallel "$jobs" --target tests_services tests_foundation tests_core tests_utils \
  rotation_kill_helper rotation_race_helper atomic_writer_helper

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp"
export QT_QPA_PLATFORM=offscreen
status=0
run() {
  echo "== $1 --gtest_filter=$2"
  "$dir/tests/$1" --gtest_filter="$2" || status=1
}
run tests_services 'ConcurrentChangesTest.*:RotationTest.*:RotationKillTest.*:VaultTest.*:SaveManager*.*:DraftTest.*:PrimarySaveTest.*:BarrierTest.*'
run tests_foundation 'AtomicFile*.*:AtomicWriter*.*'
run tests_utils 'Coro*.*'
run tests_core 'DerivedServiceTest.*:DerivedServiceRebuild.*:WindowMessageBusTest.*:MathTypesetter.*:MathEngineBreakOff.*:MathEngineThreads.*'
exit $status

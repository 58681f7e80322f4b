#!/usr/bin/env bash
# ThreadSanitizer over the headless tests whose code runs on several threads:
# the vault store and its index, note saves, drafts and batches, the atomic
# writer, the coroutine helpers, the derived indexes, the window message bus
# and the formula typesetter's workers. Not part of `make test`.
# Qt is not built with TSan, so a hand-over through Qt's pools, futures or
# posted calls is invisible to it: our code marks each one where it makes it
# (utils/thread_hand_over.h). tests/sanitizers/tsan.supp names only libraries
# and Qt's own headers; a report in our code fails the run.
# Tests that start a helper process are left out: Qt starts a child with a
# clone that shares the parent's memory until exec, and the sanitiser's
# bookkeeping of what the child does before exec (closing descriptors) lands
# in the parent's, which then reports races in code the child never ran.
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
cmake --build "$dir" --parallel "$jobs" --target tests_services tests_foundation tests_core tests_utils

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp"
export QT_QPA_PLATFORM=offscreen
status=0
run() {
  echo "== $1 --gtest_filter=$2"
  "$dir/tests/$1" --gtest_filter="$2" || status=1
}
run tests_services 'ConcurrentChangesTest.*:RotationTest.*:VaultTest.*:SaveManager*.*:DraftTest.*:PrimarySaveTest.*:BarrierTest.*:-VaultTest.SavesSurviveAKillAtAnyMoment'
run tests_foundation 'AtomicFile*.*:AtomicWriter*.*:-AtomicWriter.AWriteFromAStaticsDestructorAtExitLandsAndTheProcessEnds:AtomicWriter.ABlockingWriteWaitingWhenTheApplicationGoesLandsWhole:AtomicWriter.AKillWhileWritingNewFilesLeavesWholeFilesAndNoTemporaries'
run tests_utils 'CoroWaitFor.*:CoroInBackground.*:ThreadHandOver.*'
run tests_core 'DerivedServiceTest.*:DerivedServiceRebuild.*:DerivedIndexFillTest.*:WindowMessageBusTest.*:MathTypesetter.*:MathEngineBreakOff.*:MathEngineThreads.*'
exit $status

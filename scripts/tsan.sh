#!/usr/bin/env bash
# ThreadSanitizer over the tests of the code that runs on several threads:
# the vault store, the save chain, drafts and batches, the atomic writer and
# the coroutine helpers (the services, foundation and utils executables
# whole), and of tests_core the folders of the derived indexes, the sync
# round, the Agent API server, the AI job queue and its services, the window
# message bus and the formula typesetter. `make test` runs it
# (scripts/test-all.sh); any report fails it.
# Qt is not built with TSan, so a hand-over through Qt's pools, futures or
# posted calls is invisible to it: our code marks each one where it makes it
# (utils/thread_hand_over.h). tests/sanitizers/tsan.supp names only libraries
# that are not built with it; a report in our code fails the run.
# Child processes are started as forks in these executables
# (tests/support/test_main.cpp says why), so tests that start helpers run.
# Left out: tests whose subject is a process ending with threads still at
# work (the sanitiser reports the threads it leaves) and a crash inside the
# allocator, which is the sanitiser's own here.
# Usage: scripts/tsan.sh [JOBS]
#   TSAN_BUILD_DIR: the build folder (default build-tsan).
#   TSAN_BUILD_ONLY=1 / TSAN_RUN_ONLY=1: one half.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
dir="${TSAN_BUILD_DIR:-build-tsan}"
jobs="${1:-$(nproc)}"
executables=(tests_services tests_foundation tests_utils tests_core)
# shellcheck source=scripts/memory-gate.sh
. "$root/scripts/memory-gate.sh"

if [ "${TSAN_RUN_ONLY:-0}" != 1 ]; then
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTESSIK_SANITIZE=thread -DTESSIK_BUILD_GUI=OFF -DTESSIK_BUILD_BENCH=OFF
  fi
  cmake --build "$dir" --parallel "$(memory_compile_jobs "$jobs")" --target "${executables[@]}"
fi
[ "${TSAN_BUILD_ONLY:-0}" = 1 ] && exit 0

# Of tests_core this tree builds only the folders named above
# (TESSIK_TSAN_CORE_FOLDERS in tests/CMakeLists.txt), and runs it whole.
filter_of() {
  case "$1" in
    # A parser's equivalence over a large index, one thread, 44 s here.
    tests_services) echo '*-IndexEncoding.ALargeIndexReadInSlicesIsTheGeneralReadersWhereverAnItemIsOdd' ;;
    tests_foundation) echo '*-CryptoCoreExit.*' ;;
    tests_utils) echo '*-CrashReportDeathTest.*' ;;
    *) echo '*' ;;
  esac
}

# halt_on_error off: a run names every report, and still ends with the
# sanitiser's own status (66) when there was one.
export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp"
export QT_QPA_PLATFORM=offscreen
logs="$(cd "$dir" && pwd)/test-logs"
rm -rf "$logs"
mkdir -p "$logs"
# Every shard of every executable at once, as the memory allows (a process
# under this sanitiser takes several times its memory): the long ones (a
# sync round's faults, a helper's kills) wait on other processes much of
# their time.
for exe in "${executables[@]}"; do
  filter="$(filter_of "$exe")"
  for ((i = 0; i < jobs; ++i)); do
    while [ -n "$(jobs -rp)" ] && ! memory_room; do sleep 0.5; done
    memory_started
    (st=0
     (cd "$dir/tests" && GTEST_TOTAL_SHARDS="$jobs" GTEST_SHARD_INDEX="$i" timeout 1800 \
       "./$exe" --gtest_filter="$filter" --gtest_brief=1) >"$logs/$exe.$i.log" 2>&1 || st=$?
     echo "$st" >"$logs/$exe.$i.status") &
  done
done
wait
status=0
for exe in "${executables[@]}"; do
  ran=0 reports=0 failed=0
  for ((i = 0; i < jobs; ++i)); do
    log="$logs/$exe.$i.log"
    ran=$((ran + $(sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' "$log" | tail -1 | grep . || echo 0)))
    reports=$((reports + $(grep -c '^WARNING: ThreadSanitizer:' "$log" || true)))
    if [ "$(cat "$logs/$exe.$i.status")" != 0 ]; then
      failed=1
      echo "tsan: $exe shard $i of $jobs failed (status $(cat "$logs/$exe.$i.status")), $log:"
      # Every report whole, each failed test with what it found, and the
      # sanitiser's own last words.
      sed -n '/^WARNING: ThreadSanitizer:/,/^SUMMARY: ThreadSanitizer/p; /: Failure$/,/^\[  FAILED  \]/p; /^ThreadSanitizer: /p' "$log" |
        cut -c1-2000 | head -400 || true
    fi
  done
  echo "tsan: $exe: $ran tests, $reports reports"
  [ "$failed" = 0 ] || status=1
done
exit $status

#!/usr/bin/env bash
# The headless library and its tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then every test run there. Any report fails the
# run. The build is clang's, in the folder the fuzz targets use too
# (scripts/fuzz.sh): one instrumented build of the library serves both, and
# clang builds it in less than half of g++'s time.
# Usage: scripts/sanitize.sh [JOBS]
# SANITIZE_SKIP="tests_x ..." leaves those test executables out (neither built
# nor run here). SANITIZE_BUILD_ONLY=1 builds them and runs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
dir="${SANITIZE_BUILD_DIR:-build-san}"
jobs="${1:-$(nproc)}"

"$root/scripts/sanitize-configure.sh" "$dir"
# The test executables and the helpers they start, less the skipped ones.
skip=" ${SANITIZE_SKIP:-} "
targets=()
tests=()
for t in $(cmake --build "$dir" --target help | sed -n 's/^\([a-z0-9_]*\): phony$/\1/p'); do
  case "$t" in
    *_autogen | *_autogen_timestamp_deps) ;;
    # A helper belongs to its folder's executable: skipped with it.
    *_helper)
      area="$(find tests -name "$t.cpp" | head -1 | cut -d/ -f2)"
      [[ "$skip" == *" tests_$area "* ]] || targets+=("$t") ;;
    tests_*) if [[ "$skip" != *" $t "* ]]; then targets+=("$t"); tests+=("$t"); fi ;;
  esac
done
cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}"
[ "${SANITIZE_BUILD_ONLY:-0}" = 1 ] && exit 0
dir="$(cd "$dir" && pwd)"

# halt_on_error: the first report ends the test, which then fails.
# detect_leaks: our own leaks fail too; lsan.supp lists library leaks only.
# intercept_tls_get_addr=0: clang 14's leak checker finds where a loaded
# library's thread-local block begins, for a block 16 bytes into a page, in
# the 16 bytes before it, which from this allocator are the block's header;
# its tracer then crashed at exit scanning from a small number (the block of
# libjpeg, which Qt's image plugin loads, in one view shard). Without the
# guess the checker still scans those blocks, heap blocks the loader keeps.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0:suppressions=$root/tests/sanitizers/asan.supp"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
# Processes that draw with OpenGL on an X server (the application under the
# journeys, the tests run under Xvfb) open Mesa's driver and close it again at
# exit. Once closed, its memory is no longer searched for pointers, so all that
# it still referred to reads as leaked. Loaded from the start, the driver stays
# for the whole process; the driver and the test harness pass this on to those
# processes only (tests/journeys/journey.cpp, scripts/run-tests.sh), the
# driver only to an application of its own tree.
gl_preload=""
for lib in /usr/lib/*/dri/swrast_dri.so /usr/lib/*/libGLX_mesa.so.0; do
  [ -e "$lib" ] && gl_preload="${gl_preload:+$gl_preload:}$lib"
done
export TESSIK_GL_PRELOAD="$gl_preload"
# The formula engine's resident-memory bound runs apart, with an empty
# quarantine: AddressSanitizer otherwise holds freed blocks back, so resident
# memory grows by design; the leak checker still covers that run.
memory_bound='MathEngineTest.MemoryStaysFlatOverThousandsOfFormulasWithText'

# Each test executable runs whole, split into JOBS shards: an instrumented
# process costs about half a CPU second to start and end, which for a thousand
# tests was more than half of the run. The memory bound, one thread for about
# a minute, runs beside the shards from the start: after them it held the end
# of the run with the other cores idle. Its log is kept outside test-logs,
# which the shards' runner makes anew; its status comes back through a file.
status=0
bound_log="$dir/memory-bound.log"
bound_status="$dir/memory-bound.status"
rm -f "$bound_log" "$bound_status"
bound=""
if [[ " ${tests[*]} " == *" tests_core "* ]]; then
  ( s=0
    (cd "$dir/tests" && ASAN_OPTIONS="$ASAN_OPTIONS:quarantine_size_mb=0:thread_local_quarantine_size_kb=0" \
      QT_QPA_PLATFORM=offscreen timeout 900 ./tests_core --gtest_filter="$memory_bound" --gtest_brief=1) \
      >"$bound_log" 2>&1 || s=$?
    echo "$s" >"$bound_status" ) &
  bound=$!
fi
# The two largest run in twice as many shards: a shard of the services tests
# that drew their longest ones ran on alone for the last 20-30 s of the run.
TESTS_SPLIT="${TESTS_SPLIT-tests_core tests_services}" TESTS_EXCLUDE="$memory_bound" \
  "$root/scripts/run-tests.sh" "$dir" "$jobs" "${tests[@]}" || status=1
if [ -n "$bound" ]; then
  wait "$bound" 2>/dev/null || true
  mkdir -p "$dir/test-logs"
  mv "$bound_log" "$dir/test-logs/memory-bound.log"
  if [ "$(cat "$bound_status" 2>/dev/null)" != 0 ]; then
    tail -40 "$dir/test-logs/memory-bound.log"
    echo "sanitize: $memory_bound failed ($dir/test-logs/memory-bound.log)" >&2
    status=1
  fi
fi
if [ "$status" -ne 0 ]; then
  echo "sanitize: failed (logs in $dir/test-logs/)" >&2
  exit 1
fi
echo "sanitize: all tests passed"

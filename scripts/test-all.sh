#!/usr/bin/env bash
# What `make test` runs. Each test executable runs once, every one (headless,
# view, application and widget tests, core included, and the journeys) under
# AddressSanitizer and UndefinedBehaviorSanitizer in the instrumented tree
# (scripts/sanitize.sh). The journeys' driver runs there against the
# optimised build's application and helpers: instrumented, the application
# took three to eight times the processor time (docs/engineering.md). The
# optimised build builds everything else it holds, the benchmarks too, which
# nothing here runs (`make bench` runs them): the application, the
# helpers the journeys start and the header check, whose tests that are no
# executable run there. Then a short run of every fuzz target, beside the
# instrumented tests' rest. Running the headless executables in both trees cost a second
# compile of their code and a second run (docs/engineering.md, "Build time").
# Each stage runs whatever the one before it found, so one run names every
# failure.
# Usage: scripts/test-all.sh BUILD JOBS
#   SANITIZE=0: no instrumented tree; BUILD builds and runs every executable.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
jobs="$2"
san="${SANITIZE_BUILD_DIR:-build-san}"
# Its instrumented tree holds every test executable, whatever the caller
# exported, its journeys starting the optimised tree's programs.
export SANITIZE_GUI=1
export SANITIZE_SKIP=""
export SANITIZE_JOURNEY_PROGRAMS="$(cd "$build" && pwd)"

# What a target of the optimised tree is made of.
inputs() { ninja -C "$build" -t query "$1" | sed -n '/^  input:/,/^  outputs:/p' | sed -n 's/^    \(||\? \)\?//p'; }

if [ "${SANITIZE:-1}" = 0 ]; then
  cmake --build "$build" --parallel "$jobs" --target all
  exec ./scripts/run-tests.sh "$build" "$jobs"
fi

./scripts/sanitize-configure.sh "$san"
# The test executables the instrumented tree runs.
instrumented=" $(cmake --build "$san" --target help | sed -n 's/^\(tests_[a-z0-9_]*\): phony$/\1/p' |
  grep -v '_autogen' | grep -vxF -f <(tr ' ' '\n' <<<"$SANITIZE_SKIP" | grep .) | tr '\n' ' ') "

# What the optimised tree's `all` holds, less those executables.
targets=()
optimised=()
for t in $(inputs all); do
  if [ "$t" != tests/all ]; then
    targets+=("$t")
    continue
  fi
  for u in $(inputs tests/all); do
    name="$(basename "$u")"
    case "$name" in
      tests_*) [[ "$instrumented" == *" $name "* ]] && continue; optimised+=("$name") ;;
      # A helper of a headless area serves the instrumented tests; one that an
      # optimised executable starts is among its dependencies.
      *_helper)
        area="$(find tests -name "$name.cpp" | head -1 | cut -d/ -f2)"
        [[ "$instrumented" == *" tests_$area "* ]] && continue ;;
    esac
    targets+=("$u")
  done
done
# The test executables' support library, which no helper links, when none of
# them builds here.
if [ ${#optimised[@]} -eq 0 ]; then
  kept=()
  for t in "${targets[@]}"; do [ "$(basename "$t")" = libtessik_test_support.a ] || kept+=("$t"); done
  targets=("${kept[@]}")
fi

# The instrumented tree and the fuzz targets build alongside, at a lower
# priority: the optimised build leaves cores idle at its links. Its tests then
# start, still at that priority, once the optimised build is done too, whose
# application the journeys start: the journeys wait on the window system part
# of their time, and their small shards fill the cores the other executables'
# shards leave idle as they wait on their helpers. Their output and status come
# back through files; a failed build goes on to the tests' stage, which builds
# again and names what failed.
san_log="$san/build-alongside.log"
san_tests_log="$san/tests-alongside.log"
san_status="$san/tests-alongside.status"
san_built="$san/build-alongside.status"
optimised_built="$san/optimised-built"
# Once the fuzz smoke is done and every journey shard has started, the
# instrumented tests run one shard more than JOBS at once: alone on the cores
# their shards wait on helper processes, servers and kills much of the time,
# and JOBS of them left the cores a sixth idle for the run's last two minutes.
# Beside the journeys they stay at JOBS: a test whose helper processes must
# all finish in time failed there with more. The journeys' shards take what
# is left of three times JOBS and one more, as many as ran at once when the
# optimised tree ran them beside JOBS instrumented shards.
san_free="$san/cores-free"
rm -f "$san_tests_log" "$san_status" "$san_built" "$san_free" "$optimised_built"
( s=0 b=0
  (SANITIZE_BUILD_DIR="$san" SANITIZE_BUILD_ONLY=1 nice -n 10 ./scripts/sanitize.sh "$jobs" &&
    SANITIZE_BUILD_DIR="$san" FUZZ_BUILD_ONLY=1 FUZZ_JOBS="$jobs" nice -n 10 ./scripts/fuzz.sh) >"$san_log" 2>&1 ||
    { b=1; tail -40 "$san_log" >"$san_tests_log"; }
  echo "$b" >"$san_built.part" && mv "$san_built.part" "$san_built"
  while [ ! -e "$optimised_built" ] && kill -0 $$ 2>/dev/null; do sleep 1; done
  SANITIZE_BUILD_DIR="$san" TESTS_WHOLE_MORE_AFTER="$san_free" TESTS_FINE_JOBS="$((jobs * 3 + 1))" \
    nice -n 10 ./scripts/sanitize.sh "$jobs" >>"$san_tests_log" 2>&1 || s=1
  echo "$s" >"$san_status.part" && mv "$san_status.part" "$san_status" ) &
san_run=$!

# ThreadSanitizer's tree (scripts/tsan.sh) builds and runs its suites
# alongside as well, at the same priority; TSAN=0 leaves it out.
tsan_log="$san/tsan-alongside.log"
tsan_status="$san/tsan-alongside.status"
rm -f "$tsan_log" "$tsan_status"
if [ "${TSAN:-1}" != 0 ]; then
  ( s=0; nice -n 10 ./scripts/tsan.sh "$jobs" >"$tsan_log" 2>&1 || s=1
    echo "$s" >"$tsan_status.part" && mv "$tsan_status.part" "$tsan_status" ) &
  tsan_run=$!
fi

status=0
optimised_log="$san/optimised-tests.log"
fuzz_log="$san/fuzz-run.log"
rm -f "$optimised_log" "$fuzz_log"
[ ${#optimised[@]} -gt 0 ] || optimised=(-)
if cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"; then
  touch "$optimised_built"
  ./scripts/run-tests.sh "$build" "$jobs" "${optimised[@]}" 2>&1 | tee "$optimised_log" || status=1
else
  touch "$optimised_built"
  echo "test-all: the optimised tree's build failed" >"$optimised_log"
  status=1
fi
opt_status="$status"
# The fuzz smoke runs on the targets built alongside, beside the rest of the
# instrumented tests: each target fuzzes for seconds of processor time, and at
# their lower priority the tests take what it leaves. Run after them, it
# waited for their slowest shards, which left a core idle. After a failed
# build it runs once the tests' stage has built again. FUZZ_SECONDS (default
# 5) is each target's processor time: in a 10 s run from the committed seeds,
# every target had reached 97-100 % of its final coverage by half its inputs.
fuzz_seconds="${FUZZ_SECONDS:-5}"
while [ ! -f "$san_built" ] && kill -0 "$san_run" 2>/dev/null; do sleep 1; done
fuzz_status=0
if [ "$(cat "$san_built" 2>/dev/null)" = 0 ]; then
  SANITIZE_BUILD_DIR="$san" FUZZ_RUN_ONLY=1 FUZZ_JOBS="$jobs" ./scripts/fuzz.sh "$fuzz_seconds" 2>&1 | tee "$fuzz_log" ||
    fuzz_status=1
  touch "$san_free"
  wait "$san_run" 2>/dev/null || true
else
  wait "$san_run" 2>/dev/null || true
  SANITIZE_BUILD_DIR="$san" FUZZ_JOBS="$jobs" ./scripts/fuzz.sh "$fuzz_seconds" 2>&1 | tee "$fuzz_log" || fuzz_status=1
fi
cat "$san_tests_log"
san_ok=1
[ "$(cat "$san_status" 2>/dev/null)" = 0 ] || { echo "test-all: the instrumented tests failed ($san_tests_log)" >&2; status=1; san_ok=0; }
[ "$fuzz_status" = 0 ] || status=1
if [ "${TSAN:-1}" != 0 ]; then
  wait "$tsan_run" 2>/dev/null || true
  # Its build's warnings stay in the file; a failed run shows its end.
  if [ "$(cat "$tsan_status" 2>/dev/null)" = 0 ]; then
    grep '^tsan: ' "$tsan_log" || true
  else
    tail -60 "$tsan_log"
    echo "test-all: ThreadSanitizer's run failed ($tsan_log)" >&2
    status=1
  fi
fi

# CI shows a run's last lines: they name every stage's outcome and why a
# failed test failed, whatever scrolled past above.
summary() { grep -E "^(tests|sanitize|fuzz|tsan|test-all): " "$1" 2>/dev/null | grep -v " left out: " | tail -${2:-4} || true; }
why() { [ -s "$1" ] && { echo "  why ($1):"; head -40 "$1" | sed 's/^/    /'; } || true; }
echo
echo "==== test-all: summary"
echo "  the optimised tree's tests:"
summary "$optimised_log" | sed 's/^/    /'
[ "$opt_status" = 0 ] || why "$build/test-logs/why.txt"
echo "  the instrumented tests:"
summary "$san_tests_log" | sed 's/^/    /'
[ "$san_ok" = 1 ] || why "$san/test-logs/why.txt"
echo "  fuzz smoke: $([ "$fuzz_status" = 0 ] && echo passed || { echo failed; summary "$fuzz_log" 2; })"
[ "${TSAN:-1}" = 0 ] || { echo "  ThreadSanitizer:"; summary "$tsan_log" 20 | sed 's/^/    /'; }
if [ "$status" = 0 ]; then echo "==== test-all: passed"; else echo "==== test-all: FAILED"; fi
exit "$status"

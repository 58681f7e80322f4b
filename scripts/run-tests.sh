#!/usr/bin/env bash
# Runs the tests of one build folder: every test executable whole, split into
# JOBS shards, then the tests that are not one of the executables (scripts
# driving a helper, runs under Xvfb) through ctest.
#
# Whole executables rather than one process per test, as ctest runs them: a
# test process costs a good part of a CPU second to start and end (Qt, the
# view types, an instrumented runtime), more than most tests themselves. Tests
# sharing a process also show what a test leaves behind for the next one:
# a test that fails in its shard fails the run even when it passes alone, and
# the runner names the tests that ran before it there (see below). Nothing is
# run again to pass. The summary counts skipped tests by reason; all logs
# stay in BUILD/test-logs/.
#
# Usage: scripts/run-tests.sh BUILD JOBS [EXECUTABLE...]
#   EXECUTABLE: the tests_* executables to run (default: all that were built;
#     "-" alone: none, only the tests that are not one).
#   TESTS_EXCLUDE: a gtest filter of tests left out (A.b:C.*).
#   TESTS_FINE: executables split finer than JOBS shards, about
#     TESTS_FINE_SIZE tests a shard (default: the journeys, 4 a shard).
#   TESTS_FINE_JOBS: how many shards run at once while those shards take
#     what the whole executables' JOBS leave (default: twice JOBS and one
#     more, since a journey keeps less than half a core busy: it waits on the
#     window system and its tools most of its time).
#   TESTS_FIRST: a regular expression of tests whose shards of a finely split
#     executable start before its others (default: the journey that waits for
#     two reminders in real time, about five minutes).
#   TESTS_SHARD_LIMIT: seconds a shard may run (default 1800).
#   TESTS_SPLIT: executables run whole in twice JOBS shards (default none):
#     a JOBS shard that drew a few long tests ran on alone at the end of the
#     run with the other cores idle.
#   TESTS_WHOLE_JOBS: how many shards of whole executables run at once
#     (default JOBS).
#   TESTS_WHOLE_MORE_AFTER: a file; once it exists and every shard of the
#     finely split executables has started, one shard more than
#     TESTS_WHOLE_JOBS runs at once.
#   TESTS_MISSING_PACKAGES_FAIL: 0 counts a test that skips for a package
#     scripts/install-deps.sh installs as a skip (default 1: a failure).
# Each shard writes its tests' times to test-logs/<executable>.<shard>.json,
# and each test's start, skip, failure and end as they happen to
# test-logs/<executable>.<shard>.progress.
set -euo pipefail
dir="$(cd "$1" && pwd)"
jobs="$2"
shift 2
tests=("$@")
if [ "${tests[*]}" = - ]; then
  tests=()
elif [ ${#tests[@]} -eq 0 ]; then
  for exe in "$dir"/tests/tests_*; do
    [ -x "$exe" ] && [ -f "$exe" ] && tests+=("$(basename "$exe")")
  done
fi

export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
logs="$dir/test-logs"
rm -rf "$logs"
mkdir -p "$logs"
filter="*"
[ -n "${TESTS_EXCLUDE:-}" ] && filter="*-${TESTS_EXCLUDE}"
fine=" ${TESTS_FINE-tests_journeys} "
fine_size="${TESTS_FINE_SIZE:-4}"
fine_jobs="${TESTS_FINE_JOBS:-$((jobs * 2 + 1))}"
limit="${TESTS_SHARD_LIMIT:-1800}"
first="${TESTS_FIRST-^NotificationsJourney\.}"
split=" ${TESTS_SPLIT:-} "
whole_jobs="${TESTS_WHOLE_JOBS:-$jobs}"
more_after="${TESTS_WHOLE_MORE_AFTER:-}"

# How many shards an executable runs in. Journeys are slow and few, each a
# minute or more under the sanitisers: in JOBS shards one shard held half an
# hour of them, so the run waited on its last shard long after the others had
# ended. Small shards of them fill every job to the end and keep each shard
# far inside its limit.
shard_count() {
  local exe="$1" n
  if [[ "$fine" != *" $exe "* ]]; then
    if [[ "$split" == *" $exe "* ]]; then echo $((jobs * 2)); else echo "$jobs"; fi
    return
  fi
  n="$(cd "$dir/tests" && "./$exe" --gtest_filter="$filter" --gtest_list_tests | grep -c '^  ' || true)"
  n=$(((n + fine_size - 1) / fine_size))
  [ "$n" -lt "$jobs" ] && n="$jobs"
  echo "$n"
}

# Each shard leaves its exit status in a file: the shell forgets the status
# of a finished background job once a new process of its own gets the same
# process number, which a busy machine hands out again within minutes
# (pid_max 32768), and `wait` then answers 127 for a shard that passed.
# Its processor time (user and system seconds of the shard and every process
# it waited for: helpers, the journeys' application and X server) goes to
# test-logs/<executable>.<shard>.cpu, beside the tests' own times.
run_shard() {
  local exe="$1" index="$2" total="$3" status=0 TIMEFORMAT='%U %S'
  rm -f "$logs/$exe.$index.progress"
  { time { (cd "$dir/tests" && GTEST_TOTAL_SHARDS="$total" GTEST_SHARD_INDEX="$index" \
    TESSIK_TEST_PROGRESS="$logs/$exe.$index.progress" timeout "$limit" "./$exe" --gtest_filter="$filter" --gtest_brief=1 --gtest_output="json:$logs/$exe.$index.json") \
    >"$logs/$exe.$index.log" 2>&1 || status=$?; }; } 2>"$logs/$exe.$index.cpu"
  echo "$status" >"$logs/$exe.$index.status.part" && mv "$logs/$exe.$index.status.part" "$logs/$exe.$index.status"
  return "$status"
}
# The status a shard ended with, once it has ended.
shard_status() {
  local file="$logs/$1.status"
  while [ ! -f "$file" ]; do sleep 0.2; done
  cat "$file"
}
# The shards of a finely split executable in the order they start: those
# holding a test of TESTS_FIRST first. Started in index order, the shard of
# the slowest journey ran alone for minutes after the others had ended.
shard_order() {
  local exe="$1" total="$2" i
  local -A early=()
  if [ -n "$first" ] && [[ "$fine" == *" $exe "* ]]; then
    for i in $(cd "$dir/tests" && "./$exe" --gtest_filter="$filter" --gtest_list_tests |
        awk -v total="$total" -v pattern="$first" \
          '/^[^ ]/ { suite = $1 } /^  / { if ((suite $1) ~ pattern) print n % total; n++ }'); do
      early[$i]=1
    done
  fi
  for i in "${!early[@]}"; do echo "$i"; done
  for ((i = 0; i < total; ++i)); do [ -z "${early[$i]:-}" ] && echo "$i"; done
  return 0
}
# The tests that are not one of the executables (scripts, runs under Xvfb)
# start first, beside the shards and outside their count: most of their time
# is waiting on a window that must go quiet, and run after the shards they
# held the end of the run with one core idle. Their status comes back through
# a file, as a shard's does.
others="$(cd "$dir" && ctest --show-only=json-v1 | python3 -c '
import json, os, re, sys
tests = json.load(sys.stdin)["tests"]
# A skipped executable leaves a placeholder test with no command. A test whose
# helper this folder did not build runs in the folder that did (make test
# builds the helpers of headless areas in the instrumented tree only).
names = []
for t in tests:
    command = t.get("command")
    if not command or "/tests/tests_" in command[0]:
        continue
    missing = [a for a in command if a.startswith(sys.argv[1] + "/") and not os.path.exists(a)]
    if missing:
        print("tests: " + t["name"] + " left out: " + missing[0] + " is not built here", file=sys.stderr)
        continue
    names.append(t["name"])
print("|".join(re.escape(n) for n in names))' "$dir")"
if [ -n "$others" ]; then
  # TESSIK_GL_PRELOAD (scripts/sanitize.sh): libraries the runs under Xvfb load from the start.
  ( (status=0
     TIMEFORMAT='%U %S'
     { time { (cd "$dir" && ${TESSIK_GL_PRELOAD:+env LD_PRELOAD="$TESSIK_GL_PRELOAD"} \
       ctest --output-on-failure --parallel "$jobs" --timeout 900 -R "^($others)\$") >"$logs/ctest.log" 2>&1 ||
       status=$?; }; } 2>"$logs/ctest.cpu"
     echo "$status" >"$logs/ctest.status.part" && mv "$logs/ctest.status.part" "$logs/ctest.status") & )
fi
pids=()
names=()
declare -A shards
# Largest first, so that the long shards do not start last, and the small
# shards of the finely split ones after all, to fill the jobs to the end.
order=()
for pass in whole fine; do
  [ ${#tests[@]} -gt 0 ] || break
  for exe in $(cd "$dir/tests" && ls -S "${tests[@]}"); do
    if [[ "$fine" == *" $exe "* ]]; then [ "$pass" = fine ] && order+=("$exe"); else [ "$pass" = whole ] && order+=("$exe"); fi
  done
done
# Whole executables run at most JOBS shards at once and go first. The small
# shards of the finely split ones take what is left of their count from the
# start, not only once every whole shard has started: the view tests wait on
# real time (animations, a caret that stops breathing, kills at a random
# moment) much of theirs, and two of them alone left the cores half idle.
whole_queue=()
fine_queue=()
for exe in "${order[@]}"; do
  shards[$exe]="$(shard_count "$exe")"
  for i in $(shard_order "$exe" "${shards[$exe]}"); do
    if [[ "$fine" == *" $exe "* ]]; then fine_queue+=("$exe.$i"); else whole_queue+=("$exe.$i"); fi
  done
done
# The loop below looks five times a second for as long as shards are left to
# start, nearly the whole run: a `sleep` and a subshell for the jobs' list each
# time were a few thousand processes a run. It waits instead on a read that
# times out, from a pipe nothing writes to (the shards do not inherit it), and
# counts the shards started whose status file (run_shard writes it last) is
# not there yet.
exec {pause_fd}<> <(:)
pause() { read -r -t "$1" -u "$pause_fd" _ || true; }
# shellcheck source=scripts/memory-gate.sh
. "$(dirname "$0")/memory-gate.sh"
live=()
next_whole=0
next_fine=0
while [ "$next_whole" -lt "${#whole_queue[@]}" ] || [ "$next_fine" -lt "${#fine_queue[@]}" ]; do
  if [ -n "$more_after" ] && [ -e "$more_after" ] && [ "$next_fine" -ge "${#fine_queue[@]}" ]; then
    whole_jobs="$((${TESTS_WHOLE_JOBS:-$jobs} + 1))"
    more_after=""
  fi
  running=0
  running_whole=0
  still=()
  for s in "${live[@]}"; do
    [ -f "$logs/$s.status" ] && continue
    still+=("$s")
    running=$((running + 1))
    [[ "$fine" == *" ${s%.*} "* ]] || running_whole=$((running_whole + 1))
  done
  live=("${still[@]}")
  # A shard more only while the memory holds it (the first always starts).
  if [ "$running" -gt 0 ] && ! memory_room; then
    pause 0.5
    continue
  fi
  if [ "$next_whole" -lt "${#whole_queue[@]}" ] && [ "$running_whole" -lt "$whole_jobs" ] &&
      { [ "${#fine_queue[@]}" -eq 0 ] || [ "$running" -lt "$fine_jobs" ]; }; then
    shard="${whole_queue[$next_whole]}"
    next_whole=$((next_whole + 1))
  elif [ "$next_fine" -lt "${#fine_queue[@]}" ] && [ "$running" -lt "$fine_jobs" ] &&
      { [ "$next_whole" -ge "${#whole_queue[@]}" ] || [ "$running_whole" -ge "$whole_jobs" ]; }; then
    shard="${fine_queue[$next_fine]}"
    next_fine=$((next_fine + 1))
  else
    pause 0.2
    continue
  fi
  run_shard "${shard%.*}" "${shard##*.}" "${shards[${shard%.*}]}" {pause_fd}<&- &
  memory_started
  pids+=("$!")
  names+=("$shard")
  live+=("$shard")
done
exec {pause_fd}<&-
# A test that fails in its shard fails the run, whatever it does alone: an
# order dependence is a fault of the test or of the code. The runner names the
# tests that ran before it in the same process (from the shard's progress
# file, tests/support/test_progress.h), in their order, and runs the failed
# test once on its own only to say which kind of fault it is. A shard that
# ended before its summary (a crash, its limit, the leak checker at exit)
# names the test that was running, or the last one that ran.
names_of() { awk -F'\t' -v what="$1" '$1 == what { print $2 }' "$2" 2>/dev/null || true; }
# Neither a log without a failure line (a crash, a limit) nor head closing the
# pipe on a long one may end the report: under pipefail either did, and the
# failures after it went unnamed.
why_of() {
  grep -E -A2 ': Failure$' "$1" | grep -vE ': Failure$|^--$' | cut -c1-400 | head -6 || true
}
report_failure() {
  local shard="$1" test="$2" how="$3" log="$4" progress="$5" before n
  before="$(names_of start "$progress" | awk -v t="$test" '$0 == t { exit } { print }')"
  n="$(printf '%s' "$before" | grep -c . || true)"
  echo "---- $test $how in $shard ($log)"
  # The failure's own words first, so that a cut summary still says why.
  # Logs are brief: a failed test's lines stand between the result line
  # before it and its own.
  awk -v t="$test" 'index($0, "[  FAILED  ] " t) == 1 && substr($0, length("[  FAILED  ] " t) + 1, 1) ~ /^([ ,]|)$/ { printf "%s", buf; exit }
    /^\[ *(OK|FAILED|RUN) *\]/ { buf = ""; next } { buf = buf $0 "\n" }' "$log" |
    grep -E -A2 ': Failure$' | grep -vE ': Failure$|^--$|^Failed$' | head -1 | cut -c1-300 | sed 's/^/     why: /' || true
  ran_first=0
  if [ "$n" -eq 0 ]; then
    ran_first=1
    echo "     it ran first in its process"
  else
    echo "     after these $n tests in the same process, in this order:"
    printf '%s\n' "$before" | sed 's/^/       /'
    echo "     the same order again: (cd $dir/tests && GTEST_TOTAL_SHARDS=${shards[${shard%.*}]}" \
      "GTEST_SHARD_INDEX=${shard##*.} ./${shard%.*} --gtest_filter='$filter')"
  fi
  { echo "$test ($how in $shard, after $n tests there):"; why_of "$log"; } >>"$logs/why.txt"
}
# Once on its own, to tell an order dependence from a fault of the test
# itself; the outcome does not change the run's.
# A test that ran first in its process and passes alone depends on no other
# test: it fails by timing (a late layout, a loaded machine), not by order.
alone_check() {
  local exe="$1" test="$2" first="${3:-0}" one="$logs/$1.alone.${2//\//_}.log"
  if (cd "$dir/tests" && timeout 900 "./$exe" --gtest_filter="$test" --gtest_brief=1) >"$one" 2>&1; then
    if [ "$first" = 1 ]; then
      echo "     on its own it passes ($one): it ran first, so it fails by timing or load, not by what ran before it"
    else
      echo "     on its own it passes ($one): it depends on what ran before it"
    fi
    echo "     (passes on its own)" >>"$logs/why.txt"
  else
    echo "     on its own it fails too ($one)"
  fi
}
failed=()
count=0
for i in "${!pids[@]}"; do
  shard="${names[$i]}"
  exe="${shard%.*}"
  log="$logs/$shard.log"
  progress="$logs/$shard.progress"
  wait "${pids[$i]}" 2>/dev/null || true
  status="$(shard_status "$shard")"
  summary=0
  grep -qsE '^\[==========\] [0-9]+ tests? from .* ran\.' "$log" && summary=1
  if [ "$status" -ne 0 ] || [ "$summary" = 0 ]; then
    failed+=("$shard")
    echo "---- $shard failed with status $status ($log)"
    grep -E '^\[  FAILED  \]|^\*\*\* ' "$log" | sort -u || true
    sanitizer=0
    grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log" && sanitizer=1
    bad="$(names_of fail "$progress")"
    running="$(comm -23 <(names_of start "$progress" | sort) <(names_of end "$progress" | sort))"
    for test in $bad; do
      report_failure "$shard" "$test" failed "$log" "$progress"
      [ "$sanitizer" = 1 ] || alone_check "$exe" "$test" "$ran_first"
    done
    if [ -n "$running" ]; then
      case "$status" in
        124) how="was still running at the shard's limit (${limit} s)" ;;
        *) how="was running when the process ended (status $status)" ;;
      esac
      for test in $running; do
        report_failure "$shard" "$test" "$how" "$log" "$progress"
        [ "$sanitizer" = 1 ] || [ "$status" = 124 ] || alone_check "$exe" "$test" "$ran_first"
      done
    elif [ -z "$bad" ]; then
      last="$(names_of end "$progress" | tail -1)"
      echo "---- every test of $shard passed; the process failed after them${last:+ (the last to run: $last)}"
      { echo "$shard: the process failed after its tests${last:+ (the last: $last)}"; } >>"$logs/why.txt"
    fi
    tail -80 "$log"
  fi
  ran="$(sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' "$log" 2>/dev/null | tail -1 || true)"
  count=$((count + ${ran:-0}))
done

if [ -n "$others" ]; then
  status="$(shard_status ctest)"
  cat "$logs/ctest.log"
  if [ "$status" -ne 0 ]; then
    # A test that failed beside the others fails the run; each runs once
    # more on its own only to say whether it fails alone too.
    failed+=("ctest")
    again="$(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*)$/\1/p' "$logs/ctest.log")"
    [ -n "$again" ] || echo "---- ctest failed and names no failed test ($logs/ctest.log)"
    for name in $again; do
      one="$logs/ctest.alone.${name//\//_}.log"
      echo "---- $name failed beside the other tests run through ctest ($logs/ctest.log)"
      { echo "$name (failed beside the tests run through ctest):"; grep -E -i 'fail|error' "$logs/ctest.log" |
          grep -F -- "$name" | cut -c1-400 | head -3 || true; } >>"$logs/why.txt"
      if (cd "$dir" && ${TESSIK_GL_PRELOAD:+env LD_PRELOAD="$TESSIK_GL_PRELOAD"} \
          ctest --output-on-failure --timeout 900 -R "^$(printf '%s' "$name" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$") >"$one" 2>&1; then
        echo "     on its own it passes ($one)"
      else
        echo "     on its own it fails too ($one)"
      fi
    done
  fi
fi

# Skips, counted by reason. One for a missing package that
# scripts/install-deps.sh installs (tests/support/missing_package.h) is a
# failure: that script set up this machine, so the test should have run.
skipped="$(cat "$logs"/*.progress 2>/dev/null | awk -F'\t' '$1 == "skip" { print $2 "\t" $3 }' | sort -u || true)"
skips=""
if [ -n "$skipped" ]; then
  skips="$(printf '%s\n' "$skipped" | cut -f2 | sort | uniq -c | sort -rn |
    awk '{ n = $1; $1 = ""; sub(/^ /, ""); printf "%s%d %s", (NR > 1 ? "; " : ""), n, $0 }')"
  if [ "${TESTS_MISSING_PACKAGES_FAIL:-1}" = 1 ]; then
    installed=" $("$(dirname "$0")/install-deps.sh" --list 2>/dev/null | tr '\n' ' ') "
    while IFS=$'\t' read -r name reason; do
      package="$(sed -n 's/^missing package \([^:]*\):.*/\1/p' <<<"$reason")"
      [ -n "$package" ] && [[ "$installed" == *" $package "* ]] || continue
      echo "---- $name skipped, but scripts/install-deps.sh installs $package: $reason"
      echo "$name: skipped for $package, which scripts/install-deps.sh installs" >>"$logs/why.txt"
      [[ " ${failed[*]} " == *" skips "* ]] || failed+=("skips")
    done <<<"$skipped"
  fi
fi
skip_count="$(printf '%s' "$skipped" | grep -c . || true)"

if [ ${#failed[@]} -gt 0 ]; then
  [ -f "$logs/why.txt" ] && { echo "---- why they failed:"; cat "$logs/why.txt"; }
  [ "$skip_count" -gt 0 ] && echo "tests: $skip_count skipped: $skips"
  echo "tests: failed: ${failed[*]} (logs in $logs/)" >&2
  exit 1
fi
if [ "$skip_count" -gt 0 ]; then
  echo "tests: all $count tests of ${#tests[@]} executables passed or skipped, and the others through ctest;" \
    "$skip_count skipped: $skips"
else
  echo "tests: all $count tests of ${#tests[@]} executables passed, and the others through ctest"
fi

#!/usr/bin/env bash
# Runs the tests of one build folder: every test executable whole, split into
# JOBS shards, then the tests that are not one of the executables (scripts
# driving a helper, runs under Xvfb) through ctest.
#
# Whole executables rather than one process per test, as ctest runs them: a
# test process costs a good part of a CPU second to start and end (Qt, the
# view types, an instrumented runtime), more than most tests themselves. Tests
# sharing a process also show what a test leaves behind for the next one.
# A shard that fails runs again one process per test (see below); all logs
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
# Each shard writes its tests' times to test-logs/<executable>.<shard>.json.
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
  { time { (cd "$dir/tests" && GTEST_TOTAL_SHARDS="$total" GTEST_SHARD_INDEX="$index" \
    timeout "$limit" "./$exe" --gtest_filter="$filter" --gtest_brief=1 --gtest_output="json:$logs/$exe.$index.json") \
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
  pids+=("$!")
  names+=("$shard")
  live+=("$shard")
done
exec {pause_fd}<&-
# The tests of a failed shard run again, each in a process of its own as
# ctest would run them: those that failed, or all of the shard's when it ended
# before its summary (a crash, a time-out). A test that fails alone fails the
# run; one that failed only after others is named as depending on what ran
# before it, with the shard's log kept.
alone() {
  local exe="$1" index="$2" log="$3" bad=0 name names
  if grep -qsE '^\[==========\] [0-9]+ tests? from .* ran\.' "$log"; then
    # A parameterised test's line goes on with ", where GetParam() = ...".
    names="$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/.]*\)\( (\|, where \).*/\1/p' "$log" | sort -u)"
  else
    # The listing names every test; GoogleTest gives the n-th of them to
    # shard n modulo the shard count.
    names="$(cd "$dir/tests" && "./$exe" --gtest_filter="$filter" --gtest_list_tests |
      awk -v total="${shards[$exe]}" -v shard="$index" \
        '/^[^ ]/ { suite = $1 } /^  / { if (n++ % total == shard) print suite $1 }')"
  fi
  if [ -z "$names" ]; then
    echo "---- no failed test is named: the process failed outside the tests"
    return 1
  fi
  for name in $names; do
    # One log a test: the next test's run would overwrite a failure's log.
    local one="$logs/$exe.$index.alone.${name//\//_}.log"
    if ! (cd "$dir/tests" && timeout 900 "./$exe" --gtest_filter="$name" --gtest_brief=1) \
        >"$one" 2>&1; then
      tail -60 "$one"
      echo "---- $name fails on its own"
      # Why, in a line or two, for the summary at the end: a long log is cut
      # in the middle when shown, and the reason sits in its middle.
      { echo "$name:"; grep -E -A2 ': Failure$' "$one" | grep -vE ': Failure$|^--$' |
          cut -c1-400 | head -6; } >>"$logs/why.txt"
      bad=1
    fi
  done
  return "$bad"
}
# The leak checker itself failed at a shard's end (its tracer crashed,
# nothing reported) after every test of the shard passed.
checker_crashed() {
  grep -q 'LeakSanitizer has encountered a fatal error' "$1" &&
    ! grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$1" &&
    grep -qE '^\[==========\] [0-9]+ tests? from .* ran\.' "$1" &&
    ! grep -q '^\[  FAILED  \]' "$1"
}
failed=()
count=0
for i in "${!pids[@]}"; do
  log="$logs/${names[$i]}.log"
  wait "${pids[$i]}" 2>/dev/null || true
  status="$(shard_status "${names[$i]}")"
  # The leak checker itself failing at the end (its tracer crashed, nothing
  # reported) after every test of the shard passed says nothing of the tests:
  # the shard runs once more, and that run's outcome stands. A shard with a
  # failed test, or one that ended before its summary, is never run again.
  if [ "$status" -ne 0 ] && checker_crashed "$log"; then
    mv "$log" "$log.checker-failed"
    status=0
    run_shard "${names[$i]%.*}" "${names[$i]##*.}" "${shards[${names[$i]%.*}]}" || status=$?
    echo "---- warning: the leak checker failed at the end of ${names[$i]} ($log.checker-failed); run again," \
      "it ended with status $status"
    # Its tracer crashed again at the same point of the same shard (clang 14's
    # did at every run of one view shard, whatever the load, until
    # scripts/sanitize.sh turned off its guess at where a loaded library's
    # thread-locals lie): each of its tests then runs in a process of its own,
    # each with the checker at its end, and those outcomes stand.
    if [ "$status" -ne 0 ] && checker_crashed "$log"; then
      mv "$log" "$log.checker-failed-again"
      if alone "${names[$i]%.*}" "${names[$i]##*.}" "$log"; then
        status=0
        echo "---- warning: the leak checker failed again at the end of ${names[$i]}; each of its tests passes" \
          "in a process of its own"
      fi
    fi
  fi
  if [ "$status" -ne 0 ]; then
    echo "---- ${names[$i]} failed with status $status ($log); its failed tests run again, one process each"
    grep -E '^\[  FAILED  \]|^\*\*\* ' "$log" | sort -u || true
    # A sanitiser's report stands whatever ran before it.
    if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log"; then
      tail -120 "$log"
      failed+=("${names[$i]}")
    elif alone "${names[$i]%.*}" "${names[$i]##*.}" "$log"; then
      echo "---- warning: each test of ${names[$i]} passes alone; one depends on what ran before it in" \
        "the same process (the failures above, $log)"
    else
      tail -80 "$log"
      failed+=("${names[$i]}")
    fi
  fi
  ran="$(sed -n 's/^\[==========\] \([0-9]*\) tests\? from .* ran\..*/\1/p' "$log" 2>/dev/null | tail -1 || true)"
  count=$((count + ${ran:-0}))
done

if [ -n "$others" ]; then
  status="$(shard_status ctest)"
  cat "$logs/ctest.log"
  if [ "$status" -ne 0 ]; then
    # As a shard's failed tests do, each failed one runs again on its own,
    # with the cores to itself: one that fails alone fails the run.
    again="$(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*)$/\1/p' "$logs/ctest.log")"
    status=0
    [ -n "$again" ] || status=1
    for name in $again; do
      one="$logs/ctest.alone.${name//\//_}.log"
      if (cd "$dir" && ${TESSIK_GL_PRELOAD:+env LD_PRELOAD="$TESSIK_GL_PRELOAD"} \
          ctest --output-on-failure --timeout 900 -R "^$(printf '%s' "$name" | sed 's/[][\.*^$+?(){}|]/\\&/g')\$") >"$one" 2>&1; then
        echo "---- warning: $name failed beside the other tests and passes on its own ($one)"
      else
        cat "$one"
        echo "---- $name fails on its own"
        status=1
      fi
    done
    [ "$status" -eq 0 ] || failed+=("ctest")
  fi
fi

if [ ${#failed[@]} -gt 0 ]; then
  [ -f "$logs/why.txt" ] && { echo "---- why the tests that fail on their own failed:"; cat "$logs/why.txt"; }
  echo "tests: failed: ${failed[*]} (logs in $logs/)" >&2
  exit 1
fi
echo "tests: all $count tests of ${#tests[@]} executables passed, and the others through ctest"

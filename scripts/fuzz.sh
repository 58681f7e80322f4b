#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-san, shared with scripts/sanitize.sh) and
# runs each for SECONDS (default 60) of processor time, FUZZ_JOBS of them at a
# time, starting from its committed seeds in fuzz/corpus/<name>/. Processor
# time, not the clock's: beside other work a target still tries as many
# inputs (libFuzzer's own limit, -max_total_time, is the clock's; it stays as a
# bound at three times SECONDS).
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: names without "_fuzz")
# New inputs the fuzzer finds stay in build-san/corpus/<name>/ (not committed);
# a crash leaves its input in build-san/crashes/ and fails the script, which
# also prints the input (base64) so a run whose folder is gone still gives it.
# FUZZ_BUILD_ONLY=1 builds the targets and runs none; FUZZ_RUN_ONLY=1 runs
# targets built before, so that it may run beside other work in the folder.
# FUZZ_SEED (default 1) fixes the fuzzer's choices, so a run of the same commit
# and length makes the same inputs on any machine; a crash one run finds, the
# next finds again. FUZZ_SEED=0 lets libFuzzer pick one (it logs "Seed:").
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
dir="${FUZZ_BUILD_DIR:-${SANITIZE_BUILD_DIR:-build-san}}"
seconds="${1:-60}"
shift || true
jobs="${FUZZ_JOBS:-$(nproc)}"
seed="${FUZZ_SEED:-1}"

[ "${FUZZ_RUN_ONLY:-0}" = 1 ] || "$root/scripts/sanitize-configure.sh" "$dir"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do
    n="$(basename "$f" .cpp)"
    targets+=("${n%_fuzz}")
  done
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=("${t}_fuzz"); done
[ "${FUZZ_RUN_ONLY:-0}" = 1 ] || cmake --build "$dir" --parallel "$jobs" --target "${build_targets[@]}"
[ "${FUZZ_BUILD_ONLY:-0}" = 1 ] && exit 0

# intercept_tls_get_addr=0: as scripts/sanitize.sh says, or the leak check at
# a target's exit may crash.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:intercept_tls_get_addr=0:suppressions=$root/tests/sanitizers/asan.supp"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
mkdir -p "$dir/crashes" "$dir/fuzz-logs"
failed=()
tick="$(getconf CLK_TCK)"
# The waits below look several times a second while targets run; each look
# starts no process: a read that times out on a pipe nothing writes to
# instead of `sleep`, and results in variables and files instead of subshells.
exec {pause_fd}<> <(:)
pause() { read -r -t "$1" -u "$pause_fd" _ || true; }
# User and system time of a running process, in clock ticks, into `used`
# (empty once it has ended).
ticks() {
  used=""
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 0
  # The fields after the command's name, which may hold spaces and ")".
  set -- ${stat##*") "}
  [ "$1" = Z ] || used=$((${12} + ${13}))
}
run() {
  local t="$1" pid used status=0 stopped=0
  mkdir -p "$dir/corpus/$t"
  touch "$dir/fuzz-logs/${t}.start"
  # The first folder receives new inputs; the committed seeds are only read.
  "$dir/fuzz/${t}_fuzz" -seed="$seed" -max_total_time="$((seconds * 3))" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$dir/crashes/${t}-" "$dir/corpus/$t" "fuzz/corpus/$t" \
    >"$dir/fuzz-logs/${t}.log" 2>&1 {pause_fd}<&- &
  pid=$!
  while ticks "$pid" && [ -n "$used" ]; do
    if [ "$used" -ge "$((seconds * tick))" ]; then
      # SIGUSR1 asks libFuzzer to stop after the current input and end as
      # after -max_total_time (status 0, leak check included). SIGINT ended it
      # inside the signal handler, which could then wait forever on the
      # allocator's lock when the signal came during an allocation.
      kill -USR1 "$pid" 2>/dev/null && stopped=1
      break
    fi
    pause 0.25
  done
  if [ "$stopped" = 1 ]; then
    # An input still running is the target's own time-out (-timeout=10); an
    # end that never comes after that is reported, not waited for.
    for ((k = 0; k < 480; ++k)); do ticks "$pid"; [ -n "$used" ] || break; pause 0.25; done
    ticks "$pid"
    if [ -n "$used" ]; then
      echo "== $t: still running 120 s after it was asked to stop; killed" >>"$dir/fuzz-logs/${t}.log"
      kill -KILL "$pid" 2>/dev/null
    fi
  fi
  wait "$pid" || status=$?
  return "$status"
}
running=()
for t in "${targets[@]}"; do
  while jobs -rp >"$dir/fuzz-logs/.running" && mapfile -t running <"$dir/fuzz-logs/.running" &&
      [ "${#running[@]}" -ge "$jobs" ]; do
    pause 0.2
  done
  echo "== $t: ${seconds} processor s, seed $seed"
  # Each run keeps its own status: `wait PID` forgets an ended job's status
  # once a later child of this shell is given the same pid (pids wrap at
  # 32768 on a busy machine), says "not a child" and a clean target read as
  # a crash.
  rm -f "$dir/fuzz-logs/${t}.status"
  { status=0; run "$t" || status=$?; echo "$status" >"$dir/fuzz-logs/${t}.status"; } &
done
wait
for t in "${targets[@]}"; do
  status=""
  read -r status 2>/dev/null <"$dir/fuzz-logs/${t}.status" || true
  if [ "$status" = 0 ]; then
    # A target interrupted while it still reads its seeds has no such line yet.
    { grep -E '^#[0-9]+' "$dir/fuzz-logs/${t}.log" || echo "#0 (reading its seeds)"; } | tail -1 | sed "s/^/$t: /"
  else
    tail -40 "$dir/fuzz-logs/${t}.log"
    # Only what this run wrote: the folder may keep inputs of earlier runs.
    for input in $(find "$dir/crashes" -name "${t}-*" -newer "$dir/fuzz-logs/${t}.start"); do
      echo "== $t: the input, $(stat -c %s "$input") bytes, base64 ($input):"
      base64 -w 0 "$input"
      echo
    done
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: crashes in ${failed[*]} (inputs in $dir/crashes/)" >&2
  exit 1
fi

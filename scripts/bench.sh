#!/usr/bin/env bash
# What `make bench` runs: builds the benchmarks of the optimised tree and runs
# each once, one after another, so that none times another's load. `make test`
# neither builds nor runs them. Each prints its ratios to a floor measured in
# the same run (docs/engineering.md).
# Usage: scripts/bench.sh BUILD JOBS [Google Benchmark options...]
#   BENCH="editor_open vault_unlock": only those executables (bench_<name>).
set -euo pipefail
cd "$(dirname "$0")/.."
build="$1"
jobs="$2"
shift 2
cmake --build "$build" --parallel "$jobs" --target bench/all
# The views' benchmarks need a platform: without a display they draw offscreen.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
fi
status=0
ran=0
for exe in "$build"/bench/bench_*; do
  name="$(basename "$exe")"
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  # Floors that a benchmark starts itself.
  case "$name" in bench_floor_*) continue ;; esac
  if [ -n "${BENCH:-}" ] && [[ " $BENCH " != *" ${name#bench_} "* ]]; then
    continue
  fi
  echo "== $name"
  ran=$((ran + 1))
  if ! "$exe" "$@"; then
    echo "$name failed" >&2
    status=1
  fi
done
if [ "$ran" = 0 ]; then
  echo "no benchmark ran${BENCH:+ (BENCH=$BENCH)}" >&2
  exit 1
fi
exit "$status"

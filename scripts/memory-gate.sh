# Sourced by the test runners. Whether the machine has room for one more test
# process: the memory it has left (MemAvailable) less what the processes
# started in the last seconds are still growing into. A CI machine may have
# no swap: past its memory every process waits on the kernel's reclaim, and a
# whole run stalled for minutes that way, its journeys and tests timing out
# together.
#   TESTS_MIN_FREE_MB: memory kept free (default 3072).
#   TESTS_START_MB: what a process just started is counted as (default 700).
gate_min_mb="${TESTS_MIN_FREE_MB:-3072}"
gate_each_mb="${TESTS_START_MB:-700}"
gate_starts=()
memory_room() {
  local free now recent=0 t
  local kept=()
  free="$(awk '/^MemAvailable:/ { print int($2 / 1024); exit }' /proc/meminfo 2>/dev/null || true)"
  [ -n "$free" ] || return 0
  now=$SECONDS
  for t in "${gate_starts[@]}"; do
    if [ $((now - t)) -lt 8 ]; then
      kept+=("$t")
      recent=$((recent + 1))
    fi
  done
  gate_starts=("${kept[@]}")
  [ $((free - recent * gate_each_mb)) -ge "$gate_min_mb" ]
}
memory_started() { gate_starts+=("$SECONDS"); }
# Compile jobs the memory allows: a unity batch under a sanitiser takes about
# 2.5 GB; at least 2, at most the given number.
memory_compile_jobs() {
  local total
  total="$(awk '/^MemTotal:/ { print int($2 / 1024); exit }' /proc/meminfo 2>/dev/null || true)"
  [ -n "$total" ] || { echo "$1"; return; }
  local fit=$((total / 2560))
  [ "$fit" -ge 2 ] || fit=2
  [ "$fit" -le "$1" ] || fit="$1"
  echo "$fit"
}

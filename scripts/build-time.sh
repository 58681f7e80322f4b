#!/usr/bin/env bash
# Clean build and test run of a commit in a temporary folder, on N cores, the
# way CI runs it (`make configure`, then `make test`, which builds what it
# runs): prints the times of both, and the step times of each build folder.
#
#   scripts/build-time.sh [-c CORES] [-r REVISION] [-w] [-k]
#
#   -c CORES     cores to use (default 2): the process is pinned to that many
#                CPUs and builds and tests with as many jobs
#   -r REVISION  commit to measure (default HEAD; uncommitted changes are not in it)
#   -w           warm: build through the machine's ccache, as a CI machine that
#                keeps its cache does (default: ccache off, a cold build)
#   -k           keep the temporary folder
set -euo pipefail

cores=2
rev=HEAD
keep=0
warm=0
while getopts "c:r:wk" opt; do
  case "$opt" in
    c) cores="$OPTARG" ;;
    r) rev="$OPTARG" ;;
    w) warm=1 ;;
    k) keep=1 ;;
    *) sed -n '2,12p' "$0"; exit 2 ;;
  esac
done

repo="$(cd "$(dirname "$0")/.." && pwd)"
commit="$(git -C "$repo" rev-parse --short "$rev")"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/tessik-build-time.XXXXXX")"
cleanup() { if [ "$keep" -eq 0 ]; then rm -rf "$tmp"; else echo "kept $tmp"; fi; }
trap cleanup EXIT

git clone -q --no-checkout "$repo" "$tmp/src"
git -C "$tmp/src" checkout -q "$commit"

# Pin to the first N CPUs this process may use.
pin=()
if command -v taskset >/dev/null; then
  cpus="$(python3 -c 'import os,sys; print(",".join(map(str, sorted(os.sched_getaffinity(0))[:int(sys.argv[1])])))' "$cores")"
  pin=(taskset -c "$cpus")
fi

if [ "$warm" -eq 0 ]; then
  export CCACHE_DISABLE=1
fi

# Runs one make step; sets `wall` and `cpu` (user + system seconds of the whole
# process tree, which depends far less on other load of the machine).
step() {
  local log="$1"; shift
  local TIMEFORMAT='%R %U %S' t status=0
  { t="$( { time "${pin[@]}" make "$@" JOBS="$cores" >"$tmp/$log.log" 2>&1; } 2>&1 )"; } || status=$?
  # A failing make leaves its time on the last line.
  t="$(printf '%s\n' "$t" | tail -1)"
  wall="$(awk '{printf "%.0f", $1}' <<<"$t")"
  cpu="$(awk '{printf "%.0f", $2 + $3}' <<<"$t")"
  return "$status"
}

cd "$tmp/src"
load0="$(cut -d' ' -f1-3 /proc/loadavg)"
step configure configure || { tail -50 "$tmp/configure.log"; exit 1; }
cw=$wall cc=$cpu
status=0
step test test || status=$?
tw=$wall tc=$cpu

summary="$(grep -E 'tests passed|tests failed' "$tmp/test.log" | tail -1 || true)"
mode=cold
[ "$warm" -eq 1 ] && mode="warm ccache"
echo "commit $commit, $mode, $cores cores (${pin[*]:-unpinned}), load average at start $load0, at end $(cut -d' ' -f1-3 /proc/loadavg)"
echo "             wall    cpu (user+sys)"
printf 'configure: %6s s %6s s\n' "$cw" "$cc"
printf 'make test: %6s s %6s s  (%s)\n' "$tw" "$tc" "$summary"
printf 'total:     %6s s %6s s\n' "$((cw + tw))" "$((cc + tc))"
# What each build folder's steps took, summed (with as many jobs as cores,
# about the CPU seconds of its build).
for d in build build-san; do
  [ -f "$d/.ninja_log" ] || continue
  awk -v d="$d" -F'\t' '!/^#/ && !seen[$4]++ && !done[$5]++ { n++; s += ($2 - $1) / 1000 }
    END { printf "%-10s %5d steps, %6.0f step seconds\n", d ":", n, s }' "$d/.ninja_log"
done
if [ "$status" -ne 0 ]; then
  grep -E 'Failed|\*\*\*' "$tmp/test.log" | tail -30
  exit "$status"
fi

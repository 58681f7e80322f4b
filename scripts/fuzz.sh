#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz) and runs each for SECONDS (default 60), one after
# the other, starting from its committed seeds in fuzz/corpus/<name>/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: names without "_fuzz")
# New inputs the fuzzer finds stay in build-fuzz/corpus/<name>/ (not committed);
# a crash leaves its input in build-fuzz/crashes/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
dir="${FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${1:-60}"
shift || true
jobs="${FUZZ_JOBS:-$(nproc)}"

if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTESSIK_FUZZ=ON -DTESSIK_SANITIZE=address,undefined \
    -DTESSIK_BUILD_GUI=OFF -DTESSIK_BUILD_TESTS=OFF -DTESSIK_BUILD_BENCH=OFF
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/*_fuzz.cpp; do
    n="$(basename "$f" .cpp)"
    targets+=("${n%_fuzz}")
  done
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=("${t}_fuzz"); done
cmake --build "$dir" --parallel "$jobs" --target "${build_targets[@]}"

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
mkdir -p "$dir/crashes"
failed=()
for t in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$t"
  echo "== $t: ${seconds} s"
  # The first folder receives new inputs; the committed seeds are only read.
  if ! "$dir/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$dir/crashes/${t}-" "$dir/corpus/$t" "fuzz/corpus/$t"; then
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: crashes in ${failed[*]} (inputs in $dir/crashes/)" >&2
  exit 1
fi

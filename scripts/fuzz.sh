#!/usr/bin/env bash
# Builds the fuzz targets with clang (build-fuzz/), with their seed corpus and
# dictionaries, runs each one for SECONDS (default 60) and prints how much of
# the code it reached: cov (edges) and ft (features) from libFuzzer's final
# stats. Fails when a target finds a crash; the input is kept as
# build-fuzz/fuzz/crash-<target>-*.
#
#   scripts/fuzz.sh [SECONDS]
#
# QUILLON_FUZZ_DIR: the build folder (default build-fuzz).
# QUILLON_FUZZ_TARGETS: the targets to run, space-separated (default: all).
# A target's seeds are build-fuzz/fuzz/corpus/<target>/ and its dictionary
# build-fuzz/fuzz/<target>.dict, when the build made them. What a run finds
# goes to a temporary folder, so every run starts from the seeds alone.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=${QUILLON_FUZZ_DIR:-build-fuzz}

build_log=$(mktemp)
if ! { CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUILLON_FUZZ=ON -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" &&
  cmake --build "$dir" --target fuzz_all --parallel "$(nproc)"; } >"$build_log" 2>&1; then
  cat "$build_log" >&2
  rm -f "$build_log"
  exit 1
fi
rm -f "$build_log"

targets=()
for f in "$dir"/fuzz/fuzz_*; do
  [ -f "$f" ] && [ -x "$f" ] || continue
  name=$(basename "$f")
  if [ -n "${QUILLON_FUZZ_TARGETS:-}" ] && [[ " $QUILLON_FUZZ_TARGETS " != *" $name "* ]]; then
    continue
  fi
  targets+=("$name")
done

status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-26s %8s %8s %8s  %s\n' target cov ft seeds "runs"
for name in "${targets[@]}"; do
  found="$work/$name"
  mkdir -p "$found"
  corpora=("$found")
  seeds="$dir/fuzz/corpus/$name"
  nseeds=0
  if [ -d "$seeds" ]; then
    corpora+=("$seeds")
    nseeds=$(find "$seeds" -type f | wc -l)
  fi
  options=(-max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$dir/fuzz/crash-$name-")
  [ -f "$dir/fuzz/$name.dict" ] && options+=(-dict="$dir/fuzz/$name.dict")
  log="$work/$name.log"
  if ! "$dir/fuzz/$name" "${options[@]}" "${corpora[@]}" >"$log" 2>&1; then
    echo "$name FAILED:" >&2
    tail -n 60 "$log" >&2
    status=1
  fi
  # The last status line ("#N DONE cov: X ft: Y corp: ...") holds the totals.
  last=$(grep -E '^#[0-9]+.* cov: ' "$log" | tail -n 1 || true)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  runs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log")
  printf '%-26s %8s %8s %8s  %s\n' "$name" "${cov:--}" "${ft:--}" "$nseeds" "${runs:--}"
done
exit "$status"

#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, and builds and briefly runs
# the fuzz targets with clang.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
ctest_log=$(mktemp)
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300 | tee "$ctest_log"
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$ctest_log" | tail -n 1 || true)
rm -f "$ctest_log"

if [ "${QUILLON_SKIP_FUZZ:-0}" != "1" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLON_FUZZ=ON -DQUILLON_TESTS=OFF -DQUILLON_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
  cmake --build build-fuzz --target fuzz_all --parallel "$(nproc)"
  for f in build-fuzz/fuzz/*; do
    [ -f "$f" ] && [ -x "$f" ] || continue
    echo "fuzzing $(basename "$f") for ${QUILLON_FUZZ_SECONDS:-10} s"
    corpus=$(mktemp -d)
    "$f" -max_total_time="${QUILLON_FUZZ_SECONDS:-10}" -rss_limit_mb=2048 "$corpus" 2>&1 | tail -n 2
    rm -rf "$corpus"
  done
fi

# The suite's result once more, last, after the fuzzers' output.
if [[ "$summary" =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
  failed=${BASH_REMATCH[1]}
  total=${BASH_REMATCH[2]}
  echo "tests: $((total - failed)) passed, $failed failed"
fi

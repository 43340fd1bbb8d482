#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, compiles everything once
# more as a Release build, runs the tests again under the sanitizers, and
# builds and briefly runs the fuzz targets with clang (scripts/fuzz.sh).
# QUILLON_SKIP_RELEASE=1 / QUILLON_SKIP_SANITIZERS=1 / QUILLON_SKIP_FUZZ=1
# leave those stages out.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
ctest_log=$(mktemp)
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300 | tee "$ctest_log"
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$ctest_log" | tail -n 1 || true)
rm -f "$ctest_log"

# Release (-O3) with warnings as errors: the program, its libraries, the tools
# and the benchmarks as users build them; the optimiser finds warnings the
# other builds do not. Compiled only; the tests are built and run above and
# under the sanitizers.
if [ "${QUILLON_SKIP_RELEASE:-0}" != "1" ]; then
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLON_WERROR=ON \
    -DQUILLON_BENCH=ON -DQUILLON_TESTS=OFF >/dev/null
  cmake --build build-release --parallel "$(nproc)"
fi

# The whole suite again under the address and undefined-behaviour sanitizers,
# and the code that runs on several threads under the thread sanitizer.
if [ "${QUILLON_SKIP_SANITIZERS:-0}" != "1" ]; then
  export ASAN_OPTIONS=detect_leaks=1
  export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer_suppressions.txt"
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export TSAN_OPTIONS=halt_on_error=1
  sanitized() {  # folder sanitizers
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
      -DQUILLON_WERROR=ON -DQUILLON_BENCH=OFF -DQUILLON_SANITIZE="$2" >/dev/null
  }
  quietly() {  # runs a command; prints its last lines, or all of it when it fails
    local log
    log=$(mktemp)
    if ! "$@" >"$log" 2>&1; then
      cat "$log"
      rm -f "$log"
      return 1
    fi
    tail -n 3 "$log"
    rm -f "$log"
  }
  sanitized build-asan address,undefined
  cmake --build build-asan --parallel "$(nproc)"
  quietly ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)" --timeout 600
  sanitized build-tsan thread
  threaded=(system_tests device_tests device_library_tests input_hook_tests)
  cmake --build build-tsan --target "${threaded[@]}" --parallel "$(nproc)"
  for t in "${threaded[@]}"; do
    echo "thread sanitizer: $t"
    quietly "build-tsan/tests/$t"
  done
fi

# The fuzz targets, each briefly from its seed corpus; scripts/fuzz.sh runs
# them longer.
if [ "${QUILLON_SKIP_FUZZ:-0}" != "1" ]; then
  ./scripts/fuzz.sh "${QUILLON_FUZZ_SECONDS:-10}"
fi

# The suite's result once more, last, after the fuzzers' output.
if [[ "$summary" =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
  failed=${BASH_REMATCH[1]}
  total=${BASH_REMATCH[2]}
  echo "tests: $((total - failed)) passed, $failed failed"
fi

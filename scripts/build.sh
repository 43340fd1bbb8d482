#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/ (the program
# folder is build/program). Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLON_WERROR=ON "$@"
cmake --build build --parallel "$(nproc)"

#!/usr/bin/env bash
# Installs what is missing, builds, and starts the configurator on the program
# folder. Without a configured mouse the simulated one is used.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh >/dev/null
prog=build/program
export PELMONT_DEVICE="${PELMONT_DEVICE:-sim}"
"$prog/quillonctl" --dir "$prog" config --json
"$prog/quillonctl" --dir "$prog" status
"$prog/quillonctl" --dir "$prog" profiles

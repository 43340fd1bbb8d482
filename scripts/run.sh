#!/usr/bin/env bash
# Installs what is missing, builds, and starts the configurator on the program
# folder build/program. Without PELMONT_DEVICE=real the simulated mouse is
# used (its state lives in $PELMONT_SIM_STATE or ~/.local/state/quillon/).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh >/dev/null
prog=build/program
export PELMONT_DEVICE="${PELMONT_DEVICE:-sim}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "quillon needs a display; without one: xvfb-run -a -s '-screen 0 1280x800x24' ./scripts/run.sh" >&2
  exit 1
fi
exec "$prog/quillon"

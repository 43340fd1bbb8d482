#!/usr/bin/env bash
# Wake-ups per second of the program with automatic switching on and a rule
# in force, while nothing changes the focus: under Xvfb with openbox (an EWMH
# window manager, so the focus is watched), the window shown and idle, then
# hidden in the tray (voluntary and involuntary context switches of every
# thread of the process). Goal: 0. Prints figures; not a test.
#
#   bench/switch_idle_bench.sh [PROGRAM_FOLDER]     (default: build/program)
set -euo pipefail
cd "$(dirname "$0")/.."
prog=$(realpath "${1:-build/program}")
idle=${QUILLON_BENCH_IDLE_SECONDS:-10}

work=$(mktemp -d)
cleanup() {
  for p in ${app:-} ${wm:-} ${xm:-} ${xvfb:-}; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

display=:$((100 + RANDOM % 400))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  xdpyinfo -display "$display" >/dev/null 2>&1 && break || sleep 0.05
done
export DISPLAY=$display PELMONT_DEVICE=sim PELMONT_SIM_STATE=$work/sim.bin
export XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data QUILLON_UI_DUMP=$work/dump.json
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
openbox >/dev/null 2>&1 &
wm=$!
cp -a "$prog" "$work/program"
rm -f "$work/program/Data"/{profile.bin,Data.bin,rules.json}
ctl() { "$work/program/quillonctl" --dir "$work/program" "$@" >/dev/null 2>&1; }
ctl rule add xmessage 0

"$work/program/quillon" >/dev/null 2>&1 &
app=$!
for _ in $(seq 500); do [ -s "$work/dump.json" ] && break; sleep 0.01; done
xmessage -name xmessage "idle" >/dev/null 2>&1 &
xm=$!
sleep 1
switches() {
  local total=0 n
  for f in /proc/"$app"/task/*/status; do
    n=$(awk '/ctxt_switches/ {s += $2} END {print s}' "$f" 2>/dev/null || echo 0)
    total=$((total + n))
  done
  echo "$total"
}
wakeups() {
  local a b
  a=$(switches)
  sleep "$idle"
  b=$(switches)
  awk -v d=$((b - a)) -v s="$idle" 'BEGIN {printf "%.1f", d / s}'
}
threads=$(ls /proc/"$app"/task | wc -l)
echo "automatic switching on, a rule for xmessage, focus unchanged ($threads threads, ${idle} s):"
echo "  window shown and idle: $(wakeups) wake-ups per second (goal 0)"
xdotool windowactivate --sync "$(xdotool search --classname xmessage | head -n1)"
sleep 1
echo "  after a switch, xmessage focused: $(wakeups) wake-ups per second (goal 0)"

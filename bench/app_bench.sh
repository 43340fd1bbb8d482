#!/usr/bin/env bash
# The program as a user meets it, measured under Xvfb with the simulated mouse:
#   - start to first frame of the main window (the UI dump is written right
#     after the first repaint), over several starts;
#   - with 100 and 1,000 stored profiles (QUILLON_BENCH_PROFILES): start to
#     first frame and resident memory, shown and hidden;
#   - wake-ups per second while hidden in the tray and while shown and idle
#     (voluntary context switches of every thread of the process).
# Prints figures; it is not a test.
#
#   bench/app_bench.sh [PROGRAM_FOLDER]     (default: build/program)
set -euo pipefail
cd "$(dirname "$0")/.."
prog=$(realpath "${1:-build/program}")
library_bench=${QUILLON_BENCH_LIBRARY:-$(dirname "$prog")/bench/library_bench}
runs=${QUILLON_BENCH_RUNS:-10}
idle=${QUILLON_BENCH_IDLE_SECONDS:-5}

work=$(mktemp -d)
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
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
export XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

# A copy of the program folder, so its Data/ can hold the bench's profiles.
cp -a "$prog" "$work/program"
rm -rf "$work/program/Data"/{profile.bin,Data.bin,macro.bin,gun.bin}
app_exe=$work/program/quillon

now_ms() { date +%s%3N; }

# Starts the program; waits until the UI dump exists (first frame painted).
start() {  # start [args...] -> sets app and first_frame (ms)
  local dump=$work/dump.json t0
  rm -f "$dump"
  t0=$(now_ms)
  QUILLON_UI_DUMP=$dump "$app_exe" "$@" &
  app=$!
  for _ in $(seq 2000); do
    [ -s "$dump" ] && break
    sleep 0.002
  done
  first_frame=$(( $(now_ms) - t0 ))
}
stop() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=
}
switches() {  # total voluntary + involuntary context switches of all threads
  local total=0 n
  for f in /proc/"$app"/task/*/status; do
    n=$(awk '/ctxt_switches/ {s += $2} END {print s}' "$f" 2>/dev/null || echo 0)
    total=$((total + n))
  done
  echo "$total"
}
wakeups() {  # wake-ups per second over $idle seconds
  local a b
  a=$(switches)
  sleep "$idle"
  b=$(switches)
  awk -v d=$((b - a)) -v s="$idle" 'BEGIN {printf "%.1f", d / s}'
}

echo "start to first frame (ms), $runs starts:"
times=()
for _ in $(seq "$runs"); do
  start
  times+=("$first_frame")
  stop
done
printf '  %s\n' "${times[*]}"
printf '%s\n' "${times[@]}" | sort -n |
  awk '{a[NR] = $1} END {printf "  median %d, min %d, max %d\n", a[int((NR + 1) / 2)], a[1], a[NR]}'

# Stored profiles: a list of N copies of the default profile.
"$work/program/quillonctl" --dir "$work/program" default-profile -o "$work/one.pbin" >/dev/null
for n in ${QUILLON_BENCH_PROFILES:-100 1000}; do
  for _ in $(seq "$n"); do cat "$work/one.pbin"; done >"$work/program/Data/profile.bin"
  times=()
  for _ in $(seq 3); do
    start
    times+=("$first_frame")
    sleep 1
    rss=$(awk '/VmRSS/ {print $2}' /proc/"$app"/status)
    stop
  done
  echo "$n profiles: start to first frame (ms) ${times[*]}; resident memory, shown: $((rss / 1024)) MB"
  # Hidden: nothing is painted, so there is no dump to wait for.
  QUILLON_UI_DUMP= "$app_exe" --hidden &
  app=$!
  sleep 2
  rss=$(awk '/VmRSS/ {print $2}' /proc/"$app"/status)
  echo "$n profiles: resident memory, window hidden: $((rss / 1024)) MB ($rss kB)"
  if [ "$n" -eq 100 ]; then
    echo "wake-ups per second, hidden in the tray: $(wakeups)"
  fi
  stop
done

# The large library, as a user who kept everything would have it.
if [ -x "$library_bench" ]; then
  rm -rf "$work/program/Data"/{profile.bin,Data.bin,macro.bin,gun.bin}
  "$library_bench" --write "$work/program"
  what="1,000 profiles, 10,000 macros, 10,000 patterns"
  times=()
  peak=0
  for _ in $(seq 3); do
    start
    times+=("$first_frame")
    sleep 1
    rss=$(awk '/VmRSS/ {print $2}' /proc/"$app"/status)
    [ "$rss" -gt "$peak" ] && peak=$rss
    stop
  done
  echo "$what: start to first frame (ms) ${times[*]} (goal under 300)"
  echo "$what: resident memory, shown: $((peak / 1024)) MB ($peak kB; goal under 60 MB)"
  QUILLON_UI_DUMP= "$app_exe" --hidden &
  app=$!
  sleep 2
  rss=$(awk '/VmRSS/ {print $2}' /proc/"$app"/status)
  echo "$what: resident memory, window hidden: $((rss / 1024)) MB ($rss kB)"
  stop
  rm -rf "$work/program/Data"/{profile.bin,Data.bin,macro.bin,gun.bin}
else
  echo "large library: left out ($library_bench is not built; target library_bench)"
fi

start
sleep 1
echo "wake-ups per second, shown and idle: $(wakeups)"
stop

# What the end-to-end tests share: a private X server, a copy of the program
# folder, the simulated mouse on a state file of the test's own, the real
# quillon with its UI dump, and clicks at the rectangles the dump gives.
#
#   source tests/e2e/lib.sh PROGRAM_FOLDER
#   e2e_start [ARGS...]            start quillon, wait for its first frame
#   e2e_click NAME [CLASS]         click the named control's centre
#   e2e_wait 'JQ FILTER' [SECONDS] until the filter holds on the dump
#   e2e_control NAME FIELD         a field of a control ("visible", "text", ...)
#   e2e_in CLASS NAME              jq path to a control of the visible window of CLASS
#   e2e_click_item CLASS NAME TEXT click the on-screen item TEXT of a list or drop-down
#   e2e_name_dialog BUTTON NAME    the library pages' name dialog: open, type NAME, OK
#   e2e_stop                       end quillon with SIGTERM, as a session end does
#   ctl ARGS...                    quillonctl on the test's program folder
# A test that cannot run here (no Xvfb, xdotool, jq, dbus-daemon) exits 77: skipped.
#
# quillon must end cleanly on SIGTERM (exit 0), and no sanitizer may speak in
# its output (a build with the address or undefined-behaviour sanitizer):
# otherwise the test fails, whatever it checked before.

set -euo pipefail

e2e_prog_src=$(realpath "$1")
for tool in Xvfb xdotool jq dbus-daemon; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

e2e_work=$(mktemp -d)
e2e_app=
e2e_xvfb=
e2e_sanitizers='ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:|WARNING: ThreadSanitizer'
e2e_cleanup() {
  local status=$?
  if [ -n "$e2e_app" ]; then
    kill -TERM "$e2e_app" 2>/dev/null || true
    local app_status=0
    wait "$e2e_app" 2>/dev/null || app_status=$?
    if [ "$status" -eq 0 ] && [ "$app_status" -ne 0 ]; then
      echo "FAILED: quillon exited with $app_status on SIGTERM" >&2
      tail -n 40 "$e2e_work/quillon.log" >&2 || true
      status=1
    fi
  fi
  if [ "$status" -eq 0 ] && grep -qE "$e2e_sanitizers" "$e2e_work/quillon.log" 2>/dev/null; then
    echo "FAILED: a sanitizer reported in quillon's output:" >&2
    grep -E -A 30 "$e2e_sanitizers" "$e2e_work/quillon.log" | head -n 80 >&2
    status=1
  fi
  [ -n "${e2e_bus_pid:-}" ] && kill "$e2e_bus_pid" 2>/dev/null || true
  [ -n "$e2e_xvfb" ] && kill "$e2e_xvfb" 2>/dev/null || true
  rm -rf "$e2e_work"
  exit "$status"
}
trap e2e_cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  if [ -s "$e2e_work/dump.json" ]; then
    echo "last UI dump (windows):" >&2
    jq -c '.windows[] | {class, visible, x, y, w, h}' "$e2e_work/dump.json" >&2 || true
  fi
  [ -s "$e2e_work/quillon.log" ] && tail -n 20 "$e2e_work/quillon.log" >&2
  exit 1
}

# The X server tells its display number on a pipe once it is ready.
mkfifo "$e2e_work/display"
Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp 9>"$e2e_work/display" \
  >"$e2e_work/xvfb.log" 2>&1 &
e2e_xvfb=$!
read -r -t 20 e2e_display <"$e2e_work/display" || fail "Xvfb did not start"
export DISPLAY=":$e2e_display"

# Nothing of the user's is read or written.
export HOME="$e2e_work/home" XDG_DATA_HOME="$e2e_work/home/.local/share"
export XDG_RUNTIME_DIR="$e2e_work/run" XDG_STATE_HOME="$e2e_work/home/.local/state"
mkdir -p "$HOME" && mkdir -m 700 -p "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY
# A session bus of the test's own, as a desktop has one. Without any, libdbus
# (in SDL and in the tray) tries to start one through dbus-launch, and when
# that fails it leaks what it read, which the leak checker would report.
e2e_bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1) || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$e2e_bus")
e2e_bus_pid=$(sed -n 2p <<<"$e2e_bus")
export PELMONT_DEVICE=sim PELMONT_SIM_STATE="$e2e_work/sim.bin" QUILLON_DEBUG=1
export QUILLON_UI_DUMP="$e2e_work/dump.json"
# Run by hand against the sanitizer build, the leak checker knows what CI
# tells it: fontconfig's cache lives as long as the process.
if [ -z "${LSAN_OPTIONS:-}" ]; then
  export LSAN_OPTIONS="suppressions=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../sanitizer_suppressions.txt")"
fi

cp -a "$e2e_prog_src" "$e2e_work/program"
rm -f "$e2e_work/program/Data"/{profile.bin,Data.bin,macro.bin,gun.bin}
E2E_PROG="$e2e_work/program"
E2E_DATA="$E2E_PROG/Data"

ctl() { "$E2E_PROG/quillonctl" --dir "$E2E_PROG" "$@"; }

# e2e_wait FILTER [SECONDS]: until jq -e FILTER holds on the dump.
e2e_wait() {
  local filter=$1 seconds=${2:-10} i
  for ((i = 0; i < seconds * 50; i++)); do
    if [ -s "$QUILLON_UI_DUMP" ] && jq -e "$filter" "$QUILLON_UI_DUMP" >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.02
  done
  fail "timed out waiting for: $filter"
}

e2e_start() {
  rm -f "$QUILLON_UI_DUMP"
  "$E2E_PROG/quillon" "$@" >>"$e2e_work/quillon.log" 2>&1 &
  e2e_app=$!
  e2e_wait '.windows[] | select(.class == "Quillon" and .visible)'
  # Run as root, the program first says that it does not need root.
  if [ "$(id -u)" -eq 0 ]; then
    e2e_root_notice
  fi
}

# The root notice is shown: its text is the language file's, and OK closes it.
e2e_root_notice() {
  local want
  e2e_wait '.windows[] | select(.class == "MsgWnd" and .visible)'
  want=$(sed -n 's:.*key="root_not_needed_text">\(.*\)</Text>.*:\1:p' "$E2E_PROG/Language/lan.xml")
  [ "$(e2e_control label_string text MsgWnd)" = "$want" ] || fail "the box is not the root notice"
  e2e_click ok_btn MsgWnd
  e2e_wait '[.windows[] | select(.class == "MsgWnd" and .visible)] | length == 0'
}

# Ends quillon as a session end does; it must exit 0.
e2e_stop() {
  local status=0
  kill -TERM "$e2e_app"
  wait "$e2e_app" || status=$?
  e2e_app=
  [ "$status" -eq 0 ] || fail "quillon exited with $status on SIGTERM"
}

# The named control's record, from the window of CLASS (default: Quillon).
e2e_find() {
  jq -c --arg n "$1" --arg c "${2:-Quillon}" \
    'first(.windows[] | select(.class == $c and .visible) | .controls[] | select(.name == $n))' \
    "$QUILLON_UI_DUMP"
}

e2e_control() {
  e2e_find "$1" "${3:-Quillon}" | jq -r --arg f "$2" '.[$f]'
}

# Clicks the centre of a control's or an item's record (JSON with x, y, w, h).
e2e_click_record() {
  xdotool mousemove "$(jq '.x + (.w / 2 | floor)' <<<"$1")" "$(jq '.y + (.h / 2 | floor)' <<<"$1")"
  sleep 0.05
  xdotool click 1
}

e2e_click() {
  local c
  c=$(e2e_find "$1" "${2:-Quillon}")
  [ -n "$c" ] || fail "no visible control $1 in ${2:-Quillon}"
  [ "$(jq -r .visible <<<"$c")" = true ] || fail "$1 is not visible"
  e2e_click_record "$c"
}

e2e_in() {
  printf '[.windows[] | select(.class == "%s" and .visible) | .controls[] | select(.name == "%s")][0]' "$1" "$2"
}

e2e_click_item() {
  local item
  e2e_wait "$(e2e_in "$1" "$2").items[] | select(.text == \"$3\" and .x != null)"
  item=$(jq -c --arg c "$1" --arg n "$2" --arg t "$3" \
    'first(.windows[] | select(.class == $c and .visible) | .controls[]
           | select(.name == $n) | .items[] | select(.text == $t and .x != null))' \
    "$QUILLON_UI_DUMP")
  [ -n "$item" ] || fail "no item \"$3\" of $2 on the screen"
  e2e_click_record "$item"
}

e2e_name_dialog() {
  e2e_click "$1"
  e2e_wait '.windows[] | select(.class == "EditMacroName" and .visible)'
  sleep 0.3
  xdotool type --delay 30 "$2"
  e2e_wait "$(e2e_in EditMacroName edit_name).text == \"$2\""
  e2e_click ok_btn EditMacroName
  e2e_wait '[.windows[] | select(.class == "EditMacroName" and .visible)] | length == 0'
}

# A field of the simulated mouse's state, as quillonctl prints it.
sim_field() {
  ctl sim state --json | jq -c ".$1"
}

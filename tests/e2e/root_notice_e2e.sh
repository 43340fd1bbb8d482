#!/usr/bin/env bash
# Started as root by the autostart entry (hidden): the debug output says at
# once that root is not needed; the notice waits until the user opens the
# window, shows once, and the program goes on. Skipped when not run as root.
source "$(dirname "$0")/lib.sh" "$1"
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: not run as root"
  exit 77
fi

"$E2E_PROG/quillon" --hidden >>"$e2e_work/quillon.log" 2>&1 &
e2e_app=$!
# Up once it serves the simulated mouse (it opened the device monitor).
for _ in $(seq 500); do
  [ "$(sim_field monitorOpen 2>/dev/null)" = 1 ] && break
  sleep 0.02
done
[ "$(sim_field monitorOpen)" = 1 ] || fail "the hidden program did not come up"
for _ in $(seq 100); do
  grep -q "running as root" "$e2e_work/quillon.log" && break
  sleep 0.02
done
grep -q "running as root" "$e2e_work/quillon.log" || fail "no word of root in the debug output"
if [ -s "$QUILLON_UI_DUMP" ]; then
  jq -e '[.windows[] | select(.visible)] | length == 0' "$QUILLON_UI_DUMP" >/dev/null ||
    fail "a hidden start showed something"
fi

# The user opens it (a second start): the window, then the notice.
"$E2E_PROG/quillon" >>"$e2e_work/quillon.log" 2>&1 || true
e2e_wait '.windows[] | select(.class == "Quillon" and .visible)'
e2e_root_notice

# Closed to the tray and opened again: the window alone.
e2e_click exit_btn
e2e_wait '.windows[] | select(.class == "Quillon" and (.visible | not))'
"$E2E_PROG/quillon" >>"$e2e_work/quillon.log" 2>&1 || true
e2e_wait '.windows[] | select(.class == "Quillon" and .visible)'
jq -e '[.windows[] | select(.class == "MsgWnd" and .visible)] | length == 0' "$QUILLON_UI_DUMP" \
  >/dev/null || fail "the notice came twice"
[ "$(grep -c "running as root" "$e2e_work/quillon.log")" -eq 1 ] || fail "said more than once"
e2e_stop
echo "ok"

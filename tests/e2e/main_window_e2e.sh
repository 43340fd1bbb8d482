#!/usr/bin/env bash
# The real quillon under Xvfb with the simulated mouse: Apply sends the
# profile to the mouse and writes profile.bin; the close button only hides the
# window; a second start exits 1 and brings the first one's window back.
source "$(dirname "$0")/lib.sh" "$1"

# The stored mouse starts out other than the profile: its rate button was
# pressed twice (interval 8 -> 4 -> 2 ms).
ctl sim press rate >/dev/null
ctl sim press rate >/dev/null

e2e_start
[ "$(e2e_control ring_ver visible)" = false ] || fail "busy before any apply"
rm -f "$E2E_DATA/profile.bin"

e2e_click btn_apply
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "ring_ver")][0].visible == false' 10
[ -s "$E2E_DATA/profile.bin" ] || fail "profile.bin was not written"
[ "$(stat -c %s "$E2E_DATA/profile.bin")" -eq 56528 ] || fail "profile.bin is not one profile"

# The mouse holds the profile now.
profile=$(ctl show --json)
interval=$(jq '[8, 4, 2, 1][.reportRate]' <<<"$profile")
[ "$(sim_field reportRate)" = "$interval" ] || fail "report interval $(sim_field reportRate), want $interval"
[ "$(sim_field stageCount)" = "$(jq .stageCount <<<"$profile")" ] || fail "stage count differs"
[ "$(sim_field currentStage)" = "$(jq '.currentStage + 1' <<<"$profile")" ] || fail "stage differs"
colour=$(jq -c '[.lightColor % 256, (.lightColor / 256 | floor) % 256, (.lightColor / 65536 | floor) % 256]' <<<"$profile")
[ "$(sim_field color)" = "$colour" ] || fail "colour $(sim_field color), want $colour"

# The close button hides the window; the program runs on.
e2e_click exit_btn
e2e_wait '.windows[] | select(.class == "Quillon" and (.visible | not))'
kill -0 "$e2e_app" || fail "the program ended on the close button"

# A second start exits 1 and shows the first one's window again.
set +e
"$E2E_PROG/quillon" >>"$e2e_work/quillon.log" 2>&1
second=$?
set -e
[ "$second" -eq 1 ] || fail "a second start exited with $second"
e2e_wait '.windows[] | select(.class == "Quillon" and .visible)'
echo "ok"

#!/usr/bin/env bash
# A profile per application under a real window manager (openbox, EWMH): a
# rule for xmessage switches the simulated mouse to its profile when an
# xmessage window is activated, and back to the user's profile when the
# Quillon window or another application is; `quillonctl use` reaches the
# running program, which shows and applies the profile.
source "$(dirname "$0")/lib.sh" "$1"
for tool in openbox xmessage xfontsel xprop; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

# The second profile differs in report rate (1000/s) and colour (green):
# the stored one exported, changed in place and imported under its own name.
ctl export 0 "$e2e_work/base.pbin" >/dev/null
cp "$e2e_work/base.pbin" "$e2e_work/game.pbin"
patch_bytes() {  # FILE OFFSET printf-escaped bytes
  printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
patch_bytes "$e2e_work/game.pbin" 0 'G\0a\0m\0e\0\0\0'
patch_bytes "$e2e_work/game.pbin" 128 '\3\0\0\0'
patch_bytes "$e2e_work/game.pbin" 260 '\0\377\0\0'
ctl import "$e2e_work/game.pbin" | grep -q "profile 1 (Game)" || fail "import did not add Game"
ctl rule add xmessage Game >/dev/null
[ "$(ctl rule list --json | jq -c .rules)" = '[{"app":"xmessage","profile":"Game"}]' ] ||
  fail "rule list: $(ctl rule list --json)"
base=$(ctl show 0 --json)
base_rate=$(jq '[8, 4, 2, 1][.reportRate]' <<<"$base")
base_colour=$(jq -c '[.lightColor % 256, (.lightColor / 256 | floor) % 256, (.lightColor / 65536 | floor) % 256]' <<<"$base")
[ "$base_rate" != 1 ] || fail "the first profile already runs at 1000 reports per second"

openbox >"$e2e_work/openbox.log" 2>&1 &
e2e_wm=$!
trap 'kill $e2e_wm 2>/dev/null || true; e2e_cleanup' EXIT
for _ in $(seq 250); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.02
done
xprop -root _NET_SUPPORTED | grep -q _NET_ACTIVE_WINDOW || fail "openbox does not announce the focus"

# sim_wait RATE COLOUR: until the simulated mouse holds both.
sim_wait() {
  local i state
  for ((i = 0; i < 500; i++)); do
    state=$(ctl sim state --json)
    if [ "$(jq -c .reportRate <<<"$state")" = "$1" ] && [ "$(jq -c .color <<<"$state")" = "$2" ]; then
      return 0
    fi
    sleep 0.02
  done
  fail "the mouse holds rate $(jq -c .reportRate <<<"$state") colour $(jq -c .color <<<"$state"), want $1 $2"
}
shown_profile() {
  e2e_control edit_profile_name text
}
activate() {  # activate CLASS NAME: the window manager gives it the focus
  local id
  for _ in $(seq 250); do
    id=$(xdotool search --classname "$1" 2>/dev/null | head -n1) && [ -n "$id" ] && break
    sleep 0.02
  done
  [ -n "$id" ] || fail "no window of $1"
  xdotool windowactivate --sync "$id"
}

e2e_start
[ "$(shown_profile)" = Profile1 ] || fail "starts on $(shown_profile)"

# xmessage gets the focus: its rule's profile goes to the mouse, the window shows it.
xmessage -name xmessage "a game" &
xm=$!
activate xmessage
sim_wait 1 '[0,255,0]'
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "edit_profile_name")][0].text == "Game"'

# The Quillon window gets the focus: the user's own profile comes back.
activate quillon
sim_wait "$base_rate" "$base_colour"
[ "$(shown_profile)" = Profile1 ] || fail "shows $(shown_profile) after Quillon got the focus"

# Another application without a rule does the same.
activate xmessage
sim_wait 1 '[0,255,0]'
xfontsel &
other=$!
activate xfontsel
sim_wait "$base_rate" "$base_colour"

# The command line with the program running: the window shows it and the
# mouse gets it.
ctl use Game | grep -q "uses profile 1 (Game)" || fail "quillonctl use did not reach the program"
sim_wait 1 '[0,255,0]'
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "edit_profile_name")][0].text == "Game"'
ctl use 0 >/dev/null
sim_wait "$base_rate" "$base_colour"
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "edit_profile_name")][0].text == "Profile1"'
if ctl use Nothing 2>/dev/null; then fail "use of a missing profile succeeded"; fi

kill "$xm" "$other" 2>/dev/null || true
echo "ok"

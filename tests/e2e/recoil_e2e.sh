#!/usr/bin/env bash
# The real quillon under Xvfb with the simulated mouse: on the recoil page the
# user makes a folder and a pattern, chooses three bullets and types their
# delays and pulls; the button page assigns the pattern to button 4 through
# the recoil picker with a colour of its own; Apply compiles the pattern into
# the mouse's recoil page and sends the colour.
source "$(dirname "$0")/lib.sh" "$1"

visible_in() {  # CLASS: a window of that class shows
  e2e_wait "[.windows[] | select(.class == \"$1\" and .visible)] | length > 0"
}
# The main window has the keyboard: no window manager hands it back after a
# dialog closes.
focus_main() {
  xdotool windowfocus --sync "$(xdotool search --classname Quillon | head -n1)"
}
# type_into NAME TEXT [CLASS]: replaces the field's text as typed keys.
type_into() {
  e2e_click "$1" "${3:-Quillon}"
  sleep 0.1
  [ "${3:-Quillon}" = Quillon ] && focus_main
  xdotool key End BackSpace BackSpace BackSpace BackSpace BackSpace
  xdotool type --delay 40 -- "$2"
  sleep 0.1
}

e2e_start
e2e_click gun_btn
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "btn_add_gun_floder")][0].visible'
e2e_name_dialog btn_add_gun_floder Rifles
e2e_name_dialog btn_add_gun Spray
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "ver_zidan_num_4")][0].visible'

# Three bullets: the count's drop-down opens on 30, scrolled to its end; the
# wheel over it brings 3 into view.
e2e_click zidan_combo
e2e_wait '[.windows[] | select(.class == "ComboWnd" and .visible)] | length > 0'
drop=$(jq -c 'first(.windows[] | select(.class == "ComboWnd" and .visible))' "$QUILLON_UI_DUMP")
xdotool mousemove "$(jq '.x + (.w / 2 | floor)' <<<"$drop")" "$(jq '.y + (.h / 2 | floor)' <<<"$drop")"
for _ in $(seq 40); do xdotool click 4; done
e2e_click_item Quillon zidan_combo 3
e2e_wait "$(e2e_in Quillon zidan_combo).text == \"3\""
e2e_wait "$(e2e_in Quillon ver_zidan_num_3).visible"
[ "$(e2e_control ver_zidan_num_4 visible)" = false ] || fail "a fourth bullet row still shows"

# Their delays and pulls.
type_into edit_zidan_delay_1 50
type_into edit_zidan_y_1 5
type_into edit_zidan_delay_2 100
type_into edit_zidan_y_2 8
type_into edit_zidan_x_2 -3
type_into edit_zidan_delay_3 120
e2e_click edit_gun_name  # the last field takes its value as it loses the focus
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "zidan_plot")][0].text == "270 ms"'

# Button 4 plays it, in green-blue.
e2e_click key_btn
e2e_click button4_btn
e2e_wait '.windows[] | select(.class == "MenuWnd" and .visible) | .controls[] | select(.name == "select_gun" and .visible)'
e2e_click select_gun MenuWnd
visible_in SelectGunWnd
e2e_click gun_combo SelectGunWnd
e2e_click_item SelectGunWnd gun_combo Rifles
e2e_click_item SelectGunWnd gun_list Spray
e2e_click btn_gun_color SelectGunWnd
visible_in SelectColorWnd
type_into r_edit 0 SelectColorWnd
type_into g_edit 200 SelectColorWnd
type_into b_edit 64 SelectColorWnd
e2e_click ok_btn SelectColorWnd
e2e_wait '[.windows[] | select(.class == "SelectColorWnd" and .visible)] | length == 0'
e2e_click ok_btn SelectGunWnd
e2e_wait '[.windows[] | select(.class == "SelectGunWnd" and .visible)] | length == 0'

e2e_click btn_apply
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "ring_ver")][0].visible == false' 10
state=$(ctl sim state --json)

# Recoil slot 0 is pages 5 and 6. Each bullet: t = delay / 10 with bit 0 set,
# F0, then 00 FA x y 81 F0 when it moves, or 81 F0 when it does not.
step() {  # step DELAY X Y
  local t=$(((($1 / 10) | 1) & 255))
  if [ "$2" -eq 0 ] && [ "$3" -eq 0 ]; then
    printf '%02xf081f0' "$t"
  else
    printf '%02xf000fa%02x%02x81f0' "$t" $(($2 & 255)) $(($3 & 255))
  fi
}
# Three bullets fit page 5 with no link; page 6 is zeros.
first="0001$(step 50 0 5)$(step 100 -3 8)$(step 120 0 0)"
second=""
for page in 4:"$first" 5:"$second"; do
  want=${page#*:}
  want=$want$(printf '%0*d' $((256 - ${#want})) 0)
  got=$(jq -r ".pages[${page%%:*}]" <<<"$state")
  [ "$got" = "$want" ] || fail "recoil page $((${page%%:*} + 1)) is $got, want $want"
done
colors=$(jq -c '.recoilColors' <<<"$state")
[ "$colors" = "[255,0,0,0,200,64,0,0,0,0,0,0]" ] || fail "recoil colours are $colors"
keymap=$(jq -r '.keyMap[0]' <<<"$state")
[ "${keymap:24:8}" = 08000400 ] || fail "button 4's key map entry is ${keymap:24:8}, want 08000400"
echo "ok"

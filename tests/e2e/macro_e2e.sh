#!/usr/bin/env bash
# The real quillon under Xvfb with the simulated mouse: a folder and a macro
# made through the name dialog, A and B typed with pauses while recording with
# measured delays (the input hook library captures them), the macro given to a
# button through the button's menu and the macro picker, Apply; the mouse then
# holds the compiled macro page and the button's slot plays macro slot 1.
source "$(dirname "$0")/lib.sh" "$1"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

e2e_start
e2e_click macro_btn
e2e_wait "$(e2e_in Quillon btn_add_macro_floder).visible"

e2e_name_dialog btn_add_macro_floder Games
e2e_wait "$(e2e_in Quillon macro_combo).text == \"Games\""
e2e_name_dialog btn_add_macro "Combo AB"
# The new macro is listed and chosen at once.
e2e_wait "[$(e2e_in Quillon macro_list).items[] | select(.selected) | .text] == [\"Combo AB\"]"

# Measured delays; the pointer stays on the record button, where the mouse
# hook rests, so neither click on it is recorded.
e2e_click macro_delay_option_3
e2e_wait "$(e2e_in Quillon macro_delay_option_3).selected"
e2e_click btn_record
e2e_wait "$(e2e_in Quillon btn_record).selected == true"
sleep 0.3
# Each key event lies between the times taken around its xdotool; pauses
# of different lengths, so that each delay is checked against its own.
events=("keydown a" "keyup a" "keydown b" "keyup b")
pauses=(0.3 0.45 0.6)
before=() after=()
for i in "${!events[@]}"; do
  before[i]=$(now_ms)
  xdotool ${events[i]}
  after[i]=$(now_ms)
  [ "$i" -lt 3 ] && sleep "${pauses[i]}"
done
e2e_wait "[.windows[] | select(.class == \"Quillon\") | .controls[] | select(.name == \"key\")] | length == 4"
e2e_click btn_record
e2e_wait "$(e2e_in Quillon btn_record).selected == false"
[ "$(e2e_control edit_macro_name text)" = "Combo AB" ] || fail "the typed keys reached the name field"

# The editor: press A, release A, press B, release B; the first three delays
# are the measured pauses (the bounds of each plus a margin for the real
# clock under Xvfb), the last the 10 ms every new action starts with.
editor=$(jq -c '[.windows[] | select(.class == "Quillon") | .controls[]
                 | select(.name == "key" or .name == "action" or .name == "delay") | .text]' \
  "$QUILLON_UI_DUMP")
[ "$(jq -c '[.[range(0; length; 3)]]' <<<"$editor")" = '["A","A","B","B"]' ] ||
  fail "the recorded keys are $editor"
[ "$(jq -c '[.[range(1; length; 3)]]' <<<"$editor")" = '["Press","Release","Press","Release"]' ] ||
  fail "the recorded presses and releases are $editor"
mapfile -t delays < <(jq -r '.[range(2; length; 3)]' <<<"$editor")
margin=75
for i in 0 1 2; do
  low=$((before[i + 1] - after[i] - margin))
  high=$((after[i + 1] - before[i] + margin))
  [ "${delays[i]}" -ge "$low" ] && [ "${delays[i]}" -le "$high" ] ||
    fail "delay $i is ${delays[i]} ms, the pause was between $low and $high ms (margin included)"
done
[ "${delays[3]}" = 10 ] || fail "the last delay is ${delays[3]}, want 10"

# Button 4 (slot 3) plays the macro: its menu, then the picker.
e2e_click key_btn
e2e_wait "$(e2e_in Quillon button4_btn).visible"
e2e_click button4_btn
e2e_wait "$(e2e_in MenuWnd select_macro).visible"
e2e_click select_macro MenuWnd
e2e_wait '.windows[] | select(.class == "SelectMacroWnd" and .visible)'
e2e_click macro_combo SelectMacroWnd
e2e_wait "$(e2e_in SelectMacroWnd macro_combo).items[] | select(.text == \"Games\" and .x != null)"
e2e_click_item SelectMacroWnd macro_combo Games
e2e_wait "$(e2e_in SelectMacroWnd macro_list).items[] | select(.text == \"Combo AB\" and .x != null)"
e2e_click_item SelectMacroWnd macro_list "Combo AB"
e2e_wait "[$(e2e_in SelectMacroWnd macro_list).items[] | select(.selected) | .text] == [\"Combo AB\"]"
[ "$(e2e_control repeat_1 selected SelectMacroWnd)" = true ] || fail "the picker does not start on Once"
e2e_click ok_btn SelectMacroWnd
e2e_wait '[.windows[] | select(.class == "SelectMacroWnd" and .visible)] | length == 0'
e2e_wait "$(e2e_in Quillon button4_btn).text | test(\"Combo AB\")"

e2e_click btn_apply
e2e_wait "$(e2e_in Quillon ring_ver).visible == false" 10
state=$(ctl sim state --json)

# Slot 3 of the key map: the macro function (09), played once (00), from
# macro slot 1.
keymap=$(jq -r '.keyMap[0]' <<<"$state")
[ "${keymap:24:8}" = 09000100 ] || fail "key map slot 3 is ${keymap:24:8}, want 09000100 (page 1: $keymap)"

# The stored profile's button 4 holds the library's macro (index 1: the
# folder comes first) and a copy of its actions as the editor showed them.
button=$(ctl show --json | jq -c '.buttons[3]')
[ "$(jq -c '[.code, .macroIndex, .repeatMode, .dirName, .itemName, .stepCount, .itemParam]' <<<"$button")" = \
  '[22,1,0,"Games","Combo AB",4,1]' ] || fail "the stored button 4 is $button"
[ "$(jq -c '[.actions[] | [.keyCode, .kind, .delay]]' <<<"$button")" = \
  "[[4,1,${delays[0]}],[4,2,${delays[1]}],[5,1,${delays[2]}],[5,2,10]]" ] ||
  fail "the stored button 4's actions are $(jq -c .actions <<<"$button")"

# Macro page 1: loop count 00 01, then per action its delay in tens of ms,
# bit 0 set for a press, 0x81 for a release, and the key code (A 04, B 05).
step() { printf '%02x%02x' $((($1 / 10) | $2)) "$3"; }
want="0001$(step "${delays[0]}" 0x01 4)$(step "${delays[1]}" 0x81 4)$(step "${delays[2]}" 0x01 5)$(step 10 0x81 5)"
want=$want$(printf '0%.0s' $(seq $((256 - ${#want}))))
page1=$(jq -r '.pages[0]' <<<"$state")
[ "$page1" = "$want" ] || fail "macro page 1 is $page1, want $want"
zero=$(printf '0%.0s' $(seq 256))
[ "$(jq -r '.pages[1]' <<<"$state")" = "$zero" ] || fail "macro page 2 is not empty"
echo "ok"

#!/usr/bin/env bash
# The real quillon under Xvfb with the simulated mouse: on the performance page
# the user picks 1000 reports per second and three DPI stages, on the lighting
# page the "Neon" mode; Apply sends them, and both the mouse and the stored
# profile hold them.
source "$(dirname "$0")/lib.sh" "$1"

e2e_start
e2e_click performance_btn
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "prate_4_option")][0].visible'

e2e_click prate_4_option
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "prate_4_option")][0].selected'

# Three stages: open the drop-down, click its third item where the dump shows it.
e2e_click max_dpi_combo
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "max_dpi_combo")][0].items[2].w > 0'
item=$(e2e_find max_dpi_combo | jq -c '.items[2]')
xdotool mousemove "$(jq '.x + (.w / 2 | floor)' <<<"$item")" "$(jq '.y + (.h / 2 | floor)' <<<"$item")"
sleep 0.05
xdotool click 1
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "dpi_setting_ver_4")][0].visible == false'
[ "$(e2e_control dpi_setting_ver_3 visible)" = true ] || fail "stage 3's row is hidden"
[ "$(e2e_control max_dpi_combo text)" = 3 ] || fail "the combo shows $(e2e_control max_dpi_combo text)"

e2e_click light_btn
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "light_mode_option_10")][0].visible'
[ "$(e2e_control light_mode_option_10 text)" = Neon ] || fail "mode 10 reads $(e2e_control light_mode_option_10 text)"
e2e_click light_mode_option_10
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "color_ver")][0].visible'

e2e_click btn_apply
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "ring_ver")][0].visible == false' 10

# The mouse holds them: report interval 1 ms, three stages, lighting mode 9.
[ "$(sim_field reportRate)" = 1 ] || fail "report interval $(sim_field reportRate), want 1"
[ "$(sim_field stageCount)" = 3 ] || fail "stage count $(sim_field stageCount), want 3"
[ "$(sim_field 'lighting[0]')" = 9 ] || fail "lighting mode $(sim_field 'lighting[0]'), want 9"

# And so does the stored profile.
profile=$(ctl show --json)
[ "$(jq .reportRate <<<"$profile")" = 3 ] || fail "stored report rate $(jq .reportRate <<<"$profile")"
[ "$(jq .stageCount <<<"$profile")" = 3 ] || fail "stored stage count $(jq .stageCount <<<"$profile")"
[ "$(jq .lightMode <<<"$profile")" = 9 ] || fail "stored lighting mode $(jq .lightMode <<<"$profile")"
[ "$(jq .currentStage <<<"$profile")" -lt 3 ] || fail "the current stage is beyond the count"
echo "ok"

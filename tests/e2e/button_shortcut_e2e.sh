#!/usr/bin/env bash
# The real quillon under Xvfb with the simulated mouse: a button's menu offers
# the key combination; the dialog takes its modifiers from the ticked boxes
# and its key from what is typed while the key field has the focus (the input
# hook library captures it); Apply writes the combination into the mouse's
# key map.
source "$(dirname "$0")/lib.sh" "$1"

dialog_field() {  # NAME FIELD: a field of a control of the open key-combination dialog
  e2e_control "$1" "$2" ShortcutWnd
}

e2e_start
[ "$(e2e_control button4_btn text)" = Forward ] || fail "button 4 is not Forward at first"

# Button 4 (the forward side button of the office set): its menu, then the
# key combination.
e2e_click button4_btn
e2e_wait '.windows[] | select(.class == "MenuWnd" and .visible) | .controls[] | select(.name == "shortcut" and .visible)'
e2e_click shortcut MenuWnd
e2e_wait '.windows[] | select(.class == "ShortcutWnd" and .visible)'
[ "$(e2e_control disable_window_ver visible)" = true ] || fail "the window is not dimmed under the dialog"

e2e_click check_flag_1 ShortcutWnd
e2e_click check_flag_2 ShortcutWnd
e2e_wait '[.windows[] | select(.class == "ShortcutWnd") | .controls[] | select(.name == "check_flag_2")][0].selected == true'

# The key field takes the focus: the hook reports to the dialog from now on.
e2e_click edit_key ShortcutWnd
sleep 0.5
xdotool key --clearmodifiers ctrl+shift+k
e2e_wait '[.windows[] | select(.class == "ShortcutWnd") | .controls[] | select(.name == "edit_key")][0].text == "K"' 10

e2e_click ok_btn ShortcutWnd
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "button4_btn")][0].text == "Ctrl+Shift+K"'
[ "$(e2e_control disable_window_ver visible)" = false ] || fail "the window stays dimmed"

# Apply: slot 4 of the key map holds kind 00, Ctrl+Shift (03), K (0E).
e2e_click btn_apply
e2e_wait '[.windows[] | select(.class == "Quillon") | .controls[] | select(.name == "ring_ver")][0].visible == false' 10
keymap=$(ctl sim state --json | jq -r '.keyMap[0]')
[ "${keymap:24:8}" = 00030e00 ] || fail "key map slot 4 is ${keymap:24:8}, want 00030e00 (page 1: $keymap)"
button=$(ctl show --json | jq -c '.buttons[3] | [.code, .modifiers, .keyCode]')
[ "$button" = "[21,3,14]" ] || fail "the stored profile's button 4 is $button"
echo "ok"

#!/usr/bin/env bash
# Esc on the writing opens the main menu's column over the left of the window; Esc puts it away.
. "$(dirname "$0")/e2e_lib.sh"

start_x
PIECE="$QW_WRITING_DIR/Menus.qw"
start_quenwick "$PIECE"

type_text 'A few words to stand behind the menu.'
press ctrl+s
wait_for_line "$PIECE" 10 'A few words to stand behind the menu.'
wait_until_still

shot writing
press Escape
wait_for_screen Menu Menu
wait_until_still
shot menu
# The main menu's column stands at the left: the left third of the window changes a good deal,
# more than its right third.
left=$(differing writing menu 330x640+0+0)
right=$(differing writing menu 330x640+670+0)
echo "left $left, right $right"
[ "${left%.*}" -gt 4000 ] || fail "the menu did not show at the left ($left pixels changed)"
[ "${left%.*}" -gt "${right%.*}" ] || fail "the left changed less than the right ($left, $right)"

# Down moves the marker: the column is drawn again.
press Down
wait_for_screen Menu Menu
wait_until_still
shot moved
moved=$(differing menu moved 330x640+0+0)
[ "${moved%.*}" -gt 50 ] || fail "Down did not move the menu's marker ($moved pixels changed)"

press Escape
wait_for_screen Writing
wait_until_still
shot back
after=$(differing writing back)
[ "${after%.*}" -lt 2000 ] || fail "Esc did not put the menu away ($after pixels differ)"
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK"/writing.png "$WORK"/menu.png "$WORK"/moved.png "$QW_E2E_SHOTS"/

quit_quenwick
echo "ok"

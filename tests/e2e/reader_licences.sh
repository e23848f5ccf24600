#!/usr/bin/env bash
# The keys help and the licences open over the writing; keys typed there never reach the piece.
. "$(dirname "$0")/e2e_lib.sh"

start_x
PIECE="$QW_WRITING_DIR/Test.qw"
start_quenwick "$PIECE"

# The keys help takes letters without writing them; Esc goes back to the writing.
press F1
wait_for_screen Help
type_text 'zzz' 60
wait_for_screen Help
press Escape
wait_for_screen Writing
type_text 'x' 60
xdotool key ctrl+s
wait_for_line "$PIECE" 10 'x'
grep -q zz "$PIECE" && fail "the help page let letters through"

# Settings from the menu, then its "Licences ›" row.
press Escape
wait_for_screen Menu Menu
# The menu takes no letter in its first half second; arrows and Enter it takes at once.
press Up Up Return
wait_for_screen Menu Settings
press Up Return
wait_for_screen Reader Licences
wait_until_still
shot licences
type_text 'zzz' 60
wait_for_screen Reader Licences
wait_until_still
shot licences-after
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK"/*.png "$QW_E2E_SHOTS"/
# The reader's rows, the status line below them left out.
[ "$(differing licences licences-after 1000x640+0+0)" -eq 0 ] || fail "letters changed the reader"

# Out of the reader, Settings and the menu, back to the piece.
press Escape
wait_for_screen Menu Settings
press Escape
wait_for_screen Menu Menu
press Escape
wait_for_screen Writing
type_text 'y' 60
xdotool key ctrl+s
wait_for_line "$PIECE" 10 'xy'
grep -q zz "$PIECE" && fail "the reader let letters through"

quit_quenwick
echo "ok"

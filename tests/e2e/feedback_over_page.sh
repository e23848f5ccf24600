#!/usr/bin/env bash
# The Feedback field opened over the printed page leaves the page showing under its card.
. "$(dirname "$0")/e2e_lib.sh"

start_x
PIECE="$QW_WRITING_DIR/Feedback.qw"
start_quenwick "$PIECE"
type_text 'A line to see on the printed page.'
press ctrl+s
wait_for_line "$PIECE" 10 'A line to see on the printed page.'

shot writing
press ctrl+l
wait_for_screen Page
wait_until_still
shot page
press ctrl+shift+f
wait_for_screen Field Feedback
wait_until_still
shot feedback

# The card sits low on the right; above it the book is the same, pixel for pixel.
above=$(differing page feedback 1000x450+0+0)
[ "$above" -eq 0 ] || fail "the page above the card changed ($above pixels)"
card=$(differing page feedback 500x200+480+470)
[ "$card" -gt 2000 ] || fail "no card over the page ($card pixels changed)"
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK"/page.png "$WORK"/feedback.png "$QW_E2E_SHOTS"/

press Escape
wait_for_screen Page
wait_until_still
shot back
[ "$(differing page back)" -lt 200 ] || fail "Esc did not go back to the page"

quit_quenwick
echo "ok"

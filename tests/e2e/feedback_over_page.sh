#!/usr/bin/env bash
# The Feedback field opened over the printed page leaves the page showing under its card.
. "$(dirname "$0")/e2e_lib.sh"

start_x
PIECE="$QW_WRITING_DIR/Feedback.qw"
start_quenwick "$PIECE"
xdotool type --delay 30 'A line to see on the printed page.'
xdotool key ctrl+s
wait_for_line "$PIECE" 10 'A line to see on the printed page.'

# Takes shot $1 until it differs from shot $2 by more than $3 pixels and then holds still.
settle() {
    local name=$1 from=$2 least=$3
    for _ in $(seq 1 100); do
        shot "$name"
        if [ "$(differing "$name" "$from")" -gt "$least" ]; then
            cp "$WORK/$name.png" "$WORK/previous.png"
            shot "$name"
            [ "$(differing "$name" previous)" -eq 0 ] && return 0
        fi
        sleep 0.1
    done
    fail "the window did not settle into $name"
}

shot writing
xdotool key ctrl+l
settle page writing 20000
xdotool key ctrl+shift+f
settle feedback page 2000

# The card sits low on the right; above it the book is the same, pixel for pixel.
above=$(differing page feedback 1000x450+0+0)
[ "$above" -eq 0 ] || fail "the page above the card changed ($above pixels)"
card=$(differing page feedback 500x200+480+470)
[ "$card" -gt 2000 ] || fail "no card over the page ($card pixels changed)"
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK"/page.png "$WORK"/feedback.png "$QW_E2E_SHOTS"/

xdotool key Escape
settle back feedback 2000
[ "$(differing page back)" -lt 200 ] || fail "Esc did not go back to the page"

quit_quenwick
echo "ok"

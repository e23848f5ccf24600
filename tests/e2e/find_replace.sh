#!/usr/bin/env bash
# Replaces every "dog" in a piece, takes it back, then finds one and types over it.
. "$(dirname "$0")/e2e_lib.sh"

start_x
PIECE="$QW_WRITING_DIR/Dogs.qw"
start_quenwick "$PIECE"

xdotool type --delay 40 'Dog dog DOG.'
xdotool key ctrl+s
wait_for_line "$PIECE" 10 'Dog dog DOG.'

# Replace: what to look for, what to put in, then all the rest at once.
xdotool key alt+F2
sleep 0.3
xdotool type --delay 40 'dog'
xdotool key Return
sleep 0.3
xdotool type --delay 40 'cat'
xdotool key Return
sleep 0.3
xdotool type 'a'
sleep 0.3
xdotool key ctrl+s
wait_for_line "$PIECE" 10 'Cat cat CAT.'

xdotool key ctrl+z
sleep 0.3
xdotool key ctrl+s
wait_for_line "$PIECE" 10 'Dog dog DOG.'

# Find: the shown match goes with one Backspace.
xdotool key F2
sleep 0.3
xdotool type --delay 40 'dog'
xdotool key Return
sleep 0.3
xdotool key BackSpace
xdotool type --delay 40 'cow'
sleep 0.2
xdotool key ctrl+s
wait_for_line "$PIECE" 10 'cow dog DOG.'

quit_quenwick
echo "ok"

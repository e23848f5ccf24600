#!/usr/bin/env bash
# Choosing a page layout and a chapter flourish from the Page layout menu of a new piece.
. "$(dirname "$0")/e2e_lib.sh"

start_x
PIECE="$QW_WRITING_DIR/Layout.qw"
start_quenwick "$PIECE"
xdotool type --delay 30 'Words'
xdotool key ctrl+s
wait_for_line "$PIECE" 10 '% preset: demy'

# Opens "Page layout" from the menu, which ignores a character typed in its first half second.
open_page_layout() {
    xdotool key Escape
    sleep 0.8
    xdotool type --delay 200 'pp'
    sleep 0.2
    xdotool key Return
    sleep 0.5
}

open_page_layout
xdotool type 'm'
sleep 0.2
xdotool key Return
sleep 0.3
xdotool key ctrl+s
wait_for_line "$PIECE" 10 '% preset: a4-manuscript'
xdotool key ctrl+z
sleep 0.2
xdotool key ctrl+s
wait_for_line "$PIECE" 10 '% preset: demy'

open_page_layout
xdotool type 'f'
sleep 0.2
xdotool key Return
sleep 0.3
xdotool key Up
sleep 0.1
xdotool key Up
sleep 0.1
xdotool key Up
sleep 0.1
xdotool key Return
wait_for_line "$QW_CONFIG_DIR/settings" 10 'flourish = leaves'
sleep 0.3
xdotool key ctrl+s
wait_for_line "$PIECE" 10 '% chapter_ornament: leaves'

quit_quenwick
echo "ok"

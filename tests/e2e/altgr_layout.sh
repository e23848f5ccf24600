#!/usr/bin/env bash
# Under a German layout AltGr+Q types "@": AltGr is not Alt.
. "$(dirname "$0")/e2e_lib.sh"

start_x
setxkbmap -display "$DISPLAY" de || fail "setxkbmap de failed"
# Some X servers take the layout's name but keep their keys: nothing to test there.
if ! xkbcomp "$DISPLAY" - 2>/dev/null | grep -A3 'key <AD06>' | grep -q 'symbols\[Group1\]= \[ *z,'; then
    echo "SKIP: this X server keeps its US keys under setxkbmap de"
    exit 77
fi
PIECE="$QW_WRITING_DIR/Layout.qw"
start_quenwick "$PIECE"

press ISO_Level3_Shift+q
press ctrl+s
wait_for_line "$PIECE" 10 '@'

quit_quenwick
echo "ok"

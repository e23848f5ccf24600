#!/usr/bin/env bash
# Fills in the title and the name on the Title and author card, saves, takes it back in one
# step and saves again.
. "$(dirname "$0")/e2e_lib.sh"

start_x
PIECE="$QW_WRITING_DIR/Test.qw"
printf '%% preset: demy\nThe train left at nine.\n' > "$PIECE"
start_quenwick "$PIECE"
sleep 0.5

# The menu, then a pause: a key within half a second of Esc opening it is not taken.
xdotool key Escape
sleep 0.6
xdotool key Down Down Down Down
sleep 0.2
xdotool key Return
sleep 0.3
xdotool type --delay 40 'Night Train'
xdotool key Tab
sleep 0.2
xdotool type --delay 40 'Ada Quill'
sleep 0.2
[ -n "${QW_E2E_SHOTS:-}" ] && import -window "$WINDOW" "$QW_E2E_SHOTS/title-card.png"
xdotool key Return
sleep 0.3
xdotool key ctrl+s
wait_for_line "$PIECE" 10 '% title: Night Train'
wait_for_line "$PIECE" 10 '% author: Ada Quill'

# One undo takes the whole title page back.
xdotool key ctrl+z
sleep 0.3
xdotool key ctrl+s
end=$((SECONDS + 10))
while grep -qE '^% (title|author): ' "$PIECE"; do
    [ $SECONDS -le $end ] || { cat "$PIECE" >&2; fail "the title page is still in the file"; }
    sleep 0.1
done
grep -qxF 'The train left at nine.' "$PIECE" || fail "the writing is gone"

quit_quenwick
echo "ok"

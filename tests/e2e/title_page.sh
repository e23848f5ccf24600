#!/usr/bin/env bash
# Fills in the title and the name on the Title and author card, saves, takes it back in one
# step and saves again.
. "$(dirname "$0")/e2e_lib.sh"

start_x
PIECE="$QW_WRITING_DIR/Test.qw"
printf '%% preset: demy\nThe train left at nine.\n' > "$PIECE"
start_quenwick "$PIECE"

# The menu, then a pause: a key within half a second of Esc opening it is not taken.
press Escape
wait_for_screen Menu Menu
sleep 0.6
press Down Down Down Down
press Return
type_text 'Night Train' 40
press Tab
type_text 'Ada Quill' 40
[ -n "${QW_E2E_SHOTS:-}" ] && import -window "$WINDOW" "$QW_E2E_SHOTS/title-card.png"
press Return
press ctrl+s
wait_for_line "$PIECE" 10 '% title: Night Train'
wait_for_line "$PIECE" 10 '% author: Ada Quill'

# One undo takes the whole title page back.
press ctrl+z
press ctrl+s
end=$((SECONDS + 10))
while grep -qE '^% (title|author): ' "$PIECE"; do
    [ $SECONDS -le $end ] || { cat "$PIECE" >&2; fail "the title page is still in the file"; }
    sleep 0.1
done
grep -qxF 'The train left at nine.' "$PIECE" || fail "the writing is gone"

quit_quenwick
echo "ok"

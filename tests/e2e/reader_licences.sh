#!/usr/bin/env bash
# The keys help and the licences open over the writing; keys typed there never reach the piece.
. "$(dirname "$0")/e2e_lib.sh"

start_x
PIECE="$QW_WRITING_DIR/Test.qw"
start_quenwick "$PIECE"
sleep 0.5

# The keys help takes letters without writing them; Esc goes back to the writing.
xdotool key F1
sleep 0.4
xdotool type --delay 60 'zzz'
xdotool key Escape
sleep 0.3
xdotool type --delay 60 'x'
xdotool key ctrl+s
wait_for_line "$PIECE" 10 'x'
grep -q zz "$PIECE" && fail "the help page let letters through"
sleep 0.3
import -window "$WINDOW" "$WORK/writing.png" || fail "no screenshot"

# Settings from the menu, then its "Licences ›" row.
xdotool key Escape
sleep 0.6
xdotool key Up Up Return
sleep 0.4
xdotool key Up Return
# The first frame lays out every licence: wait for it, then for the screen to settle.
shown=""
for _ in $(seq 1 50); do
    sleep 0.2
    import -window "$WINDOW" "$WORK/licences.png" || fail "no screenshot"
    if ! compare -metric AE "$WORK/writing.png" "$WORK/licences.png" null: 2>/dev/null; then
        shown=1
        break
    fi
done
[ -n "$shown" ] || fail "the licences look like the writing"
# Settled: two screenshots half a second apart are the same.
for _ in $(seq 1 20); do
    sleep 0.5
    import -window "$WINDOW" "$WORK/licences-next.png" || fail "no screenshot"
    compare -metric AE "$WORK/licences.png" "$WORK/licences-next.png" null: 2>/dev/null && break
    mv "$WORK/licences-next.png" "$WORK/licences.png"
done
xdotool type --delay 60 'zzz'
sleep 1
import -window "$WINDOW" "$WORK/licences-after.png" || fail "no screenshot"
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK"/*.png "$QW_E2E_SHOTS"/
# The reader's rows, the status line below them left out.
convert "$WORK/licences.png" -crop 1000x640+0+0 +repage "$WORK/rows.png"
convert "$WORK/licences-after.png" -crop 1000x640+0+0 +repage "$WORK/rows-after.png"
compare -metric AE "$WORK/rows.png" "$WORK/rows-after.png" null: 2>/dev/null \
    || fail "letters changed the reader"

# Out of the reader, Settings and the menu, back to the piece.
xdotool key Escape
sleep 0.3
xdotool key Escape
sleep 0.3
xdotool key Escape
sleep 0.4
xdotool type --delay 60 'y'
xdotool key ctrl+s
wait_for_line "$PIECE" 10 'xy'
grep -q zz "$PIECE" && fail "the reader let letters through"

quit_quenwick
echo "ok"

#!/usr/bin/env bash
# A macro made and used, an accent chosen by holding a key, and words chosen with the pointer.
. "$(dirname "$0")/e2e_lib.sh"

start_x

PIECE="$QW_WRITING_DIR/Macros.qw"
QW_FLAGS=macros start_quenwick "$PIECE"
press ctrl+k
wait_for_screen MacroKey
type_text '+w' 200
type_text 'Watson'
press ctrl+k
press Return
wait_for_screen Writing
press ctrl+k
wait_for_screen MacroKey
type_text 'w'
wait_for_screen Writing
press ctrl+s
wait_for_line "$QW_CONFIG_DIR/macros" 10 'macro w'
for _ in $(seq 1 50); do [ "$(grep -cxF Watson "$PIECE" 2>/dev/null)" = 2 ] && break; sleep 0.1; done
[ "$(grep -cxF Watson "$PIECE")" = 2 ] || { cat "$PIECE" >&2; fail "the piece does not hold Watson on two lines"; }
press ctrl+z
press ctrl+s
for _ in $(seq 1 50); do [ "$(grep -cxF Watson "$PIECE")" = 1 ] && break; sleep 0.1; done
[ "$(grep -cxF Watson "$PIECE")" = 1 ] || { cat "$PIECE" >&2; fail "undo left Watson twice"; }
quit_quenwick

# Holding "e" opens the accent chooser in place of the key's repeats; "2" takes é.
ACCENT="$QW_WRITING_DIR/Accent.qw"
start_quenwick "$ACCENT"
# The hold itself is a time the program measures.
mark_frames
xdotool keydown e
sleep 1
xdotool keyup e
wait_for_screen Accents
wait_until_still
type_text '2'
wait_for_screen Writing
press ctrl+s
wait_for_line "$ACCENT" 10 'é'
grep -v '^%' "$ACCENT" | grep -q 'ee' && { cat "$ACCENT" >&2; fail "the held key repeated"; }
quit_quenwick

# A double click on the first line chooses its word, a triple click the whole second line.
# The cursor stands at the start of the first line, a dark block inside its band.
LETTER="$QW_WRITING_DIR/Letter.qw"
printf '%% preset: letter\nSupercalifragilistic\none two three\n' > "$LETTER"
start_quenwick "$LETTER"
import -window "$WINDOW" "$WORK/shot.png" || fail "no screenshot"
# A band is a run of rows above the status line holding dark pixels: the lines of text.
mapfile -t bands < <(convert "$WORK/shot.png" -crop 1000x640+0+0 +repage -colorspace gray -threshold 50% \
    -negate -scale 1x640! -depth 8 txt:- |
    awk -F'[ ,:()]+' 'NR > 1 { dark = ($3 + 0) > 0; if (dark && !inside) { start = $2; inside = 1 }
                               if (!dark && inside) { print start, $2 - 1; inside = 0 } }')
[ "${#bands[@]}" -ge 2 ] || fail "found ${#bands[@]} bands of ink, not two"
read -r top1 bottom1 <<<"${bands[0]}"
read -r top2 bottom2 <<<"${bands[1]}"
columns() {  # the first and last column with ink in rows $1..$2
    convert "$WORK/shot.png" -crop "1000x$(($2 - $1 + 1))+0+$1" +repage -colorspace gray -threshold 50% \
        -negate -scale 1000x1! -depth 8 txt:- |
        awk -F'[ ,:()]+' 'NR > 1 && ($3 + 0) > 0 { if (first == "") first = $1; last = $1 } END { print first, last }'
}
read -r left1 right1 <<<"$(columns "$top1" "$bottom1")"
read -r left2 right2 <<<"$(columns "$top2" "$bottom2")"
xdotool mousemove --window "$WINDOW" $(((left1 + right1) / 2)) $(((top1 + bottom1) / 2))
# The program counts a click as a repeat by when it takes it: the clicks go to a loop with
# nothing left to paint.
wait_until_still
xdotool click --repeat 2 --delay 80 1
type_text 'X'

xdotool mousemove --window "$WINDOW" $(((left2 + right2) / 2)) $(((top2 + bottom2) / 2))
wait_until_still
xdotool click --repeat 3 --delay 80 1
type_text 'Y'
press ctrl+s
wait_for_line "$LETTER" 10 'Y'
grep -qxF 'X' "$LETTER" || { cat "$LETTER" >&2; fail "the double click did not choose the word"; }
quit_quenwick
echo "ok"

#!/usr/bin/env bash
# The tour starts on a novel and ticks its first step; the lock hides the writing, ignores typing,
# opens on the identity check's yes and keeps shut on its no, and Ctrl+Q still leaves.
. "$(dirname "$0")/e2e_lib.sh"

SETTINGS="$QW_CONFIG_DIR/settings"
PIECE="$QW_WRITING_DIR/Novel.qw"
export QW_FLAGS=lock,tour QW_LOCK_FAKE=yes

# Rows (or columns) of the picture's body, above the status line's rule, that carry ink:
# anything but the paper's colour.
ink_profile() {  # $1 picture, $2 "rows" or "columns"
    local scale
    if [ "$2" = rows ]; then scale='1x640!'; else scale='1000x1!'; fi
    convert "$1" -alpha off -crop 1000x640+0+0 +repage -fill black +opaque 'rgb(248,241,227)' -fill white \
        -opaque 'rgb(248,241,227)' -colorspace gray -scale "$scale" -depth 8 txt:- |
        awk -F'[ ,:]+' -v rows="$([ "$2" = rows ] && echo 1)" \
            'NR > 1 && $0 !~ /#FFFFFF/ { print (rows ? $2 : $1) }'
}

# The runs of consecutive numbers on standard input, as "first-last" a line.
runs() {
    awk 'NR == 1 { s = $1; p = $1; next } $1 == p + 1 { p = $1; next } { print s "-" p; s = $1; p = $1 }
         END { if (NR) print s "-" p }'
}

start_x
start_quenwick "$PIECE"
wait_for_line "$SETTINGS" 10 'tour_met = novel'
wait_until_still
import -window "$WINDOW" "$WORK/tour.png" || fail "no screenshot"

press ctrl+Return
wait_for_line "$SETTINGS" 10 'tour_ticked = chapter'

type_text 'abc' 40
press ctrl+shift+l
wait_for_screen Lock
for _ in $(seq 1 50); do grep -q 'abc' "$PIECE" 2>/dev/null && break; sleep 0.1; done
grep -q 'abc' "$PIECE" 2>/dev/null || fail "the piece was not saved before locking"
wait_until_still
import -window "$WINDOW" "$WORK/locked.png" || fail "no screenshot"
[ -n "${QW_E2E_KEEP:-}" ] && cp "$WORK"/*.png "$QW_E2E_KEEP"/
bands=$(ink_profile "$WORK/locked.png" rows | runs)
[ "$(echo "$bands" | wc -l)" -eq 2 ] || fail "the lock screen's ink lies in these rows: $bands"
columns=$(ink_profile "$WORK/locked.png" columns | runs)
first=$(echo "$columns" | head -n1 | cut -d- -f1)
last=$(echo "$columns" | tail -n1 | cut -d- -f2)
middle=$(((first + last) / 2))
[ "$middle" -ge 470 ] && [ "$middle" -le 530 ] || fail "the lock screen's ink is not centred: $columns"

type_text 'zzz' 40
wait_for_screen Lock
press Return
# The identity check answers yes from its own thread; the lock opens on the writing.
wait_for_screen Writing
type_text 'd' 40
press ctrl+s
for _ in $(seq 1 50); do grep -q 'abcd' "$PIECE" 2>/dev/null && break; sleep 0.1; done
grep -q 'abcd' "$PIECE" || fail "the piece does not hold abcd: $(cat "$PIECE")"
grep -q 'z' "$PIECE" && fail "typing reached the locked piece"
quit_quenwick 10

# Once more, with an identity check that does not open the lock.
export QW_LOCK_FAKE=no
start_quenwick "$PIECE"
press ctrl+shift+l
wait_for_screen Lock
press Return
type_text 'zzz' 40
wait_for_screen Lock
import -window "$WINDOW" "$WORK/refused.png" || fail "no screenshot"
mark_frames
xdotool key ctrl+q
wait_for_screen Farewell
xdotool key space
wait_for_exit 10
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after Ctrl+Q on the lock screen"
grep -q 'z' "$PIECE" && fail "typing reached the piece behind the lock"
[ -n "${QW_E2E_KEEP:-}" ] && cp "$WORK"/*.png "$QW_E2E_KEEP"/
echo "ok"

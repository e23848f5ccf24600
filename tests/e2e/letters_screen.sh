#!/usr/bin/env bash
# Two makers' letters waiting at start-up, with animations: the first arrives sealed over the
# whole window on its dark backdrop; broken open it lies as a sheet on the letters screen; a zoom
# draws it again closer (the frame times say so); the second letter comes round on the deck and
# waits there sealed; broken and put away, the writing shows on its paper again.
. "$(dirname "$0")/e2e_lib.sh"

unset QW_NO_ANIMATION
export QW_FRAME_TIMES=1

printf '%% version: 1.0.0\n%% note: e2e-a\nDear {name},\n\nThe first of two letters.\n\nYours, the makers\n===\n%% version: 1.0.0\n%% note: e2e-b\nDear {name},\n\nThe second of two letters.\n\nYours, the makers\n' \
    > "$QW_DATA_DIR/letters"

# The colour of pixel ($2, $3) of shot $1 as "r,g,b".
pixel() {
    convert "$WORK/$1.png" -format \
        "%[fx:round(255*p{$2,$3}.r)],%[fx:round(255*p{$2,$3}.g)],%[fx:round(255*p{$2,$3}.b)]" info:
}

# Whether "r,g,b" $1 lies within $3 of "r,g,b" $2 in every channel.
near() {
    local a b
    IFS=, read -r -a a <<<"$1"
    IFS=, read -r -a b <<<"$2"
    for i in 0 1 2; do
        local d=$((a[i] - b[i]))
        [ "${d#-}" -le "$3" ] || return 1
    done
}

# How many pixels of shot $1 lie within 30 of the wax's red (155, 28, 26) in every channel.
wax_pixels() {
    convert "$WORK/$1.png" -alpha off -depth 8 txt:- |
        awk -F'[(),]+' 'NR > 1 {
            r = $3; g = $4; b = $5
            if (r >= 125 && r <= 185 && g <= 58 && b <= 56) n++
        } END { print n + 0 }'
}

# Waits up to $1 seconds for the program's standard error to hold a line beginning with $2.
wait_for_stderr() {
    local end=$((SECONDS + $1))
    while [ $SECONDS -le $end ]; do
        grep -q "^$2" "$WORK/stderr.log" && return 0
        sleep 0.1
    done
    fail "standard error holds no line beginning \"$2\""
}

keep_shot() { if [ -n "${QW_E2E_SHOTS:-}" ]; then cp "$WORK/$1.png" "$QW_E2E_SHOTS/letters-$1.png"; fi; }

start_x
start_quenwick
# Sealed, the first letter rests over the whole window until its seal is broken.
shot sealed
keep_shot sealed
corner=$(pixel sealed 0 0)
near "$corner" 47,37,28 3 || fail "the arrival's corner is $corner, not the backdrop's"
wax=$(wax_pixels sealed)
[ "$wax" -ge 200 ] || fail "the sealed letter shows $wax pixels of wax"

# Broken open, it plays on and lies on the letters screen as a sheet.
press Return
shot opened
keep_shot opened
corner=$(pixel opened 0 0)
[ "$corner" = 231,224,211 ] || fail "the letters screen's corner is $corner"

# A closer look: once the zoom rests the sheet is drawn again at the new size.
press ctrl+equal
wait_for_stderr 10 "letter typeset "
shot zoomed
keep_shot zoomed

# Back to life size, and on to the second letter, which comes round and waits sealed.
press ctrl+0 Right
shot second
keep_shot second
wax=$(wax_pixels second)
[ "$wax" -ge 200 ] || fail "the second letter shows $wax pixels of wax"

press Return
press Escape
shot writing
keep_shot writing
corner=$(pixel writing 0 0)
[ "$corner" = 248,241,227 ] || fail "the writing's corner is $corner, not the paper's"
quit_quenwick
echo "ok"

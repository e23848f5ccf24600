#!/usr/bin/env bash
# F1 beside the writing at three window sizes: the help page is laid out for its column, so no
# row runs into the column's last cell, where a row cut short at the edge would stand.
. "$(dirname "$0")/e2e_lib.sh"

# A screen large enough for the widest window.
start_x 2000x1200

PIECE="$QW_WRITING_DIR/Test.qw"
printf '%% preset: demy\n%% title: Test\nOnce upon a time.\n' > "$PIECE"

# The x of the panel's border: the darkest pixel column over the body, when it is as dark as a
# line the body's height; nothing when there is no such line.
border_x() {
    local png=$1 width=$2 body=$3
    convert "$png" -crop "${width}x${body}+0+0" +repage -colorspace Gray -scale "${width}x1!" \
        -depth 8 txt:- | awk -F'[,: ]+' 'NR > 1 { v = $0; sub(/.*gray\(/, "", v); sub(/[%)].*/, "", v);
            if (min == "" || v + 0 < min) { min = v + 0; x = $1 } } END { if (min < 215) print x }'
}

# How many text rows have ink in the band of pixels $2..$3 of shot $1, rows of $4 pixels.
rows_with_ink() {
    local png=$1 from=$2 to=$3 row=$4 body=$5
    local rows=$((body / row))
    convert "$png" -crop "$((to - from))x$((rows * row))+${from}+0" +repage -colorspace Gray \
        -scale "1x${rows}!" -depth 8 txt:- |
        awk 'NR > 1 { v = $0; sub(/.*gray\(/, "", v); sub(/[%)].*/, "", v); if (v + 0 < 235) n++ } END { print n + 0 }'
}

for size in 1100x760 1280x800 1920x1080; do
    export QW_WINDOW=$size
    start_quenwick "$PIECE"
    sleep 1.5
    xdotool key F1
    SHOT_CROP=""
    w=${size%x*}
    h=${size#*x}
    body=$((h * 9 / 10))
    bx=""
    for i in $(seq 1 60); do
        sleep 0.2
        shot "help-$size"
        bx=$(border_x "$WORK/help-$size.png" "$w" "$body")
        [ -n "$bx" ] && [ "$bx" -gt 100 ] && break
        # A large window's first frames take a while: a key pressed before it took keys is asked
        # again.
        [ "$i" -eq 25 ] && xdotool key F1
    done
    [ -n "$bx" ] && [ "$bx" -gt 100 ] || fail "no panel beside the writing at $size"
    # Drawn whole: the same picture a moment later.
    sleep 0.5
    shot "help-$size-again"
    [ "$(differing "help-$size" "help-$size-again")" -eq 0 ] || fail "the help still changes at $size"
    # The panel is 42 cells wide, its border in the last; a row's last cell is the second to
    # the left of the border, the cell next to the border is always blank.
    cw=$(((bx * 10 + 205) / 420))
    row=$(((cw * 25 + 5) / 10))
    inked=$(rows_with_ink "$WORK/help-$size.png" $((bx - 2 * cw + 1)) $((bx - cw - 1)) "$row" "$body")
    total=$(rows_with_ink "$WORK/help-$size.png" $((cw + 1)) $((bx - cw - 1)) "$row" "$body")
    # Rows cut at the edge reach the last cell nearly every time; wrapped rows now and then.
    [ "$inked" -le $((total / 3)) ] ||
        fail "at $size, $inked of the help's rows reach the column's last cell"
    xdotool key Escape
    sleep 0.3
    quit_quenwick
done
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK"/help-*.png "$QW_E2E_SHOTS"/
echo "ok"

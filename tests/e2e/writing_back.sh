#!/usr/bin/env bash
# Writing back on Ilvane's copy: a letter from Corran waits sealed at start; Enter breaks the
# seal and R makes today's letter to Corran in the writing folder and opens it, with Corran's
# letter attached. Typed and saved, the reply holds the salutation, the letter answered lies
# beside the writing, Ctrl+Shift+A opens it full size and Esc lays it back; at the end the
# letter is recorded read once.
. "$(dirname "$0")/e2e_lib.sh"

printf 'updates = off\nusage = off\nauthor = Ilvane Test\n' > "$QW_CONFIG_DIR/settings"
# The page beside the writing needs a margin wide enough for type of a readable size: at the
# default text size that is a window about 2400 pixels wide.
export QW_FLAGS=letters,writing-back QW_WINDOW=2560x1400
python3 - "$QW_DATA_DIR/letters-posted" <<'PY'
import json, sys
letter = {"id": "c1", "from": "Corran Smith",
          "text": "% preset: letter\n\n{Salutation}Dear Ilvane,\n\nThe roses are out along the wall.\n"}
open(sys.argv[1], "w").write(json.dumps(letter) + "\n")
PY

REPLY="$QW_WRITING_DIR/Letter to Corran $(date -u '+%-d %B %Y').qw"

# Waits up to $2 seconds for the file $1 to hold the text $3 somewhere.
wait_for_text() {
    local end=$((SECONDS + $2))
    while [ $SECONDS -le $end ]; do
        [ -f "$1" ] && grep -qF -- "$3" "$1" && return 0
        sleep 0.1
    done
    fail "$1 never held \"$3\""
}

start_x 2600x1500
start_quenwick
press Return
press r
wait_for_line "$REPLY" 10 "% preset: letter"
wait_for_screen Writing
type_text "Dear Corran,"
press ctrl+s
wait_for_text "$REPLY" 10 "Dear Corran,"

# How many pixels of the margin left of the writing in shot $1 differ from the margin's own
# colour.
off_margin() {
    local margin
    margin=$(convert "$WORK/$1.png" -format '%[pixel:p{3,700}]' info:)
    convert "$WORK/$1.png" -crop 800x1200+0+100 +repage "$WORK/$1-left.png"
    convert -size 800x1200 "xc:$margin" "$WORK/$1-margin.png"
    differing "$1-left" "$1-margin"
}

# The letter answered lies in the margin left of the writing; Ctrl+Shift+A shows it full size
# and Esc lays it back there.
shot beside
[ "$(off_margin beside)" -gt 2000 ] || fail "nothing lies beside the writing"
press ctrl+shift+a
shot open
[ "$(differing beside open)" -gt 20000 ] || fail "Ctrl+Shift+A did not show the letter"
press Escape
shot back
[ "$(off_margin back)" -gt 2000 ] || fail "the letter did not come back beside the writing"
quit_quenwick
read_times=$(count_first_field "$QW_DATA_DIR/letters-read" post:c1)
[ "$read_times" -eq 1 ] || fail "letters-read holds the letter $read_times times"
echo "ok"

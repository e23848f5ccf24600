#!/usr/bin/env bash
# A makers' letter waiting in the data folder shows sealed at start-up: Enter breaks the seal
# (the letter's line changes), Esc puts it away, and the records hold it opened and read once;
# a later start shows nothing and changes neither record. With fresh records, Esc alone on the
# sealed letter records nothing, and the next start shows it again for Enter to open.
. "$(dirname "$0")/e2e_lib.sh"

LINE_ROW=${LINE_ROW:-1000x40+0+0}

printf '%% version: 1.29.1\n%% note: n1\nDear {name},\n\nA letter to begin with.\n' \
    > "$QW_DATA_DIR/letters"

# Waits up to $2 seconds for the record file $1 to hold a line for "n1".
wait_for_record() {
    local end=$((SECONDS + $2))
    while [ $SECONDS -le $end ]; do
        [ "$(times_recorded "$1")" -gt 0 ] && return 0
        sleep 0.1
    done
    fail "$1 never recorded n1"
}

# How many lines of the record file $1 read "n1" (its first field), 0 without the file.
times_recorded() {
    [ -f "$QW_DATA_DIR/$1" ] || { echo 0; return; }
    count_first_field "$QW_DATA_DIR/$1" n1
}

start_x
start_quenwick
shot sealed
press Return
shot broken
changed=$(differing sealed broken "$LINE_ROW")
[ "$changed" -gt 50 ] || fail "breaking the seal left the letter's line as it was ($changed pixels)"
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK"/sealed.png "$WORK"/broken.png "$QW_E2E_SHOTS"/
wait_for_record letters-opened 10
press Escape
quit_quenwick
wait_for_line "$QW_DATA_DIR/letters-read" 10 n1
[ "$(times_recorded letters-opened)" -eq 1 ] || fail "letters-opened holds n1 $(times_recorded letters-opened) times"
[ "$(times_recorded letters-read)" -eq 1 ] || fail "letters-read holds n1 $(times_recorded letters-read) times"

cp "$QW_DATA_DIR/letters-opened" "$WORK/opened-before"
cp "$QW_DATA_DIR/letters-read" "$WORK/read-before"
start_quenwick
quit_quenwick
cmp -s "$QW_DATA_DIR/letters-opened" "$WORK/opened-before" || fail "a later start changed letters-opened"
cmp -s "$QW_DATA_DIR/letters-read" "$WORK/read-before" || fail "a later start changed letters-read"

# Fresh records: the letter is unread again.
rm -f "$QW_DATA_DIR/letters-opened" "$QW_DATA_DIR/letters-read" "$QW_DATA_DIR/letters-dates"
start_quenwick
press Escape
quit_quenwick
[ "$(times_recorded letters-opened)" -eq 0 ] || fail "Esc on the sealed letter recorded it opened"
[ "$(times_recorded letters-read)" -eq 0 ] || fail "Esc on the sealed letter recorded it read"

start_quenwick
press Return
wait_for_record letters-opened 10
[ "$(times_recorded letters-opened)" -eq 1 ] || fail "the third start did not record n1 opened"
press Escape
quit_quenwick
echo "ok"

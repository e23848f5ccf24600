#!/usr/bin/env bash
# Letters that come while the program runs, with a piece open and the writer at work: the fake
# letters server is given a letter after the window is up, and it arrives sealed on its own at
# the next look; a letter given while the writer types waits for the writer to pause and then
# arrives the same way; one that comes while Help shows is offered by Ctrl+Q instead of the
# farewell, and a second Ctrl+Q keeps it sealed for next time.
command -v curl >/dev/null 2>&1 || { echo "skipped: no curl"; exit 77; }
command -v python3 >/dev/null 2>&1 || { echo "skipped: no python3"; exit 77; }
. "$(dirname "$0")/e2e_lib.sh"

printf '%s\n' 0123456789abcdef0123456789abcdef > "$QW_DATA_DIR/copy-id"
printf 'Start of the piece.\n' > "$QW_WRITING_DIR/Piece.qw"

# What the server hands this copy: the letters named, one JSON line each.
serve_letters() {
    python3 - "$WORK/answers.json" "$@" <<'PY'
import json, sys
path, ids = sys.argv[1], sys.argv[2:]
lines = [json.dumps({"id": i, "from": "Ilvane",
                     "text": "%% preset: letter\nDear Corran,\n\nLetter %s.\n" % i}) for i in ids]
answers = {"/letters-for/corran": {"body": "".join(l + "\n" for l in lines)},
           "/opened-for/*": {"body": ""}, "POST /letters/opened": {"status": 200}}
with open(path + ".new", "w") as f:
    json.dump(answers, f)
PY
    mv "$WORK/answers.json.new" "$WORK/answers.json"
}

# Whether the data folder's letters-posted holds the letter $1.
fetched() {
    [ -f "$QW_DATA_DIR/letters-posted" ] && grep -qF "\"id\":\"$1\"" "$QW_DATA_DIR/letters-posted"
}

# How many lines of the record file $1 read "post:$2" (its first field), 0 without the file.
times_recorded() {
    [ -f "$QW_DATA_DIR/$1" ] || { echo 0; return; }
    count_first_field "$QW_DATA_DIR/$1" "post:$2"
}

# Waits for the record file $1 to hold the letter $2.
wait_for_record() {
    local end=$((SECONDS + E2E_WAIT))
    until [ "$(times_recorded "$1" "$2")" -gt 0 ]; do
        [ $SECONDS -le $end ] || fail "$1 never recorded post:$2"
        sleep 0.1
    done
}

frame_is_letter() { last_frame && [ "$F_SCREEN" = Letter ]; }

# Waits until the letter screen shows with no key pressed since the mark.
wait_for_letter_unasked() {
    frames_until frame_is_letter || frames_fail "no letter came on its own"
    [ "$F_KEYS" -eq "$KEYS_MARK" ] || fail "the letter came only after $((F_KEYS - KEYS_MARK)) keys"
}

keep_shot() { if [ -n "${QW_E2E_SHOTS:-}" ]; then cp "$WORK/$1.png" "$QW_E2E_SHOTS/while-running-$1.png"; fi; }

serve_letters
start_fake_server "$WORK/answers.json" "$WORK/requests.jsonl"
export QW_LETTERS_URL="http://127.0.0.1:$PORT" QW_LETTERS_EVERY=1 QW_LETTERS_PAUSE=4
export QW_FLAGS=letters:corran
start_x
start_quenwick "$QW_WRITING_DIR/Piece.qw"
wait_for_screen Writing
type_text "Then "

# A letter given once the window is up arrives sealed without a key.
mark_frames
serve_letters one
wait_for_letter_unasked
wait_until_still
shot first
keep_shot first
fetched one || fail "the letter showed before it was in the data folder"
[ "$(times_recorded letters-opened one)" -eq 0 ] || fail "the letter was opened before its seal was broken"
press Return
wait_for_record letters-opened one
press Escape
wait_for_screen Writing
wait_for_record letters-read one

# A letter given while the writer types is not shown while the keys come; once they stop, the
# next look shows it.
serve_letters one two
until fetched two; do type_text "and "; done
mark_frames
wait_for_letter_unasked
wait_until_still
shot second
keep_shot second
[ "$(times_recorded letters-opened two)" -eq 0 ] || fail "the second letter was opened unasked"
press Return
press Escape
wait_for_screen Writing
wait_for_record letters-read two

# A letter that comes while Help shows waits there; Ctrl+Q offers it instead of the farewell.
press F1
wait_for_screen Help
serve_letters one two three
end=$((SECONDS + E2E_WAIT))
until fetched three; do
    [ $SECONDS -le $end ] || fail "the third letter was never fetched"
    sleep 0.2
done
mark_frames
xdotool key ctrl+q
frames_until frame_is_letter || frames_fail "Ctrl+Q did not show the letter waiting"
wait_until_still
shot closing
keep_shot closing
# Kept for next time: the second Ctrl+Q goes on quitting and leaves it unread.
mark_frames
xdotool key ctrl+q
wait_for_screen Farewell
xdotool key space
wait_for_exit 20
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
[ "$(times_recorded letters-opened three)" -eq 0 ] || fail "the letter kept for next time was opened"
[ "$(times_recorded letters-read three)" -eq 0 ] || fail "the letter kept for next time was read"
grep -q 'Then and ' "$QW_WRITING_DIR/Piece.qw" || fail "the words typed were not saved"
echo "ok"

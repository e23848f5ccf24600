#!/usr/bin/env bash
# A note for the makers goes to the feedback server with a picture of the window, and leaves the
# outbox empty; a note the server refuses waits in the outbox with its picture, and the program
# still quits cleanly.
. "$(dirname "$0")/e2e_lib.sh"

# The feedback server: the project's fake one, accepting everything at first.
ANSWERS="$WORK/answers.json"
REQUESTS="$WORK/requests.jsonl"
echo '{"*": {"status": 200}}' > "$ANSWERS"
start_fake_server "$ANSWERS" "$REQUESTS" 600
export QW_FEEDBACK_URL="http://127.0.0.1:$PORT/notes"
OUTBOX="$QW_DATA_DIR/feedback/outbox"

# Waits up to $1 seconds for the server to have logged $2 requests.
wait_for_requests() {
    local end=$((SECONDS + $1))
    while [ $SECONDS -le $end ]; do
        [ -f "$REQUESTS" ] && [ "$(wc -l < "$REQUESTS")" -ge "$2" ] && return 0
        sleep 0.1
    done
    cat "$REQUESTS" >&2 2>/dev/null || true
    fail "the feedback server never had $2 requests"
}

# Request $1 (from 1) of the log, described by the fake server's fields and what its body says.
describe_request() {
    python3 - "$REQUESTS" "$1" <<'PY'
import base64, json, struct, sys
r = json.loads(open(sys.argv[1]).read().splitlines()[int(sys.argv[2]) - 1])
body = base64.b64decode(r["body_base64"])
print(r["method"], r["path"], r["content_type"])
if body.startswith(b"\x89PNG\r\n\x1a\n"):
    width, height = struct.unpack(">II", body[16:24])
    print("png", width, height)
else:
    note = json.loads(body)
    print("text", note["text"])
    print("picture", json.dumps(note["picture"]))
PY
}

start_x
start_quenwick "$QW_WRITING_DIR/Notes.qw"
type_text 'Some words on the page.'

press ctrl+shift+f
wait_for_screen Field Feedback
type_text 'A note for the makers'
shot note
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK"/note.png "$QW_E2E_SHOTS"/
press Return
wait_for_requests 10 2
first=$(describe_request 1)
second=$(describe_request 2)
[[ "$first" == "POST /notes/"*".png image/png"$'\n'"png 1000 700" ]] || fail "first request: $first"
[ "$second" = $'POST /notes application/json\ntext A note for the makers\npicture true' ] ||
    fail "second request: $second"
for _ in $(seq 1 100); do
    [ -z "$(ls -A "$OUTBOX" 2>/dev/null)" ] && break
    sleep 0.1
done
[ -z "$(ls -A "$OUTBOX" 2>/dev/null)" ] || fail "the outbox still holds $(ls "$OUTBOX")"

# The server refuses the next note: it stays in the outbox with its picture.
echo '{"*": {"status": 500}}' > "$ANSWERS"
press ctrl+shift+f
wait_for_screen Field Feedback
type_text 'A second note'
press Return
# The refused picture is the one request: the note and its picture were kept before it.
wait_for_requests 10 3
third=$(describe_request 3)
[[ "$third" == "POST /notes/"*".png image/png"$'\n'"png 1000 700" ]] || fail "third request: $third"
kept=$(cd "$OUTBOX" && ls)
[[ "$kept" =~ ^[0-9]+-[0-9]+\.json$'\n'[0-9]+-[0-9]+\.png$ ]] || fail "the outbox holds: $kept"
[ "${kept%%.*}" = "$(echo "$kept" | tail -n1 | cut -d. -f1)" ] || fail "note and picture differ: $kept"

quit_quenwick
[ ! -e "$QW_DATA_DIR/counts-outbox.jsonl" ] || fail "usage events were recorded"
echo "ok"

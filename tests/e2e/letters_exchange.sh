#!/usr/bin/env bash
# The letters go both ways with the fake letters server: a letter waiting in "letters-out" is
# posted and taken off the queue, the first fetch brings the signatures, the letters and the
# list of letters opened elsewhere into the data folder, lines whose ids would name a path are
# passed over, no curl is left unreaped, and SIGTERM ends the program cleanly.
command -v curl >/dev/null 2>&1 || { echo "skipped: no curl"; exit 77; }
command -v python3 >/dev/null 2>&1 || { echo "skipped: no python3"; exit 77; }
. "$(dirname "$0")/e2e_lib.sh"

SERVER_SCRIPT="$(cd "$(dirname "$0")/.." && pwd)/fake_http_server.py"
COPY_ID=0123456789abcdef0123456789abcdef
printf '%s\n' "$COPY_ID" > "$QW_DATA_DIR/copy-id"

# The waiting letter, as an earlier run queued it.
mkdir -p "$QW_DATA_DIR/letters-out"
WAITING="$QW_DATA_DIR/letters-out/1772496000-41-0.json"
printf '{"id":"1772496000-41-0","copy":"%s","from":"Corran Smith","to":"ilvane","version":"1.29.1","sent":"3 March 2026","text":"%% preset: letter\\nDear Ilvane,\\n"}\n' \
    "$COPY_ID" > "$WAITING"
cp "$WAITING" "$WORK/waiting.json"

# The server's answers: a small PNG with its height, two letters among lines whose ids would
# name a path or hold a tab, and one letter opened elsewhere.
python3 - "$WORK" "$COPY_ID" <<'PY'
import base64, json, struct, sys, zlib
work, copy_id = sys.argv[1], sys.argv[2]
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 1, 8, 6, 0, 0, 0))
       + chunk(b"IDAT", zlib.compress(b"\x00" + b"\x00\x00\x00\xff" * 2)) + chunk(b"IEND", b""))
open(work + "/signature.png", "wb").write(png)
letters = [
    {"id": "post-1", "from": "Ilvane", "text": "% preset: letter\nDear Corran,\n\nThe rain.\n"},
    {"id": "../../escape", "from": "x", "text": "Out of the folder"},
    {"id": "tab\there", "from": "x", "text": "A tab"},
    {"id": "post-2", "from": "Ilvane", "text": "% preset: letter\nDear Corran,\n\nAgain.\n"},
]
json.dump([l for l in letters if l["id"].startswith("post-")], open(work + "/expected.json", "w"))
answers = {
    "/signatures/corran": {"body": json.dumps({"corran": base64.b64encode(png).decode(),
                                               "corran-lines": "2"})},
    "/letters-for/corran": {"body": "\n".join(json.dumps(l) for l in letters) + "\n"},
    "/opened-for/" + copy_id: {"body": "abc\n"},
    "POST /letters": {"status": 200},
}
json.dump(answers, open(work + "/answers.json", "w"))
PY

python3 "$SERVER_SCRIPT" "$WORK/answers.json" --log "$WORK/requests.jsonl" --lifetime 300 \
    > "$WORK/port" &
HELPER_PIDS+=($!)
for _ in $(seq 1 100); do [ -s "$WORK/port" ] && break; sleep 0.05; done
PORT=$(head -n1 "$WORK/port")
[[ "$PORT" =~ ^[0-9]+$ ]] || fail "the fake server did not start"

export QW_LETTERS_URL="http://127.0.0.1:$PORT" QW_LETTERS_EVERY=2 QW_FLAGS=letters:corran
start_x
start_quenwick

# Everything the exchange should have left, or the first thing still missing.
missing() {
    python3 - "$WORK" "$QW_DATA_DIR" <<'PY'
import base64, json, os, sys
work, data = sys.argv[1], sys.argv[2]
def read(path, mode="rb"):
    try:
        with open(path, mode) as f:
            return f.read()
    except OSError:
        return None
requests = []
for line in (read(work + "/requests.jsonl", "r") or "").splitlines():
    try:
        requests.append(json.loads(line))
    except ValueError:
        pass
paths = [r["method"] + " " + r["path"] for r in requests]
def first(p):
    return paths.index(p) if p in paths else None
s, l = first("GET /signatures/corran"), first("GET /letters-for/corran")
if s is None or l is None or s > l:
    sys.exit("the signatures were not asked before the letters: %s" % paths)
waiting = read(work + "/waiting.json")
posted = [base64.b64decode(r["body_base64"]) for r in requests
          if r["method"] == "POST" and r["path"] == "/letters"]
if posted != [waiting]:
    sys.exit("the waiting letter was not posted once as it stands: %s" % posted)
if os.listdir(data + "/letters-out"):
    sys.exit("letters-out still holds %s" % os.listdir(data + "/letters-out"))
got = [json.loads(line) for line in (read(data + "/letters-posted", "r") or "").splitlines()]
if got != json.load(open(work + "/expected.json")):
    sys.exit("letters-posted holds %s" % got)
if read(data + "/signatures/corran.png") != read(work + "/signature.png"):
    sys.exit("no signature picture")
if read(data + "/signatures/sizes") != b"corran\t2\n":
    sys.exit("signatures/sizes holds %r" % read(data + "/signatures/sizes"))
if read(data + "/letters-opened-elsewhere") != b"abc\n":
    sys.exit("letters-opened-elsewhere holds %r" % read(data + "/letters-opened-elsewhere"))
PY
}

end=$((SECONDS + 20))
until why=$(missing 2>&1); do
    [ $SECONDS -le $end ] || fail "after 20 s: $why"
    sleep 0.2
done

# Ids that would name a path made no file anywhere near.
[ -z "$(find "$WORK" -name escape)" ] || fail "a file named escape under the test's folder"
[ -z "$(find "$(dirname "$WORK")" -maxdepth 1 -name escape)" ] || fail "a file named escape beside it"
# Every curl the program ran was reaped.
if ps --ppid "$APP_PID" -o stat= | grep -q Z; then
    ps --ppid "$APP_PID" -o pid=,stat=,comm= >&2
    fail "a child is left a zombie"
fi

kill -TERM "$APP_PID"
wait_for_exit 20
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after SIGTERM"
echo "ok"

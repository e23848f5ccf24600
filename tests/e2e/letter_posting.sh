#!/usr/bin/env bash
# Posting a letter on Corran's copy, with the letters server out of reach: F5 shows the letter as
# Ilvane will see it, Enter asks and Enter posts. The window goes on to the next piece with the
# letter folded, sealed and carried off over it, and then shows that piece's writing; the letter
# is filed under "Posted letters" and waits in "letters-out" for the server.
. "$(dirname "$0")/e2e_lib.sh"

# The hand-over is an animation: it plays only with animations on.
unset QW_NO_ANIMATION
printf 'updates = off\nusage = off\nauthor = Corran Smith\n' > "$QW_CONFIG_DIR/settings"
export QW_FLAGS=letters:corran

LETTER="$QW_WRITING_DIR/Dear Ilvane.qw"
NEXT="$QW_WRITING_DIR/Next.qw"
printf '%% preset: a4-manuscript\nThe next chapter begins here.\n' > "$NEXT"
touch -d '1 hour ago' "$NEXT"
printf '%% preset: letter\n\n{Salutation}Dear Ilvane,\n\nThe roses are out along the wall.\n' \
    > "$LETTER"

start_x
start_quenwick "$LETTER"
press F5
shot preview
press Return
# The question stands in cells over the letter as the letters screen shows it.
wait_for_screen LetterGuide
shot question

# The window's pixels are read straight from the X server by one process started beforehand. It
# counts the wax red of the seal: it must show while the program says the letter is carried off,
# and be gone once the program says it shows the next piece's writing, still, 4 s or more after
# the key that posts.
cat > "$WORK/watch.py" <<'PY'
import sys, time
from x_window import WindowReader
window, events, keys_before, work = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4]
W, H = 1000, 700
reader = WindowReader(window, W, H)

def look():
    got = reader.look()
    return None if got is None else got[0]

WAX = (155, 28, 26)

def near(c):
    return bytes(1 if abs(v - c) <= 30 else 0 for v in range(256))
TABLES = [near(c) for c in WAX]

# The pixels within 30 of the wax in each channel (the picture is blue, green, red, pad).
def wax(data):
    masks = [int.from_bytes(data[2 - c::4].translate(TABLES[c]), "big") for c in range(3)]
    return (masks[0] & masks[1] & masks[2]).bit_count()

def last_frame():
    try:
        with open(events) as f:
            lines = f.read().splitlines()
    except OSError:
        return None
    fields = lines[-1].split("\t") if lines else []
    return fields if len(fields) >= 9 else None

print("ready", flush=True)
end = time.monotonic() + 120
posted = None
while posted is None:
    frame = last_frame()
    if frame and int(frame[5]) > keys_before:
        posted = time.monotonic()
    elif time.monotonic() > end:
        sys.exit("the program never took the key that posts")
    else:
        time.sleep(0.005)

# The hand-over's frames say so; the wax is looked for while they last (2.75 s of them, however
# late they start on a busy machine).
carried = None
while carried is None:
    frame = last_frame()
    if frame and frame[1] == "LetterPosting":
        carried = time.monotonic()
    elif time.monotonic() > posted + 60:
        sys.exit("the letter was never carried off: %s" % frame)
    else:
        time.sleep(0.005)
most = 0
while True:
    data = look()
    if data is None:
        sys.exit("the window went")
    n = wax(data)
    if n > most:
        most = n
        open(work + "/wax.bgra", "wb").write(data)
    if most >= 200 and time.monotonic() > carried + 0.2:
        break
    frame = last_frame()
    if time.monotonic() > carried + 3 and not (frame and frame[1] == "LetterPosting"):
        break
if most < 200:
    sys.exit("no wax while the letter was carried off (at most %d pixels)" % most)
print("wax %d, carried off %.2f s after the post" % (most, carried - posted), flush=True)

while True:
    frame = last_frame()
    if (time.monotonic() >= posted + 4 and frame and frame[1] == "Writing" and
            frame[2] == "still"):
        break
    if time.monotonic() > posted + 120:
        sys.exit("the next piece's writing never held still: %s" % frame)
    time.sleep(0.02)
data = look()
if data is None:
    sys.exit("the window went")
if wax(data) > 0:
    open(work + "/after.bgra", "wb").write(data)
    sys.exit("%d pixels of wax after the letter went" % wax(data))
open(work + "/after.bgra", "wb").write(data)
print("gone", flush=True)
PY

mark_frames
python3 "$WORK/watch.py" "$WINDOW" "$EVENTS" "$KEYS_MARK" "$WORK" > "$WORK/watch.log" \
    2> "$WORK/why" &
WATCH_PID=$!
HELPER_PIDS+=("$WATCH_PID")
wait_for_line "$WORK/watch.log" 30 ready
xdotool key Return
watched=0
wait "$WATCH_PID" || watched=$?
for picture in wax after; do
    [ -f "$WORK/$picture.bgra" ] &&
        convert -size 1000x700 -depth 8 "bgra:$WORK/$picture.bgra" -alpha off "$WORK/$picture.png"
done
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK"/preview.png "$WORK"/question.png "$WORK"/wax.png "$WORK"/after.png \
    "$QW_E2E_SHOTS"/ 2>/dev/null
[ "$watched" -eq 0 ] || fail "the letter was not seen off: $(cat "$WORK/why")"

# The window went on to the next piece: it holds that piece's lock.
grep -qxF -- "$NEXT" "$QW_DATA_DIR"/open/* || fail "Next.qw is not the piece open"
[ -f "$QW_WRITING_DIR/Posted letters/Dear Ilvane.qw" ] || fail "the letter was not filed"
[ ! -e "$LETTER" ] || fail "the letter still lies in the writing folder"
queued=$(find "$QW_DATA_DIR/letters-out" -name '*.json' | wc -l)
[ "$queued" -eq 1 ] || fail "letters-out holds $queued letters"
quit_quenwick
echo "ok"

#!/usr/bin/env bash
# Ctrl+Q shows the farewell: the title, "Everything is safe." and the day's quotation on plain
# paper, and then the program ends by itself.
. "$(dirname "$0")/e2e_lib.sh"

start_x
PIECE="$QW_WRITING_DIR/Farewell.qw"
start_quenwick "$PIECE"
type_text 'Words to keep.' 40
press ctrl+s
wait_for_line "$PIECE" 10 'Words to keep.'

# At 1000 × 700 the unit is 49 px: the title's baseline at 308, the message's at 364 and the
# quotation's at 644. Rows outside these bands hold nothing but paper. The window's pixels are
# read straight from the X server by one process started beforehand, as soon as the program says
# it shows the farewell: it lasts about two seconds, and on a busy machine every program started
# costs most of one.
cat > "$WORK/farewell.py" <<'PY'
import sys, time
from x_window import WindowReader
window = int(sys.argv[1])
W, H = 1000, 700
look = WindowReader(window, W, H).look
PAPER, INK = (248, 241, 227), (59, 47, 36)
BANDS = [(250, 325), (340, 372), (622, 652)]

paper_rows = [bytes([PAPER[2 - c]]) * W for c in range(3)]

def farewell(data, stride):
    rows = []
    for y in range(H):
        row = data[y * stride:y * stride + 4 * W]
        rows.append((row[2::4], row[1::4], row[0::4]))
    r, g, b = rows[0]
    if (r[0], g[0], b[0]) != PAPER:
        return "the corner is not paper"
    seen = [False] * len(BANDS)
    title_ink = False
    for y, (r, g, b) in enumerate(rows):
        if r == paper_rows[2] and g == paper_rows[1] and b == paper_rows[0]:
            continue
        band = [i for i, (a, e) in enumerate(BANDS) if a <= y < e]
        if not band:
            return "row %d holds more than paper" % y
        seen[band[0]] = True
        if y < 308 and not title_ink:
            title_ink = any((r[i], g[i], b[i]) == INK for i in range(W))
    if not all(seen):
        return "a line is missing: %s" % seen
    if not title_ink:
        return "no ink in the title"
    return None

def farewell_shown(events):
    try:
        with open(events) as f:
            lines = f.read().splitlines()
    except OSError:
        return False
    fields = lines[-1].split("\t") if lines else []
    return len(fields) >= 9 and fields[1] == "Farewell"

print("ready", flush=True)
why = "the program never said it shows the farewell"
end = time.monotonic() + 60
while time.monotonic() < end:
    if farewell_shown(sys.argv[2]):
        got = look()
        why = "the window went before it was looked at" if got is None else farewell(*got)
        break
    time.sleep(0.01)
if why is None:
    print("shown", flush=True)
    sys.exit(0)
sys.exit(why)
PY

python3 "$WORK/farewell.py" "$WINDOW" "$EVENTS" > "$WORK/farewell.log" 2> "$WORK/why" &
LOOK_PID=$!
HELPER_PIDS+=("$LOOK_PID")
wait_for_line "$WORK/farewell.log" 30 ready
xdotool key ctrl+q
wait "$LOOK_PID" || fail "no farewell screen: $(cat "$WORK/why")"

wait_for_exit 10
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
echo "ok"

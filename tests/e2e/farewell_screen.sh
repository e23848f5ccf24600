#!/usr/bin/env bash
# Ctrl+Q shows the farewell: the title, "Everything is safe." and the day's quotation on plain
# paper, and then the program ends by itself.
. "$(dirname "$0")/e2e_lib.sh"

start_x
PIECE="$QW_WRITING_DIR/Farewell.qw"
start_quenwick "$PIECE"
xdotool type --delay 40 'Words to keep.'
xdotool key ctrl+s
wait_for_line "$PIECE" 10 'Words to keep.'

# At 1000 × 700 the unit is 49 px: the title's baseline at 308, the message's at 364 and the
# quotation's at 644. Rows outside these bands hold nothing but paper.
check_farewell() {
    convert "$1" -alpha off -depth 8 ppm:- | python3 -c '
import sys
data = sys.stdin.buffer.read()
# P6 header: magic, width, height, maximum, then the pixels.
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace(): pos += 1
    end = pos
    while not data[end:end + 1].isspace(): end += 1
    fields.append(data[pos:end]); pos = end
pos += 1
w, h = int(fields[1]), int(fields[2])
if (w, h) != (1000, 700): sys.exit("the window is %dx%d" % (w, h))
px = data[pos:]
paper, ink = bytes((248, 241, 227)), bytes((59, 47, 36))
def at(x, y): return px[3 * (y * w + x):3 * (y * w + x) + 3]
if at(0, 0) != paper: sys.exit("the corner is not paper")
bands = [(250, 325), (340, 372), (622, 652)]
seen = [False] * len(bands)
title_ink = False
for y in range(h):
    row = px[3 * y * w:3 * (y + 1) * w]
    if row == paper * w: continue
    band = [i for i, (a, b) in enumerate(bands) if a <= y < b]
    if not band: sys.exit("row %d holds more than paper" % y)
    seen[band[0]] = True
    if y < 308 and ink in [row[i:i + 3] for i in range(0, len(row), 3)]: title_ink = True
if not all(seen): sys.exit("a line is missing: %s" % seen)
if not title_ink: sys.exit("no ink in the title")
'
}

# The farewell lasts about two seconds: look at it within the first.
eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
xdotool key ctrl+q
start=$SECONDS
shown=""
for i in $(seq 1 40); do
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$WORK/farewell.png" 2>/dev/null || break
    if check_farewell "$WORK/farewell.png" 2>"$WORK/why"; then shown=yes; break; fi
    [ $((SECONDS - start)) -lt 2 ] || break
done
[ -n "$shown" ] || fail "no farewell screen: $(cat "$WORK/why")"
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK/farewell.png" "$QW_E2E_SHOTS"/

wait_for_exit 10
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
echo "ok"

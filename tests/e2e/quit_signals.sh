#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the program as a quit does: the words typed since the last
# save are in the file, and the exit status is 0.
. "$(dirname "$0")/e2e_lib.sh"

printf 'updates = off\nusage = off\nauthor = Ann Test\nautosave = off\n' > "$WORK/config/settings"
start_x

# Watches the window's pixels, read straight from the X server (one process a run: on a busy
# machine every program started costs seconds): it looks once and writes "ready", then waits
# until the window differs from that first look and holds still from one look to the next.
cat > "$WORK/look.py" <<'PY'
import ctypes, hashlib, sys, time
x = ctypes.cdll.LoadLibrary("libX11.so.6")
class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int)]
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XGetImage.restype = ctypes.POINTER(XImage)
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x.XFree.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
window = int(sys.argv[1])
def look():
    image = x.XGetImage(display, window, 0, 0, 1000, 700, 0xFFFFFFFFFFFFFFFF, 2)
    if not image:
        sys.exit(2)
    im = image.contents
    digest = hashlib.md5(ctypes.string_at(im.data, im.bytes_per_line * im.height)).hexdigest()
    x.XFree(im.data)
    x.XFree(image)
    return digest
if not display:
    sys.exit(2)
first = look()
print("ready", flush=True)
last = None
end = time.monotonic() + 40
while time.monotonic() < end:
    now = look()
    if now != first and now == last:
        print("shown", flush=True)
        sys.exit(0)
    last = now
    time.sleep(0.1)
sys.exit(1)
PY

for signal in TERM INT HUP; do
    PIECE="$QW_WRITING_DIR/Signal $signal.qw"
    start_quenwick "$PIECE"
    # The empty page first, then the words.
    python3 "$WORK/look.py" "$WINDOW" > "$WORK/look.log" &
    LOOK_PID=$!
    HELPER_PIDS+=("$LOOK_PID")
    wait_for_line "$WORK/look.log" 30 ready
    xdotool type --delay 30 'Unsaved words'
    wait "$LOOK_PID" || fail "the typed words never showed ($signal)"
    if grep -qF 'Unsaved words' "$PIECE" 2>/dev/null; then fail "saved before SIG$signal"; fi

    kill -s "$signal" "$APP_PID"
    wait_for_exit 20
    [ "$STATUS" -eq 0 ] || fail "exit status $STATUS after SIG$signal"
    wait_for_line "$PIECE" 1 'Unsaved words'
done
echo "ok"

#!/usr/bin/env bash
# A letter looked at closely in a session where nobody pinches: the program starts with the
# touchpad's pinch asked for (or says in one line that the X server has none, and goes on), and
# Ctrl+= still brings the sheet closer, the wheel moves it, and the wheel back puts it where it was.
. "$(dirname "$0")/e2e_lib.sh"

# The closer sheet is drawn again once its zoom has come to rest, which takes its animation.
unset QW_NO_ANIMATION
export QW_FRAME_TIMES=1

printf '%% version: 1.0.0\n%% note: e2e-zoom\nDear {name},\n\nA letter to look at closely.\n\nYours, the makers\n' \
    > "$QW_DATA_DIR/letters"

keep_shot() { if [ -n "${QW_E2E_SHOTS:-}" ]; then cp "$WORK/$1.png" "$QW_E2E_SHOTS/zoom-$1.png"; fi; }

# The X server's XInput version, as "major.minor", asking for 2.4.
xinput_version() {
    python3 -c '
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
xi = ctypes.cdll.LoadLibrary("libXi.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
xi.XIQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit("no display")
major, minor = ctypes.c_int(2), ctypes.c_int(4)
if xi.XIQueryVersion(d, ctypes.byref(major), ctypes.byref(minor)) != 0:
    print("0.0")
else:
    print("%d.%d" % (major.value, minor.value))
'
}

# Waits up to $1 seconds for the program's standard error to hold $2 lines beginning with $3.
wait_for_stderr_lines() {
    local end=$((SECONDS + $1))
    while [ $SECONDS -le $end ]; do
        [ "$(grep -c "^$3" "$WORK/stderr.log" || true)" -ge "$2" ] && return 0
        sleep 0.1
    done
    fail "standard error holds fewer than $2 lines beginning \"$3\""
}

# Turns the wheel $1 clicks (xdotool's button 4 up, 5 down) over the window's middle and waits
# until a frame after it holds still.
turn_wheel() {
    local button=$1
    mark_frames
    xdotool mousemove --window "$WINDOW" 500 300 click "$button"
    frames_until frame_still || frames_fail "no still frame after the wheel"
}

start_x
version=$(xinput_version)
start_quenwick
# With XInput 2.4 the program asks for the pinch quietly; without, it says so once and goes on.
pinch_lines=$(grep -c '^pinch: ' "$WORK/stderr.log" || true)
if [ "$version" = 2.4 ] || [[ "$version" > 2.4 ]]; then
    [ "$pinch_lines" -eq 0 ] || fail "the server has XInput $version, yet the program said: $(grep '^pinch: ' "$WORK/stderr.log")"
else
    [ "$pinch_lines" -eq 1 ] || fail "the server has XInput $version and the program said so $pinch_lines times"
    grep -qxF 'pinch: the X server has no XInput 2.4, so a pinch does not zoom' "$WORK/stderr.log" ||
        fail "the program said: $(grep '^pinch: ' "$WORK/stderr.log")"
fi

# Broken open, the letter lies on the letters screen at its resting size.
press Return
shot opened
keep_shot opened

# Ctrl+= brings it closer; once the zoom rests the sheet is drawn again at the new size.
press ctrl+equal
wait_for_stderr_lines 60 1 "letter typeset "
wait_until_still
shot zoomed
keep_shot zoomed
closer=$(differing opened zoomed)
[ "$closer" -gt 20000 ] || fail "Ctrl+= changed only $closer pixels"

# The wheel moves the closer sheet; turned back, it lies as it was.
turn_wheel 5
shot wheeled
keep_shot wheeled
moved=$(differing zoomed wheeled)
[ "$moved" -gt 2000 ] || fail "the wheel moved only $moved pixels"
turn_wheel 4
shot back
back=$(differing zoomed back)
[ "$back" -eq 0 ] || fail "the wheel turned back leaves $back pixels other than before"

# Put away, the letter leaves the writing to quit from.
press Escape
quit_quenwick
echo "ok"

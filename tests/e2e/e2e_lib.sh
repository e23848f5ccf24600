# Shared by the end-to-end scripts: a fresh home with its folders, an X server of its own, the
# program started in it and helpers to wait and look.
set -euo pipefail

QUENWICK=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/quenwick-e2e.XXXXXX")
XVFB_PID=""
APP_PID=""
HELPER_PIDS=()

cleanup() {
    for pid in "${HELPER_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then kill -9 "$APP_PID" 2>/dev/null || true; fi
    if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$WORK/stderr.log" ] && { echo "--- program's standard error:" >&2; cat "$WORK/stderr.log" >&2; }
    [ -f "$WORK/data/crash.log" ] && { echo "--- crash.log:" >&2; cat "$WORK/data/crash.log" >&2; }
    if [ -n "$XVFB_PID" ]; then
        echo "--- Xvfb on ${DISPLAY:-no display}: $(kill -0 "$XVFB_PID" 2>/dev/null && echo running || echo gone)" >&2
        cat "$WORK/xvfb.log" >&2 2>/dev/null || true
        ss -xlp 2>/dev/null | grep -F "X11-unix/X${DISPLAY#:} " >&2 || echo "(no listening socket for it)" >&2
    fi
    exit 1
}

# A command that fails outside a test of its own ends the script (set -e): say which, and where,
# with what fail() shows, rather than ending without a word. Subshells leave it to their caller,
# and a script that has turned set -e off looks at the status itself.
failed_command() {  # $1 status, $2 line, $3 command
    [ "$BASH_SUBSHELL" -eq 0 ] && [[ $- == *e* ]] || return 0
    trap - ERR
    fail "line $2 of $(basename "$0"): '$3' ended with status $1"
}
set -o errtrace
trap 'failed_command $? $LINENO "$BASH_COMMAND"' ERR

# The program's folders and settings, and an environment without a session bus.
mkdir -p "$WORK/home" "$WORK/data" "$WORK/config" "$WORK/writing" "$WORK/run"
chmod 700 "$WORK/run"
printf 'updates = off\nusage = off\nauthor = Ann Test\n' > "$WORK/config/settings"
export HOME="$WORK/home" QW_DATA_DIR="$WORK/data" QW_CONFIG_DIR="$WORK/config"
export QW_WRITING_DIR="$WORK/writing"
export QW_NO_SPLASH=1 QW_NO_ANIMATION=1 QW_SLIDE_MS=0 QW_WINDOW=1000x700 QW_SCREEN_MM=344x194
export QW_OPEN_EXPORTS=0 QW_TEST_RUN=1 TZ=UTC LC_ALL=C.UTF-8
export QW_UPDATE_URL=http://127.0.0.1:9/ QW_LETTERS_URL=http://127.0.0.1:9/
export QW_FEEDBACK_URL=http://127.0.0.1:9/
export XDG_RUNTIME_DIR="$WORK/run"
# The scripts' Python helpers (x_window.py) are imported from beside this file.
export PYTHONPATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)${PYTHONPATH:+:$PYTHONPATH}"
# The program writes a line here for every frame it presents (see wait_for_screen).
EVENTS="$WORK/events"
export QW_E2E_EVENTS="$EVENTS"
# How long the waits below wait, in seconds: long, because a busy machine is slow, and a wait
# that ends early costs nothing.
E2E_WAIT=${E2E_WAIT:-300}
export ASAN_OPTIONS=detect_leaks=0
unset DBUS_SESSION_BUS_ADDRESS WAYLAND_DISPLAY WAYLAND_SOCKET

# An X server on a display it chooses itself, so tests can run side by side; its screen is
# 1280x1024 unless a size is given.
start_x() {
    local attempt
    for attempt in 1 2 3; do
        : > "$WORK/display"
        # -noreset: an X server resets when its last client goes, and a client that connects
        # while it does is refused; a test's clients come and go, so the server never resets.
        Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x24" -nolisten tcp -noreset \
            3>"$WORK/display" 2>"$WORK/xvfb.log" &
        XVFB_PID=$!
        for _ in $(seq 1 100); do
            [ -s "$WORK/display" ] && break
            sleep 0.05
        done
        if [ -s "$WORK/display" ]; then
            export DISPLAY=":$(head -n1 "$WORK/display")"
            # A server that has just said its number can still lose the display to another one
            # that is going away; it is ours only once a client is served.
            timeout 10 xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
        fi
        echo "Xvfb attempt $attempt did not answer on ${DISPLAY:-no display}:" >&2
        cat "$WORK/xvfb.log" >&2 || true
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    done
    fail "Xvfb did not start"
}

# How long this machine keeps a sleeping process waiting once it is due: a probe beside the
# program sleeps 20 ms again and again and keeps the longest it overslept. A test that judges how
# soon the program's loop comes back allows for this, so a busy machine is not taken for a stall.
start_latency_probe() {
    python3 -c '
import signal, sys, time
worst = 0.0
def done(*_):
    with open(sys.argv[1], "w") as out:
        out.write("%d\n" % worst)
    sys.exit(0)
signal.signal(signal.SIGTERM, done)
while True:
    start = time.monotonic()
    time.sleep(0.02)
    worst = max(worst, (time.monotonic() - start - 0.02) * 1000)
' "$WORK/latency" &
    PROBE_PID=$!
    HELPER_PIDS+=("$PROBE_PID")
}

# Stops the probe; PROBE_WORST is the longest it was kept waiting, in ms.
stop_latency_probe() {
    kill -TERM "$PROBE_PID" 2>/dev/null || true
    wait "$PROBE_PID" 2>/dev/null || true
    PROBE_WORST=$(cat "$WORK/latency" 2>/dev/null || echo 0)
}

# For the scripts that play the update server: skips the test (status 77) unless the build
# handed in the test signer and the fake server; else turns updates on, keeps the desktop files
# an AppImage writes inside the test's folder, and makes SERVE (where what the server sends is
# kept), the folder of the AppImage ($WORK/app), the key pair the lists are signed with
# ($WORK/secret, its public half in KEY) and a stranger's ($WORK/stranger).
prepare_update_server() {
    [ -x "${QW_E2E_SIGNER:-}" ] && [ -f "${QW_E2E_FAKE_SERVER:-}" ] || {
        echo "no signer or fake server handed in"
        exit 77
    }
    printf 'updates = on\nusage = off\nauthor = Ann Test\n' > "$QW_CONFIG_DIR/settings"
    export XDG_DATA_HOME="$WORK/xdg-data" XDG_CONFIG_HOME="$WORK/xdg-config"
    SERVE="$WORK/serve"
    mkdir -p "$SERVE" "$WORK/app" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
    KEY=$("$QW_E2E_SIGNER" keys "$WORK/secret")
    "$QW_E2E_SIGNER" keys "$WORK/stranger" > /dev/null
}

# Signs a stable list that offers the AppImage package $1 (a file in $SERVE) as 9.0.0, and has
# the fake server's answers file serve the list, its signature and the package, the package's
# answer given the further fields $2 (such as "delay_ms": 2000).
offer_appimage() {
    local name
    name=$(basename "$1")
    printf 'version = 9.0.0\nlinux-x86_64-appimage = /pkg/%s %s %s\n' "$name" \
        "$(sha256sum "$1" | cut -d' ' -f1)" "$(stat -c %s "$1")" > "$SERVE/stable.txt"
    "$QW_E2E_SIGNER" sign "$WORK/secret" "$SERVE/stable.txt"
    cat > "$SERVE/answers.json" <<JSON
{
  "/updates/stable.txt": {"body_file": "$SERVE/stable.txt"},
  "/updates/stable.txt.sig": {"body_file": "$SERVE/stable.txt.sig"},
  "/pkg/$name": {"body_file": "$1"${2:+, $2}}
}
JSON
}

# Runs the next starts as the AppImage $WORK/app/Quenwick.AppImage (holding $OLD_IMAGE), asking
# the fake server on $PORT for updates.
OLD_IMAGE='the AppImage this copy runs as'
run_as_appimage() {
    export QW_UPDATE_URL="http://127.0.0.1:$PORT" QW_UPDATE_PUBLIC_KEY="$KEY"
    export APPIMAGE="$WORK/app/Quenwick.AppImage"
    printf '%s' "$OLD_IMAGE" > "$APPIMAGE"
    chmod 755 "$APPIMAGE"
}

# Starts the program with the arguments and waits for its window to take the focus; WINDOW is
# its id. Its frame events start afresh.
launch_quenwick() {
    : > "$EVENTS"
    FRAME_MARK=0
    KEYS_MARK=0
    "$QUENWICK" "$@" 2>"$WORK/stderr.log" &
    APP_PID=$!
    WINDOW=$(timeout "$E2E_WAIT" xdotool search --sync --onlyvisible --name '^Quenwick$' | head -n1) ||
        fail "no window"
    [ -n "$WINDOW" ] || fail "no window"
    focus_window "$WINDOW"
}

# Gives the window $1 the keyboard. A window found a moment after it was mapped can still refuse
# the focus (BadMatch) until the server has it on screen, so this tries again for a while.
focus_window() {
    local end=$((SECONDS + 20))
    until timeout 10 xdotool windowfocus --sync "$1" 2>"$WORK/focus.log"; do
        [ $SECONDS -le $end ] || { cat "$WORK/focus.log" >&2; fail "the window took no focus"; }
        sleep 0.1
    done
}

# The same, then waits until its screen holds still (which a splash never does).
start_quenwick() {
    launch_quenwick "$@"
    wait_until_still
}

# Starts the fake server over the answers file $1, logging each request to $2, for $3 seconds
# (400 unless given); PORT is the port it listens on, on 127.0.0.1.
start_fake_server() {
    local port_file
    port_file=$(mktemp "$WORK/fake-server-port.XXXXXX")
    python3 "${QW_E2E_FAKE_SERVER:-$(dirname "${BASH_SOURCE[0]}")/../fake_http_server.py}" "$1" \
        --log "$2" --lifetime "${3:-400}" > "$port_file" &
    HELPER_PIDS+=($!)
    for _ in $(seq 1 100); do
        [ -s "$port_file" ] && break
        sleep 0.05
    done
    PORT=$(head -n1 "$port_file")
    [[ "$PORT" =~ ^[0-9]+$ ]] || fail "the fake server did not start"
}

# Waits up to $2 seconds for the file $1 to hold the line $3.
wait_for_line() {
    local file=$1 seconds=$2 line=$3
    local end=$((SECONDS + seconds))
    while [ $SECONDS -le $end ]; do
        [ -f "$file" ] && grep -qxF -- "$line" "$file" && return 0
        sleep 0.1
    done
    echo "--- $file:" >&2
    cat "$file" >&2 2>/dev/null || echo "(none)" >&2
    fail "$file does not hold \"$line\""
}

# Waits up to $1 seconds for the program to end; STATUS is its exit status.
wait_for_exit() {
    local seconds=$1
    local end=$((SECONDS + seconds))
    while kill -0 "$APP_PID" 2>/dev/null; do
        [ $SECONDS -le $end ] || fail "the program still runs after ${seconds} s"
        sleep 0.05
    done
    set +e
    wait "$APP_PID"
    STATUS=$?
    set -e
    APP_PID=""
}

# Quits with Ctrl+Q, answers the farewell with a key and waits up to $1 seconds (5 unless
# given) for a clean exit.
quit_quenwick() {
    mark_frames
    xdotool key ctrl+q
    wait_for_screen Farewell
    xdotool key space
    wait_for_exit "${1:-5}"
    [ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
}

# Shot $1 of the program's window: its own pixels cut out of a shot of the whole screen.
shot() {
    if [ -z "${SHOT_CROP:-}" ]; then
        eval "$(xdotool getwindowgeometry --shell "$WINDOW")"
        SHOT_CROP="${WIDTH}x${HEIGHT}+${X}+${Y}"
    fi
    import -window root -crop "$SHOT_CROP" +repage "$WORK/$1.png"
}

# The number of pixels that differ between shots $1 and $2, over the whole window or the crop
# $3 (WxH+X+Y). compare answers 1 when the pictures differ, which is what is counted here; any
# other failure ends the test.
differing() {
    local crop=${3:+[$3]} out status=0
    out=$(compare -metric AE "$WORK/$1.png$crop" "$WORK/$2.png$crop" null: 2>&1) || status=$?
    [ "$status" -le 1 ] || fail "$1 and $2 cannot be compared: $out"
    out=${out%% *}
    # Large counts come in exponent form ("2.385e+06").
    [[ "$out" =~ ^[0-9]+(\.[0-9]+)?(e\+[0-9]+)?$ ]] || fail "$1 and $2 compare as \"$out\""
    printf '%.0f\n' "$out"
}

# The frame events: one line per presented frame, its fields split by tabs: the frame's number,
# the screen ("Writing", "Menu", "Reader", "Splash", …), "moving" or "still", "saved" or
# "modified", the milliseconds since the window opened, the key presses taken so far, and which
# one of its kind the screen is (a menu's title, the reader's document, a field's kind), the
# status line's message, and the milliseconds the frame took from its start until presented.
# The waits look only at frames presented after the last mark_frames.
FRAME_MARK=0
KEYS_MARK=0

# Reads the last frame's line into F_NUMBER, F_SCREEN, F_MOTION, F_SAVED, F_MS, F_KEYS,
# F_DETAIL and F_STATUS; false while there is none (or only half of one), or when it came
# before the mark.
last_frame() {
    local line
    line=$(tail -n1 "$EVENTS" 2>/dev/null) || return 1
    # A tab is white space to read, which would run empty fields together.
    IFS=$'\x1f' read -r F_NUMBER F_SCREEN F_MOTION F_SAVED F_MS F_KEYS F_DETAIL F_STATUS F_TOOK \
        <<<"${line//$'\t'/$'\x1f'}" || true
    [[ "$F_NUMBER" =~ ^[0-9]+$ && "$F_KEYS" =~ ^[0-9]+$ && "$F_TOOK" =~ ^[0-9]+$ ]] || return 1
    [ "$F_NUMBER" -gt "$FRAME_MARK" ]
}

# From now on the waits look only at frames presented later, and count keys from here.
mark_frames() {
    FRAME_MARK=0
    KEYS_MARK=0
    if last_frame; then
        FRAME_MARK=$F_NUMBER
        KEYS_MARK=$F_KEYS
    fi
}

# How many lines of file $1 have $2 as their first tab-separated field; a file that cannot be
# read fails the script.
count_first_field() {
    awk -F'\t' -v want="$2" '$1 == want { n++ } END { print n + 0 }' "$1"
}

# Says why a wait ended without what it waited for, with the last frames, and fails.
frames_fail() {
    echo "--- the last frame events:" >&2
    tail -n 8 "$EVENTS" >&2 2>/dev/null || echo "(none)" >&2
    fail "$*"
}

# Runs the command "$@" until it holds, for at most $E2E_WAIT seconds; false when it never did.
frames_until() {
    local end=$((SECONDS + E2E_WAIT))
    while [ $SECONDS -le $end ]; do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

frame_shows() { last_frame && [ "$F_SCREEN" = "$1" ] && { [ $# -lt 2 ] || [ "$F_DETAIL" = "$2" ]; }; }
frame_after_keys() { last_frame && [ "$F_KEYS" -ge $((KEYS_MARK + $1)) ]; }
frame_still() { last_frame && [ "$F_MOTION" = still ]; }

# Waits until the last frame presented shows the screen $1 (with $2 as which one of its kind,
# when given).
wait_for_screen() {
    frames_until frame_shows "$@" || frames_fail "the screen ${1}${2:+ ($2)} never showed"
}

# Waits until the program has taken $1 more key presses since the mark and shown a frame after
# them.
wait_for_keys() {
    frames_until frame_after_keys "$1" || frames_fail "the program never took $1 key presses"
}

# Waits until the last frame presented holds still: nothing on it moves, and nothing more
# comes of what came before it.
wait_until_still() {
    frames_until frame_still || frames_fail "the screen never held still"
}

# Presses the keys (xdotool's names, each with one key that is not a modifier) and waits until
# the program has taken them all and its screen holds still.
press() {
    mark_frames
    xdotool key "$@"
    wait_for_keys $#
    wait_until_still
}

# Types the text $1, one key press a character ($2 milliseconds apart, 30 unless given), and
# waits until the program has taken them all and its screen holds still.
type_text() {
    mark_frames
    xdotool type --delay "${2:-30}" -- "$1"
    wait_for_keys ${#1}
    wait_until_still
}

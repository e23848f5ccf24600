#!/usr/bin/env bash
# A start right after the program was killed, while the killed process is still a zombie its
# parent has not reaped: the splash keeps moving (a frame at least every 100 ms until the
# writing shows, on a quiet machine), and the piece the writer was in opens again with its unsaved words brought
# back from the recovery copy, not an older piece in its place.
. "$(dirname "$0")/e2e_lib.sh"

printf 'updates = off\nusage = off\nauthor = Ann Test\nautosave = off\n' > "$QW_CONFIG_DIR/settings"
OLDER="$QW_WRITING_DIR/Older.qw"
PIECE="$QW_WRITING_DIR/Current.qw"
printf '%% preset: demy\nAn older piece.\n' > "$OLDER"
touch -d '2 days ago' "$OLDER"
printf '%% preset: demy\nSaved words.\n' > "$PIECE"
start_x

# The first run, under a parent that never reaps it.
: > "$EVENTS"
sh -c '"$0" "$1" 2>"$2" & echo $! > "$3"; exec sleep 600' \
    "$QUENWICK" "$PIECE" "$WORK/killed.log" "$WORK/killed.pid" &
HELPER_PIDS+=($!)
for _ in $(seq 1 100); do [ -s "$WORK/killed.pid" ] && break; sleep 0.05; done
KILLED=$(cat "$WORK/killed.pid")
KILLED_WINDOW=$(timeout 20 xdotool search --sync --onlyvisible --name '^Quenwick$' | head -n1) ||
    fail "no window"
WINDOW=$KILLED_WINDOW
focus_window "$WINDOW"
wait_until_still
press ctrl+End
type_text ' Unsaved words.'
[ "$F_SAVED" = modified ] || frames_fail "the typed words count as saved"

# The recovery copy holds them a moment after the typing stops.
copy=""
for _ in $(seq 1 200); do
    copy=$(grep -rlF 'Unsaved words.' --include=unsaved.recovery "$WORK" 2>/dev/null | head -n1) || true
    [ -n "$copy" ] && break
    sleep 0.05
done
[ -n "$copy" ] || fail "no recovery copy holds the unsaved words"

kill -KILL "$KILLED"
for _ in $(seq 1 100); do
    [[ "$(ps -o stat= -p "$KILLED" 2>/dev/null)" == Z* ]] && break
    sleep 0.05
done
[[ "$(ps -o stat= -p "$KILLED")" == Z* ]] || fail "the killed program is not a zombie"
# Its window goes with its connection to the X server.
for _ in $(seq 1 100); do
    xdotool getwindowname "$KILLED_WINDOW" >/dev/null 2>&1 || break
    sleep 0.05
done
SHOT_CROP=""

# The second run, with the splash and autosave, and without a path: the newest piece opens.
# The words brought back are due a save at once; it waits for the splash to end.
unset QW_NO_SPLASH
printf 'updates = off\nusage = off\nauthor = Ann Test\n' > "$QW_CONFIG_DIR/settings"
start_latency_probe
start_quenwick
[[ "$(ps -o stat= -p "$KILLED")" == Z* ]] || fail "the killed program was reaped before the restart"
wait_for_screen Writing
stop_latency_probe
[ "$F_STATUS" = 'Brought back what you wrote before Quenwick last stopped  ·  As it was saved (Ctrl+Z)' ] ||
    frames_fail "the status line says \"$F_STATUS\", not that the unsaved work came back"
# The first frame of the writing comes before the autosave.
first_writing=$(awk -F'\t' '$2 == "Writing" { print $4; exit }' "$EVENTS")
[ "$first_writing" = modified ] || frames_fail "the brought-back words were saved during the splash"
shot restarted
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK/restarted.png" "$QW_E2E_SHOTS"/

# The splash moved all the while: from the window's opening to the first frame of the writing,
# the loop came back to paint soon after presenting a frame: within 100 ms on a quiet machine,
# and never as late as 250 ms beyond what this machine kept a sleeping process waiting over the
# same time (the probe's worst), which a machine busy with other work may take to hand the loop
# its turn. A start-up step that held the loop stays seconds over. (How long a frame itself takes
# to paint is the painter's matter.)
allowed=$((250 + PROBE_WORST))
awk -F'\t' -v allowed="$allowed" -v probe="$PROBE_WORST" '
    { free = $5 - done; if (free > worst) worst = free; done = $5 + $9; frames = NR }
    NR == 1 && $2 != "Splash" { exit }
    $2 != "Splash" { shown = 1; exit }
    END {
        printf "%d frames in %d ms, the loop away from painting for at most %d ms (allowed %d: the machine kept a sleeper waiting up to %d ms)", frames, done, worst, allowed, probe
        exit !(shown && worst < allowed)
    }
' "$EVENTS" > "$WORK/splash.txt" || frames_fail "the splash stood still: $(cat "$WORK/splash.txt")"
echo "splash: $(cat "$WORK/splash.txt")"

wait_for_line "$PIECE" 10 'Saved words. Unsaved words.'
grep -qxF 'An older piece.' "$OLDER" || fail "the older piece changed"
quit_quenwick
echo "ok"

#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the program as a quit does: the words typed since the last
# save are in the file, and the exit status is 0.
. "$(dirname "$0")/e2e_lib.sh"

printf 'updates = off\nusage = off\nauthor = Ann Test\nautosave = off\n' > "$WORK/config/settings"
start_x

for signal in TERM INT HUP; do
    PIECE="$QW_WRITING_DIR/Signal $signal.qw"
    start_quenwick "$PIECE"
    # The empty page first, then the words: they show once the window differs from it.
    import -window "$WINDOW" "$WORK/before.png" || fail "no screenshot"
    xdotool type --delay 30 'Unsaved words'
    shown=""
    for _ in $(seq 1 100); do
        import -window "$WINDOW" "$WORK/after.png" || fail "no screenshot"
        changed=$(compare -metric AE "$WORK/before.png" "$WORK/after.png" null: 2>&1 || true)
        if [ "${changed%% *}" -gt 400 ] 2>/dev/null; then
            # Settled: two shots alike once the last letter is drawn.
            sleep 0.2
            import -window "$WINDOW" "$WORK/again.png" || fail "no screenshot"
            same=$(compare -metric AE "$WORK/after.png" "$WORK/again.png" null: 2>&1 || true)
            if [ "${same%% *}" = "0" ]; then shown=yes; break; fi
        fi
        sleep 0.1
    done
    [ -n "$shown" ] || fail "the typed words never showed ($signal)"
    if grep -qF 'Unsaved words' "$PIECE" 2>/dev/null; then fail "saved before SIG$signal"; fi

    kill -s "$signal" "$APP_PID"
    wait_for_exit 20
    [ "$STATUS" -eq 0 ] || fail "exit status $STATUS after SIG$signal"
    wait_for_line "$PIECE" 1 'Unsaved words'
done
echo "ok"

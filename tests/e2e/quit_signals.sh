#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the program as a quit does: the words typed since the last
# save are in the file, and the exit status is 0.
. "$(dirname "$0")/e2e_lib.sh"

printf 'updates = off\nusage = off\nauthor = Ann Test\nautosave = off\n' > "$WORK/config/settings"
start_x

for signal in TERM INT HUP; do
    PIECE="$QW_WRITING_DIR/Signal $signal.qw"
    start_quenwick "$PIECE"
    # The empty page first, then the words: they show once the window differs from it and
    # holds still from one look to the next.
    picture() { import -window "$WINDOW" rgb:- | md5sum | cut -d' ' -f1; }
    before=$(picture)
    xdotool type --delay 30 'Unsaved words'
    shown=""
    last=""
    for _ in $(seq 1 150); do
        now=$(picture)
        if [ "$now" != "$before" ] && [ "$now" = "$last" ]; then shown=yes; break; fi
        last=$now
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

#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the program as a quit does: the words typed since the last
# save are in the file, and the exit status is 0.
. "$(dirname "$0")/e2e_lib.sh"

printf 'updates = off\nusage = off\nauthor = Ann Test\nautosave = off\n' > "$QW_CONFIG_DIR/settings"
start_x

for signal in TERM INT HUP; do
    PIECE="$QW_WRITING_DIR/Signal $signal.qw"
    start_quenwick "$PIECE"
    # The words taken and shown, and not yet saved.
    type_text 'Unsaved words'
    [ "$F_SAVED" = modified ] || frames_fail "the typed words count as saved ($signal)"
    if grep -qF 'Unsaved words' "$PIECE" 2>/dev/null; then fail "saved before SIG$signal"; fi

    kill -s "$signal" "$APP_PID"
    wait_for_exit 20
    [ "$STATUS" -eq 0 ] || fail "exit status $STATUS after SIG$signal"
    wait_for_line "$PIECE" 1 'Unsaved words'
done
echo "ok"

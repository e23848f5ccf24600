#!/usr/bin/env bash
# A download that stalls part way never outlives the program: after a quit its curl and its
# staging folder are gone within two seconds; after a kill its curl is gone as fast, and the
# staging folder it left is removed by the next start.
. "$(dirname "$0")/e2e_lib.sh"

prepare_update_server
unset QW_NO_SPLASH
PACKAGE="$SERVE/Quenwick-9.0.0.AppImage"
head -c 3000000 /dev/zero | tr '\0' 'q' > "$PACKAGE"
# A third of the package comes, then nothing more: the connection stays open and silent.
offer_appimage "$PACKAGE" '"stall_after": 1000000'
start_fake_server "$SERVE/answers.json" "$SERVE/requests.jsonl"
run_as_appimage
PIECE="$QW_WRITING_DIR/Story.qw"
STAGING="$WORK/app/.quenwick-update"
PARTIAL="$STAGING/Quenwick-9.0.0.AppImage"

# Waits up to 20 s for the download to stand stalled: the part the server sends is in the
# staging folder. CURL is the pid of the program's curl that fetches it.
wait_for_stalled_download() {
    local end=$((SECONDS + 20))
    until [ "$(stat -c %s "$PARTIAL" 2>/dev/null || echo 0)" -ge 500000 ]; do
        [ $SECONDS -le $end ] || fail "the download never began"
        sleep 0.1
    done
    CURL=$(pgrep -P "$APP_PID" -x curl | head -n1) || true
    [ -n "$CURL" ] || fail "no curl fetches the package"
}

# Waits up to 2 s for the curl to be gone, with nothing left that fetches into the staging
# folder.
expect_curl_gone() {
    local end=$((SECONDS + 2))
    while kill -0 "$CURL" 2>/dev/null || pgrep -f -- "$STAGING" > /dev/null; do
        [ $SECONDS -le $end ] || fail "curl still runs after the program ended ($1)"
        sleep 0.05
    done
}

start_x

# A quit while the download stalls.
launch_quenwick "$PIECE"
wait_for_screen Update
wait_for_stalled_download
kill -s TERM "$APP_PID"
wait_for_exit 20
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after the quit"
expect_curl_gone quit
[ ! -e "$STAGING" ] || fail "the staging folder outlived the quit"
cmp -s "$APPIMAGE" <(printf '%s' "$OLD_IMAGE") ||
    fail "the quit changed the program"

# A kill while the download stalls: the folder stays behind, and the next start removes it.
launch_quenwick "$PIECE"
wait_for_screen Update
wait_for_stalled_download
kill -s KILL "$APP_PID"
wait_for_exit 5
expect_curl_gone kill
[ -e "$PARTIAL" ] || fail "the killed download left nothing to clear"
echo '{}' > "$SERVE/answers.json"
launch_quenwick "$PIECE"
wait_for_screen Writing
[ ! -e "$STAGING" ] || fail "the next start left the killed download's staging folder"
quit_quenwick 10
echo "ok"

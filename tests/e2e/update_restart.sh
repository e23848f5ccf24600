#!/usr/bin/env bash
# Ctrl+Shift+R asks the (fake) update server at once: a newer version is put in place of the
# AppImage, and pressing it again saves the piece and starts the new one with the piece and the
# place; with nothing newer a second press soon after asks nobody; a list signed by another key
# is refused, and the next press asks again.
. "$(dirname "$0")/e2e_lib.sh"

prepare_update_server
MARKER="$WORK/marker"
PACKAGE="$SERVE/Quenwick-9.0.0.AppImage"
# The new version as the test plays it: it writes its arguments down, one a line, and ends.
cat > "$PACKAGE" <<SH
#!/bin/sh
for a in "\$@"; do printf '%s\n' "\$a"; done > "$MARKER"
SH
list_of() {
    printf 'version = %s\nlinux-x86_64-appimage = /pkg/Quenwick-9.0.0.AppImage %s %s\n' "$1" \
        "$(sha256sum "$PACKAGE" | cut -d' ' -f1)" "$(stat -c %s "$PACKAGE")" > "$SERVE/stable.txt"
    "$QW_E2E_SIGNER" sign "${2:-$WORK/secret}" "$SERVE/stable.txt"
}
list_of 9.0.0
cat > "$SERVE/answers.json" <<JSON
{
  "/updates/stable.txt": {"body_file": "$SERVE/stable.txt"},
  "/updates/stable.txt.sig": {"body_file": "$SERVE/stable.txt.sig"},
  "/pkg/Quenwick-9.0.0.AppImage": {"body_file": "$PACKAGE"}
}
JSON
start_fake_server "$SERVE/answers.json" "$SERVE/requests.jsonl" 500

export QW_UPDATE_URL="http://127.0.0.1:$PORT" QW_UPDATE_PUBLIC_KEY="$KEY"
export APPIMAGE="$WORK/app/Quenwick.AppImage"
OLD='the AppImage this copy runs as'
requests() { grep -c "\"path\": \"$1\"" "$SERVE/requests.jsonl" || true; }
list_requests() { requests /updates/stable.txt; }
signatures_asked() { [ "$(requests /updates/stable.txt.sig)" -ge "$1" ]; }
status_is() { last_frame && [ "$F_STATUS" = "$1" ]; }
wait_for_status() { frames_until status_is "$1" || frames_fail "the status line never said \"$1\""; }

# Starts the program on the piece with the AppImage as it was, and waits until the look-up at
# start has asked for the list (it asks once whatever the list holds), so that every later list
# request is the check's.
start_fresh() {
    printf '%s' "$OLD" > "$APPIMAGE"
    chmod 644 "$APPIMAGE"
    : > "$SERVE/requests.jsonl"
    start_quenwick "$QW_WRITING_DIR/Update.qw"
    frames_until signatures_asked 1 ||
        fail "the look-up at start never asked for the list"
}

start_x

# A good update: fetched and put in place on the first press...
start_fresh
began=$SECONDS
mark_frames
xdotool key ctrl+shift+r
until cmp -s "$PACKAGE" "$APPIMAGE"; do
    [ $((SECONDS - began)) -le 10 ] || fail "Quenwick.AppImage doesn't hold the package 10 s after asking"
    sleep 0.1
done
[ "$(stat -c %a "$APPIMAGE")" = 755 ] || fail "Quenwick.AppImage has mode $(stat -c %a "$APPIMAGE")"
wait_for_status 'Quenwick 9.0.0 is here: Restart to update (Ctrl+Shift+R)'
[ ! -e "$WORK/app/.quenwick-update" ] || fail "the staging folder was left behind"
wait_until_still
shot offered
# ...then the second saves what was typed and starts the new version in its place.
type_text 'Fresh'
xdotool key ctrl+shift+r
wait_for_exit 30
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after the restart"
grep -qF 'Fresh' "$QW_WRITING_DIR/Update.qw" || fail "the piece doesn't hold the word typed"
wait_for_line "$MARKER" 10 "--updated"
mapfile -t args < "$MARKER"
[ "${#args[@]}" -eq 4 ] && [ "${args[1]}" = --place ] && [ -n "${args[2]}" ] ||
    fail "the new version was started with: ${args[*]}"
[ "$(realpath -- "${args[3]}")" = "$(realpath -- "$QW_WRITING_DIR/Update.qw")" ] ||
    fail "the new version was handed ${args[3]}"

# Nothing newer: one check, then a press within two minutes says so again without asking. This
# copy stands for one that never saw 9.0.0's list (it would refuse an older one as stale).
list_of 1.29.1
rm -f "$MARKER" "$QW_DATA_DIR"/update-list-*
start_fresh
before=$(list_requests)
mark_frames
xdotool key ctrl+shift+r
wait_for_status 'No updates: this is the newest version'
[ "$(list_requests)" = $((before + 1)) ] || fail "the check asked for the list $(($(list_requests) - before)) times"
sleep 3
press ctrl+shift+r
status_is 'No updates: this is the newest version' || frames_fail "the second press said something else"
sleep 2  # long enough for the check thread to have taken a request, had there been one
[ "$(list_requests)" = $((before + 1)) ] || fail "the second press asked for the list again"
shot newest
quit_quenwick 10

# A list signed by another key: refused and said so, nothing installed; the next press asks again.
list_of 9.0.0 "$WORK/stranger"
start_fresh
before=$(list_requests)
mark_frames
xdotool key ctrl+shift+r
wait_for_status "The update list couldn't be checked, so nothing was installed"
grep -qxF "update: the list isn't signed by Quenwick" "$WORK/stderr.log" ||
    fail "standard error doesn't say the list isn't signed"
[ "$(cat "$APPIMAGE")" = "$OLD" ] || fail "Quenwick.AppImage changed"
[ "$(requests /pkg/Quenwick-9.0.0.AppImage)" = 0 ] || fail "the package of a refused list was asked for"
press ctrl+shift+r
wait_for_status "The update list couldn't be checked, so nothing was installed"
shot refused
[ "$(list_requests)" = $((before + 2)) ] || fail "the list was asked for $(($(list_requests) - before)) times"
quit_quenwick 10
[ ! -e "$MARKER" ] || fail "a refused or empty check started another program"
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK"/offered.png "$WORK"/newest.png "$WORK"/refused.png "$QW_E2E_SHOTS"/
echo "ok"

#!/usr/bin/env bash
# The look-up at start finds a newer version while the splash shows: the update screen takes the
# splash's place while the AppImage arrives, the new version is put in place, and the program
# restarts into it with no key pressed. The new "AppImage" is a script that notes its arguments.
. "$(dirname "$0")/e2e_lib.sh"

prepare_update_server
unset QW_NO_SPLASH
MARKER="$WORK/restarted-with"
PACKAGE="$SERVE/Quenwick-9.0.0.AppImage"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s"\n' "$MARKER" > "$PACKAGE"
printf 'version = 9.0.0\nlinux-x86_64-appimage = /pkg/Quenwick-9.0.0.AppImage %s %s\n' \
    "$(sha256sum "$PACKAGE" | cut -d' ' -f1)" "$(stat -c %s "$PACKAGE")" > "$SERVE/stable.txt"
"$QW_E2E_SIGNER" sign "$WORK/secret" "$SERVE/stable.txt"
# Nothing to offer until the second start.
echo '{}' > "$SERVE/answers.json"
start_fake_server "$SERVE/answers.json" "$SERVE/requests.jsonl"

export QW_UPDATE_URL="http://127.0.0.1:$PORT" QW_UPDATE_PUBLIC_KEY="$KEY"
export APPIMAGE="$WORK/app/Quenwick.AppImage"
printf '%s' 'the AppImage this copy runs as' > "$APPIMAGE"
chmod 755 "$APPIMAGE"
PIECE="$QW_WRITING_DIR/Story.qw"

start_x

# The splash as it shows when nothing is offered, seen through to the writing screen.
launch_quenwick "$PIECE"
wait_for_screen Splash
shot splash
wait_for_screen Writing
quit_quenwick 10
[ ! -e "$MARKER" ] || fail "the program restarted with nothing to restart into"

# Now the list offers 9.0.0, and its package takes 2 s to come.
cat > "$SERVE/answers.json" <<JSON
{
  "/updates/stable.txt": {"body_file": "$SERVE/stable.txt"},
  "/updates/stable.txt.sig": {"body_file": "$SERVE/stable.txt.sig"},
  "/pkg/Quenwick-9.0.0.AppImage": {"delay_ms": 2000, "body_file": "$PACKAGE"}
}
JSON
: > "$SERVE/requests.jsonl"
launch_quenwick "$PIECE"
wait_for_screen Update
shot update
last_frame && [ "$F_SCREEN" = Update ] || frames_fail "the update screen went before its shot"
changed=$(differing splash update)
[ "$changed" -gt 1000 ] || fail "the update screen looks like the splash ($changed pixels differ)"
[ -n "${QW_E2E_SHOTS:-}" ] && cp "$WORK/splash.png" "$WORK/update.png" "$QW_E2E_SHOTS"/

# With no key pressed, the new version is put in place and started, and this one ends.
wait_for_exit 60
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS"
wait_for_line "$MARKER" 20 "--updated"
wait_for_line "$MARKER" 5 "$PIECE"
[ "$(head -n1 "$MARKER")" = "--updated" ] || fail "the restart did not begin with --updated"
cmp -s "$PACKAGE" "$APPIMAGE" || fail "Quenwick.AppImage does not hold the package"
[ "$(stat -c %a "$APPIMAGE")" = 755 ] || fail "Quenwick.AppImage has mode $(stat -c %a "$APPIMAGE")"
[ ! -e "$WORK/app/.quenwick-update" ] || fail "the staging folder was left behind"
[ "$(grep -c '"path": "/pkg/Quenwick-9.0.0.AppImage"' "$SERVE/requests.jsonl")" = 1 ] ||
    fail "the package was asked for more than once"
echo "ok"
